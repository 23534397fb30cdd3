// The drawing as a screen reader and a keyboard user meet it: the accessible
// items of a small machine (names, roles, boxes, selection, actions and the
// events after edits), the keys that walk and edit the drawing, and the
// Transitions panel's edits through the controller.
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <iostream>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QTableWidget>
#include <QTest>

#include "app/file_feature.h"
#include "app/editing_feature.h"
#include "app/accessible_surface.h"
#include "app/canvas_items.h"
#include "app/edit_controls.h"
#include "app/keyboard_editing.h"
#include "app/file_controls.h"
#include "app/main_window.h"
#include "app/surface_widget.h"
#include "app/transitions_panel.h"
#include "app_test_support.h"

namespace {

// The accessibility events of the drawing's items, as (kind, name).
std::vector<std::pair<QAccessible::Event, QString>> Heard;
// Keeps only list items that have no QObject behind them, which leaves out the events of real
// widgets. The name is read when the event arrives, so it is the one a screen reader would get at
// that moment.
void Record(QAccessibleEvent* Event) {
    QAccessibleInterface* Item = Event->accessibleInterface();
    if (Item && Item->role() == QAccessible::ListItem && !Item->object())
        Heard.emplace_back(Event->type(), Item->text(QAccessible::Name));
}

// Runs the real window against a scripted user interface and a temporary settings directory, both
// made anew for each test. Tests edit through the controller or the keyboard, call Settle, and
// then read the accessible items.
class AccessibleEditing : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ConfigDir.isValid());
        // Set before the window is made, so that its construction already finds the temporary
        // directory.
        qputenv("VOSTREL_CONFIG_DIR", ConfigDir.path().toUtf8());
        Form = std::make_unique<TApplicationForm>(RuntimePath(), std::vector<std::string>{}, &Ui);
        Form->StartupPauseMs = 0;
        // Both ways of opening a menu are replaced by noting which menu was asked for, so no menu
        // opens and waits for input.
        Form->PopupMenu = [this](QMenu& Menu) { Popped = &Menu; };
        Form->Keyboard().SetPopupAt([this](QMenu& Menu, QPoint) { Popped = &Menu; });
        Form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
        ASSERT_TRUE(Spin([this] { return Form->StartupDone; }));
        // The expected names below are English literals, so the language is chosen explicitly.
        Form->Command("languageEnglish")->trigger();
        Surface = Form->ApplicationImage;
    }
    void TearDown() override {
        // The listener goes first, so that events sent while the window is taken down do not reach
        // Record.
        SetSurfaceAnnouncementListener({});
        Form.reset();
    }

    TApplicationControl& Control() { return *Form->AppControl; }
    // Fetched on each call instead of being kept, because NewMachine may put another machine in
    // the document.
    TMachine& Machine() { return *Form->AppControl->Document().Machine; }
    std::string T(const std::string& Key) { return Control().GetText(Key); }
    // Turns model coordinates into the surface pixel that AddStateAt and mapToGlobal expect. It
    // holds for an unscrolled view at 100 %: in a view 800 wide, model -100 is pixel 300.
    QPoint At(int MX, int MY) { return QPoint(Control().ViewFeature().Width() / 2 + MX, Control().ViewFeature().Height() / 2 + MY); }
    void Key(int Code, Qt::KeyboardModifiers Keys = Qt::NoModifier) {
        QTest::keyClick(Surface, static_cast<Qt::Key>(Code), Keys);
    }
    // Lets the window see the machine's latest change.
    void Settle() {
        // Asks for a redraw and lets the event loop run for a moment. Tests call it after edits,
        // before they look at recorded events or at the panel's rows.
        Control().ViewFeature().RequestRedraw();
        QTest::qWait(60);
    }

    // q0 at (-100, 0) loops on 0 and goes to q1 on 1; q1 at (100, 0) accepts,
    // loops on 1 and goes back to q0 as its else transition.
    void BuildEndsInOne() {
        ASSERT_TRUE(Control().Files().NewMachine(TSymbolSet::FromText("01")));
        Control().Editing().AddStateAt(At(-100, 0).x(), At(-100, 0).y());
        Control().Editing().AddStateAt(At(100, 0).x(), At(100, 0).y());
        Control().Editing().AddTransition(0, 0, "0");
        Control().Editing().AddTransition(0, 1, "1");
        Control().Editing().AddTransition(1, 1, "1");
        // The order of these calls fixes the indices used in the tests: q0 has its loop at 0 and
        // the line to q1 at 1, q1 has its loop at 0 and the else transition at 1.
        Control().Editing().AddTransition(1, 0, "");
        // Needed for setting the kind, and it leaves q1 selected, which the first test checks.
        Control().Editing().SelectState(1);
        Control().Editing().SetSelectedStateKind(skAccept);
        ASSERT_EQ(Machine().Transitions.size(), 4u);
        // Drops what was asked while building, so a test counts only its own messages.
        Ui.Asked.clear();
        Settle();
    }

    QAccessibleInterface* Canvas() { return QAccessible::queryAccessibleInterface(Surface); }
    std::vector<std::string> Names() {
        std::vector<std::string> Result;
        QAccessibleInterface* Parent = Canvas();
        for (int I = 0; I < Parent->childCount(); ++I)
            Result.push_back(Parent->child(I)->text(QAccessible::Name).toStdString());
        return Result;
    }
    // A missing name fails the test and gives null; the callers use the result at once, so they
    // must name an item that exists at that point.
    QAccessibleInterface* Named(const std::string& Name) {
        QAccessibleInterface* Parent = Canvas();
        for (int I = 0; I < Parent->childCount(); ++I)
            if (Parent->child(I)->text(QAccessible::Name).toStdString() == Name) return Parent->child(I);
        ADD_FAILURE() << "no item named " << Name;
        return nullptr;
    }

    // Declared first and so destroyed last, after the window and the scripted interface that the
    // window holds a pointer to.
    QTemporaryDir ConfigDir;
    TScriptedUserInterface Ui;
    std::unique_ptr<TApplicationForm> Form;
    // Owned by Form, so it is valid only until TearDown resets the window.
    TApplicationImage* Surface = nullptr;
    QMenu* Popped = nullptr;
};

TEST_F(AccessibleEditing, TheDrawingListsStatesThenTransitionsWithNamesBoxesAndActions) {
    BuildEndsInOne();
    QAccessibleInterface* Parent = Canvas();
    ASSERT_NE(Parent, nullptr);
    EXPECT_EQ(Parent->role(), QAccessible::Canvas);
    EXPECT_EQ(Parent->text(QAccessible::Name).toStdString(), T("access_canvas_name"));
    // States come first in machine order, then the transitions grouped by source, each group in
    // the order its transitions were added.
    const std::vector<std::string> Expected = {
        "q0, first, normal", "q1, accepting", "q0 \u2192 q0: 0", "q0 \u2192 q1: 1", "q1 \u2192 q1: 1",
        "q1 \u2192 q0: else"};
    EXPECT_EQ(Names(), Expected);
    // The plain list of names, made without the accessibility layer, must agree with what the
    // items report.
    EXPECT_EQ(CanvasItemNames(Machine(), [this](const std::string& Key) { return T(Key); }, Control().ViewFeature().Display().CompactLabels),
              Expected);
    // Prints the tree for reading by hand when the variable is set; the checks are the same either
    // way.
    if (std::getenv("VOSTREL_PRINT_ACCESSIBLE_TREE")) {
        std::cout << Parent->text(QAccessible::Name).toStdString() << " (canvas)\n";
        for (int I = 0; I < Parent->childCount(); ++I) {
            QAccessibleInterface* Item = Parent->child(I);
            std::cout << "  " << Item->text(QAccessible::Name).toStdString() << " (list item"
                      << (Item->state().selected ? ", selected" : "") << "; actions: "
                      << Item->actionInterface()->actionNames().join(", ").toStdString() << ")\n";
        }
        std::cout.flush();
    }

    for (int I = 0; I < Parent->childCount(); ++I) {
        QAccessibleInterface* Item = Parent->child(I);
        EXPECT_EQ(Item->role(), QAccessible::ListItem);
        EXPECT_EQ(Item->parent(), Parent);
        EXPECT_EQ(Parent->indexOfChild(Item), I);
        EXPECT_EQ(Item->state().selected, I == 1) << I;  // q1 was selected last
    }
    // Boxes on the screen: each state's holds its centre and not the other's;
    // the line between them lies in q0 → q1's box.
    const auto Global = [this](int MX, int MY) { return Surface->mapToGlobal(At(MX, MY)); };
    EXPECT_TRUE(Parent->child(0)->rect().contains(Global(-100, 0)));
    EXPECT_FALSE(Parent->child(0)->rect().contains(Global(100, 0)));
    EXPECT_TRUE(Parent->child(1)->rect().contains(Global(100, 0)));
    // The loop was added first, so index 1 is the line to q1, which is item 3 of the canvas: two
    // states, then q0's loop, then this one.
    const TTransition* Line = Machine().States[0]->Transitions[1].get();
    // As one of a pair the line does not run through y = 0, so the column between the states is
    // searched with the hit test, and the points it gives to this transition must lie in the
    // item's box.
    for (int Y = -30; Y <= 30; ++Y)
        if (Machine().TransitionAt(0, Y) == Line) EXPECT_TRUE(Parent->child(3)->rect().contains(Global(0, Y))) << Y;
    EXPECT_EQ(Parent->childAt(Global(100, 0).x(), Global(100, 0).y()), Parent->child(1));

    const QStringList StateActions = Parent->child(0)->actionInterface()->actionNames();
    EXPECT_EQ(StateActions, (QStringList{"select", "normal", "accepting", "accepting-end", "rejecting-end",
                                         "make-first", "delete"}));
    // Action names are fixed keys that stay the same in each language; the shown text comes from
    // localizedActionName.
    EXPECT_EQ(Parent->child(3)->actionInterface()->actionNames(), (QStringList{"select", "delete"}));
    EXPECT_EQ(Parent->child(3)->actionInterface()->localizedActionName("delete").toStdString(),
              T("eventpum_delete"));
}

TEST_F(AccessibleEditing, ActionsEditThroughTheControllerAndNamesFollowTheLanguage) {
    BuildEndsInOne();
    Named("q0 \u2192 q1: 1")->actionInterface()->doAction("select");
    // An item is a state's index and the index of a transition in that state's own list; -1 in the
    // second place means the state itself.
    EXPECT_EQ(SelectedCanvasItem(Machine(), Control().Editing().Selection()), (TCanvasItem{0, 1}));
    Named("q0, first, normal")->actionInterface()->doAction("rejecting-end");
    EXPECT_EQ(Machine().States[0]->Kind, skFailAndEnd);
    // Making q1 the first state renumbers both, so the loop on 1 that belonged to q1 is called "q0
    // → q0: 1" from here on.
    Named("q1, accepting")->actionInterface()->doAction("make-first");
    EXPECT_EQ(Names()[0], "q0, first, accepting");
    Named("q0 \u2192 q0: 1")->actionInterface()->doAction("delete");
    EXPECT_EQ(Machine().Transitions.size(), 3u);
    // Deleting through the accessible action is an ordinary edit, so a single undo brings the
    // transition back.
    Control().Editing().History().Undo();
    EXPECT_EQ(Machine().Transitions.size(), 4u);

    Form->Command("languageSlovak")->trigger();
    EXPECT_EQ(Names()[0], "q0, za\u010Diato\u010Dn\u00FD, akceptuj\u00FAci");
    // Items 0 and 1 are the states and 2 is the restored loop, so 3 is the else transition of the
    // state that was made first.
    EXPECT_EQ(Names()[3], "q0 \u2192 q1: inak");
    EXPECT_EQ(Canvas()->child(0)->actionInterface()->localizedActionName("select").toStdString(),
              T("access_action_select"));
}

TEST_F(AccessibleEditing, EditsAreAnnouncedAsItemsComeGoAndChange) {
    SetSurfaceAnnouncementListener(Record);
    BuildEndsInOne();
    // Forgets the events of building the machine, so only those of the next edit count.
    Heard.clear();
    Control().Editing().AddStateAt(At(0, 150).x(), At(0, 150).y());
    Settle();
    // The new state takes place 2 and pushes the transitions down by one. The place that is new is
    // the last, index 6, and it now carries the name of the last transition.
    EXPECT_NE(std::find(Heard.begin(), Heard.end(), std::pair{QAccessible::ObjectCreated, QString("q1 \u2192 q0: else")}),
              Heard.end());  // the list grew by one at its end
    EXPECT_EQ(Canvas()->child(2)->text(QAccessible::Name), QString("q2, normal"));

    Heard.clear();
    Control().Editing().SetTransitionSymbolsText(0, 0, "");
    Control().Editing().SelectTransition(0, 0);
    Control().Editing().SetTransitionSymbolsText(0, 0, "0");  // unchanged: nothing to hear
    Control().Editing().AddTransition(2, 2, "01");
    Settle();
    // The loop has its old symbol again but is now selected, so it is awaited as a changed state
    // under an unchanged name.
    EXPECT_NE(std::find(Heard.begin(), Heard.end(), std::pair{QAccessible::StateChanged, QString("q0 \u2192 q0: 0")}),
              Heard.end());
    EXPECT_NE(std::find(Heard.begin(), Heard.end(), std::pair{QAccessible::ObjectCreated, QString("q2 \u2192 q2: 01")}),
              Heard.end());

    Heard.clear();
    Control().Editing().SelectState(2);
    Control().Editing().DeleteSelected();
    Settle();
    // Three states and five transitions made 8 items. Deleting q2 takes its loop along, which
    // leaves 2 + 4.
    EXPECT_EQ(Canvas()->childCount(), 6);
    EXPECT_TRUE(std::any_of(Heard.begin(), Heard.end(),
                            [](const auto& E) { return E.first == QAccessible::ObjectDestroyed; }));
}

TEST_F(AccessibleEditing, TabWalksStatesThenTransitionsAndArrowsMoveAsOneStep) {
    BuildEndsInOne();
    // A widget has the keyboard focus only in an active window, so activation has to come before
    // setFocus and the check after it.
    Form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
    Surface->setFocus();
    ASSERT_TRUE(Surface->hasFocus());
    // The walk starts from the selected item, so the first Tab goes on to q1.
    Control().Editing().SelectState(0);
    Settle();
    const std::vector<TCanvasItem> Walk = {{1, -1}, {0, 0}, {0, 1}, {1, 0}, {1, 1}};
    for (const TCanvasItem& Item : Walk) {
        Key(Qt::Key_Tab);
        EXPECT_EQ(Surface->Focus, Item);
        EXPECT_EQ(SelectedCanvasItem(Machine(), Control().Editing().Selection()), Item);
    }
    // Qt reports Shift+Tab as a key of its own, Key_Backtab, with the Shift modifier.
    Key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(Surface->Focus, (TCanvasItem{1, 0}));
    // The loop of q1 is child 4: two states and the two transitions of q0 come before it.
    EXPECT_TRUE(Canvas()->child(4)->state().focused);
    EXPECT_EQ(Canvas()->focusChild(), Canvas()->child(4));
    const QRect Ring = Surface->FocusRect();
    EXPECT_TRUE(Ring.contains(CanvasItemRect(Machine(), {1, 0}, Control().ViewFeature().Mapping(), Control().ViewFeature().Display().PickRadius)));
    // Drawn over the machine: its dashes show on the ring's top edge.
    const QImage Shown = Surface->grab().toImage();
    int Dashes = 0;
    for (int X = Ring.left(); X <= Ring.right(); ++X) Dashes += Shown.pixelColor(X, Ring.top()) == QColor(0, 90, 200);
    // The dashes leave gaps, so only part of the top row has the exact ring colour. A quarter is
    // the bar: a ring 80 pixels wide needs at least 21 such pixels.
    EXPECT_GT(Dashes, Ring.width() / 4);
    Surface->clearFocus();
    EXPECT_TRUE(Surface->FocusRect().isEmpty());
    Surface->setFocus();

    // Back to q0; three steps right and one up, one undo puts it back.
    for (int I = 0; I < 4; ++I) Key(Qt::Key_Backtab, Qt::ShiftModifier);
    // Four steps back from q1's loop pass q0 → q1, q0's loop and q1, and end on q0.
    ASSERT_EQ(Surface->Focus, (TCanvasItem{0, -1}));
    for (int K : {Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Up}) Key(K);
    // Each arrow press moves the state by 20 units: -100 + 3 × 20 = -40 across and 0 - 20 = -20
    // upwards.
    EXPECT_EQ(Machine().States[0]->X, -40);
    EXPECT_EQ(Machine().States[0]->Y, -20);
    // The four presses in a row count as one move in the history.
    Control().Editing().History().Undo();
    EXPECT_EQ(Machine().States[0]->X, -100);
    EXPECT_EQ(Machine().States[0]->Y, 0);

    // The menu key and Shift+F10 open the focused item's menu.
    Key(Qt::Key_Menu);
    EXPECT_EQ(Popped, &Form->EditControls().StateMenu());
    Key(Qt::Key_Tab);
    Key(Qt::Key_Tab);
    // Cleared so that the next check can pass only through a new request. The two Tabs went from
    // q0 over q1 to q0's loop, hence the transition menu.
    Popped = nullptr;
    Key(Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_EQ(Popped, &Form->EditControls().TransitionMenu());
    EXPECT_TRUE(Form->Command("editSymbols")->isEnabled());  // a loop on 0, not an else
    EXPECT_TRUE(Form->Command("loopRotation")->isEnabled());
}

TEST_F(AccessibleEditing, InsertAddsBesideTheFocusAndEnterJoinsStatesWithTheNewTransitionTool) {
    ASSERT_TRUE(Control().Files().NewMachine(TSymbolSet::FromText("01")));
    Form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
    Surface->setFocus();
    Key(Qt::Key_Insert);  // the view's centre
    Key(Qt::Key_Insert);  // beside it, not on it
    Key(Qt::Key_Insert);
    ASSERT_EQ(Machine().States.size(), 3u);
    EXPECT_EQ(Machine().States[0]->X, 0);
    EXPECT_EQ(Machine().States[0]->Y, 0);
    // Each state is handed in as the one to leave out, since it would otherwise collide with
    // itself.
    for (std::size_t I = 0; I < 3; ++I)
        EXPECT_FALSE(Machine().PositionCollides(Machine().States[I]->X, Machine().States[I]->Y,
                                                Machine().States[I].get()));
    EXPECT_EQ(Surface->Focus, (TCanvasItem{2, -1}));

    // With the new-transition tool Tab only moves the ring; Enter picks.
    QTest::keyClick(Form.get(), Qt::Key_F4);
    // The tool key was sent to the window, so the surface is given the focus again for the keys
    // that follow.
    Surface->setFocus();
    Key(Qt::Key_Backtab, Qt::ShiftModifier);
    Key(Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_EQ(Surface->Focus, (TCanvasItem{0, -1}));
    Key(Qt::Key_Return);
    Key(Qt::Key_Tab);
    // Enter picked q0 as the source and Tab moved only the ring: selection and focus now name
    // different states, and the next Enter joins them.
    EXPECT_EQ(Control().Editing().Selection().State, Machine().States[0].get());
    EXPECT_EQ(Surface->Focus, (TCanvasItem{1, -1}));
    // The answer must be waiting before Enter is pressed, because completing the transition asks
    // for its symbols.
    Ui.Inputs = {std::string("1")};
    Key(Qt::Key_Return);
    ASSERT_EQ(Machine().Transitions.size(), 1u);
    EXPECT_EQ(Machine().Transitions[0]->Source, Machine().States[0].get());
    EXPECT_EQ(Machine().Transitions[0]->Target, Machine().States[1].get());
    EXPECT_EQ(Machine().Transitions[0]->Symbols, TSymbolSet::FromText("1"));
}

TEST_F(AccessibleEditing, KeyboardOverviewListsTheKeys) {
    Form->Command("keyboardOverview")->trigger();
    ASSERT_EQ(Ui.Asked.size(), 1u);
    // Compared with the table's entries, so the wording may change without touching the test.
    EXPECT_EQ(Ui.Asked[0].Caption, T("keyboard_overview_caption"));
    EXPECT_EQ(Ui.Asked[0].Text, T("keyboard_overview_text"));
}

class TransitionsPanel : public AccessibleEditing {
protected:
    // Opens the panel through its menu action, as a user would, and settles so that its rows are
    // filled. Panel is unset until this has run.
    void ShowPanel() {
        Form->Keyboard().PanelAction()->trigger();
        Panel = Form->Keyboard().Panel();
        ASSERT_TRUE(Spin([this] { return Panel->isVisible(); }));
        Settle();
    }
    // Reads a row as displayed; it needs an item in each cell.
    std::vector<std::string> Row(QTableWidget* Table, int R) {
        std::vector<std::string> Cells;
        for (int C = 0; C < Table->columnCount(); ++C) Cells.push_back(Table->item(R, C)->text().toStdString());
        return Cells;
    }
    // Finds a transition by the names of its ends, because sorting and edits can move rows. Tests
    // therefore look the row up again after each change; -1 means there is none.
    int RowOf(const std::string& Source, const std::string& Target) {
        for (int R = 0; R < Panel->Transitions->rowCount(); ++R)
            if (Row(Panel->Transitions, R)[0] == Source && Row(Panel->Transitions, R)[1] == Target) return R;
        return -1;
    }
    TTransitionsPanel* Panel = nullptr;
};

TEST_F(TransitionsPanel, ListsTransitionsAndStatesAndFollowsTheSelectionBothWays) {
    BuildEndsInOne();
    ShowPanel();
    ASSERT_EQ(Panel->Transitions->rowCount(), 4);
    EXPECT_EQ(Row(Panel->Transitions, RowOf("q1", "q0")), (std::vector<std::string>{"q1", "q0", "else"}));
    EXPECT_EQ(Row(Panel->Transitions, RowOf("q0", "q1")), (std::vector<std::string>{"q0", "q1", "1"}));
    ASSERT_EQ(Panel->States->rowCount(), 2);
    EXPECT_EQ(Row(Panel->States, 0), (std::vector<std::string>{"q0", "normal", "yes", "-100, 0"}));
    EXPECT_EQ(Row(Panel->States, 1), (std::vector<std::string>{"q1", "accepting", "", "100, 0"}));

    Control().Editing().SelectTransition(0, 1);
    Settle();
    EXPECT_EQ(Panel->Transitions->currentRow(), RowOf("q0", "q1"));
    // The opposite direction: choosing a row selects in the drawing at once, so no Settle is
    // needed before the check.
    Panel->Transitions->selectRow(RowOf("q1", "q1"));
    EXPECT_EQ(SelectedCanvasItem(Machine(), Control().Editing().Selection()), (TCanvasItem{1, 0}));
    Panel->States->selectRow(0);
    EXPECT_EQ(SelectedCanvasItem(Machine(), Control().Editing().Selection()), (TCanvasItem{0, -1}));
    // A move changes the position in its row, sorted by position or not.
    Panel->States->sortItems(TTransitionsPanel::ColPosition, Qt::AscendingOrder);
    // MoveStateTo takes model coordinates, unlike AddStateAt, which takes surface pixels.
    Control().Editing().MoveStateTo(1, -300, 40);
    Settle();
    // Sorted as text, "-100" would come before "-300"; q1 in the first row shows that positions
    // are compared as numbers.
    EXPECT_EQ(Row(Panel->States, 0), (std::vector<std::string>{"q1", "accepting", "", "-300, 40"}));
    EXPECT_EQ(Row(Panel->States, 1)[3], "-100, 0");

    // Numbers sort as numbers: q10 after q9.
    for (int I = 0; I < 9; ++I) Control().Editing().AddStateAt(At(-300 + I * 110, 200).x(), At(0, 200).y());
    Settle();
    ASSERT_EQ(Panel->States->rowCount(), 11);
    Panel->States->sortItems(TTransitionsPanel::ColState, Qt::DescendingOrder);
    // With the nine new states the names run from q0 to q10. Descending order as text would put q9
    // on top.
    EXPECT_EQ(Panel->States->item(0, 0)->text(), "q10");
}

TEST_F(TransitionsPanel, EditsAddsAndDeletesWithTheDialogsChecks) {
    ASSERT_TRUE(Control().Files().NewMachine(TSymbolSet::FromText("01")));
    Control().Editing().AddStateAt(At(-100, 0).x(), At(-100, 0).y());
    Control().Editing().AddStateAt(At(100, 0).x(), At(100, 0).y());
    Control().Editing().AddTransition(0, 0, "0");
    ShowPanel();

    // Typed in the add row; a name that is no state is refused by name.
    Panel->NewSource->setText("q0");
    Panel->NewTarget->setText("q7");
    Panel->NewSymbols->setText("1");
    Panel->AddTyped();
    ASSERT_EQ(Ui.Asked.size(), 1u);
    EXPECT_NE(Ui.Asked[0].Text.find("q7"), std::string::npos);
    EXPECT_EQ(Machine().Transitions.size(), 1u);
    // A bare number names a state as well. Source and symbols were left in their fields by the
    // refusal, so only the target is typed again; after success the source field is empty.
    Panel->NewTarget->setText("1");
    Panel->AddTyped();
    ASSERT_EQ(Machine().Transitions.size(), 2u);
    EXPECT_EQ(Panel->NewSource->text(), "");
    Settle();
    ASSERT_EQ(Panel->Transitions->rowCount(), 2);

    // In place: a symbol another transition of q0 has is refused and the
    // cell shows the symbols again; an empty one too.
    const int Loop = RowOf("q0", "q0");
    Ui.Asked.clear();
    // Setting a cell's text acts like typing into it and starts an edit. The line to q1 already
    // reads 1, so "01" for the loop overlaps it and is refused.
    Panel->Transitions->item(Loop, TTransitionsPanel::ColSymbols)->setText("01");
    Panel->Transitions->item(RowOf("q0", "q0"), TTransitionsPanel::ColSymbols)->setText("");
    ASSERT_EQ(Ui.Asked.size(), 2u);
    EXPECT_EQ(Ui.Asked[0].Caption, T("edit_state_event_caption"));
    EXPECT_EQ(Ui.Asked[1].Text, T("edit_state_event_error_empty"));
    // Neither refused edit reached the machine.
    EXPECT_EQ(Machine().States[0]->Transitions[0]->Symbols, TSymbolSet::FromText("0"));
    EXPECT_EQ(Panel->Transitions->item(RowOf("q0", "q0"), TTransitionsPanel::ColSymbols)->text(), "0");
    // A good edit goes through as one undo step.
    Control().Editing().AddStateAt(At(0, 200).x(), At(0, 200).y());
    Control().Editing().AddTransition(2, 2, "0");
    Settle();
    // q2 has no other transition, so both symbols are free for its loop.
    Panel->Transitions->item(RowOf("q2", "q2"), TTransitionsPanel::ColSymbols)->setText("01");
    EXPECT_EQ(Machine().States[2]->Transitions[0]->Symbols, TSymbolSet::FromText("01"));
    EXPECT_EQ(Panel->Transitions->item(RowOf("q2", "q2"), TTransitionsPanel::ColSymbols)->text(), "01");
    Control().Editing().History().Undo();
    EXPECT_EQ(Machine().States[2]->Transitions[0]->Symbols, TSymbolSet::FromText("0"));

    // The Delete key on a row deletes its transition at once.
    Panel->Transitions->setFocus();
    Panel->Transitions->selectRow(RowOf("q0", "q1"));
    QTest::keyClick(Panel->Transitions, Qt::Key_Delete);
    // Of q0's loop, the line to q1 and q2's loop, only the line goes, and the check below on q0's
    // remaining transition shows it was the right one.
    ASSERT_EQ(Machine().Transitions.size(), 2u);
    EXPECT_EQ(Machine().States[0]->Transitions.size(), 1u);
    EXPECT_TRUE(Machine().States[0]->Transitions[0]->IsLoop());
    EXPECT_EQ(Panel->Transitions->rowCount(), 2);
}

}  // namespace
