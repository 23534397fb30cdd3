// The window's side of the animation's steering and of the feedback: the
// Animation menu with its keys, the trace panel, the verdict bar, the canvas
// menu, Ctrl+Q, File ▸ Recent files and the alphabet in the status bar.
#include <filesystem>
#include <functional>

#include <QAction>
#include <QProxyStyle>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QCoreApplication>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QStyle>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include "app/file_feature.h"
#include "app/editing_feature.h"
#include "app/edit_controls.h"
#include "app/file_controls.h"
#include "app/main_window.h"
#include "app/surface_widget.h"
#include "app/tests_dock.h"
#include "app_test_support.h"
#include "render/graphic_library.h"
#include "render/theme.h"

namespace {

// Drives a shown main window with synthetic keys, clicks and menu commands, then compares the
// controller's state with what the panels, bars and menus display. Ui stands in for the dialogs: a
// test queues its replies in Inputs, Answers or Files before the action that needs them, and reads
// the questions back from Asked. Popup menus are caught in Popped instead of being opened.
// Animation and painting advance only while events are served, so tests wait through Spin before
// checking. Tests that need an automaton call BuildEndsInOne first, which leaves Asked empty so
// that later counts start from zero.
class WindowFeedback : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ConfigDir.isValid());
        ASSERT_TRUE(WorkDir.isValid());
        // Has to be set before the form is built, so that its controller finds the temporary
        // folder from the beginning. Each test has a fresh folder, so a switch turned over in one
        // test does not carry into the next.
        qputenv("VOSTREL_CONFIG_DIR", ConfigDir.path().toUtf8());
        Form = std::make_unique<TApplicationForm>(RuntimePath(), std::vector<std::string>{}, &Ui);
        Form->StartupPauseMs = 0;
        // Keeps the menu's address without opening it; a menu really shown would wait for a user.
        Form->PopupMenu = [this](QMenu& Menu) { Popped = &Menu; };
        Form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
        ASSERT_TRUE(Spin([this] { return Form->StartupDone; }));
        // Keyboard shortcuts need an active window, so being exposed is not enough for the key
        // presses in the tests.
        Form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
    }
    void TearDown() override {
        // The run is stopped while the form and its controller still exist; the form goes after
        // it.
        Control().AnimationFeature().Stop();
        Form.reset();
    }

    TApplicationControl& Control() { return *Form->AppControl; }
    std::string T(const std::string& Key) { return Control().GetText(Key); }
    // Model point to surface point, with the model's origin at the centre of the surface. It holds
    // only at 100 % zoom with the drawing unscrolled: on an 800 by 600 surface, (100, 150) becomes
    // (500, 450).
    QPoint At(int MX, int MY) { return QPoint(Control().ViewFeature().Width() / 2 + MX, Control().ViewFeature().Height() / 2 + MY); }
    void Key(int KeyCode, Qt::KeyboardModifiers Modifiers = Qt::NoModifier) {
        QTest::keyClick(Form.get(), static_cast<Qt::Key>(KeyCode), Modifiers);
    }
    void Click(int MX, int MY, Qt::MouseButton Button = Qt::LeftButton) {
        // Cleared first, so a menu caught by an earlier click cannot pass for this one's.
        Popped = nullptr;
        QTest::mouseClick(Form->ApplicationImage, Button, Qt::NoModifier, At(MX, MY));
    }

    // A (first) and B (accepting) at height Y; A loops on 0 and goes to B on
    // 1, B loops on 1 and goes back on anything else.
    void BuildEndsInOne(int Y) {
        ASSERT_TRUE(Control().Files().NewMachine(TSymbolSet::FromText("01")));
        const auto Press = [&](int MX) { Control().Editing().SelectAt(At(MX, Y).x(), At(MX, Y).y()); };
        Control().Editing().AddStateAt(At(-100, Y).x(), At(-100, Y).y());
        Control().Editing().AddStateAt(At(100, Y).x(), At(100, Y).y());
        // One reply per transition, used up in the order of the pairs below: A to A on 0, A to B
        // on 1, B to B on 1, B to A as the else transition. Changing one list means changing the
        // other.
        Ui.Inputs = {std::string("0"), std::string("1"), std::string("1"), TScriptedUserInterface::Else};
        for (auto [From, To] : {std::pair{-100, -100}, {-100, 100}, {100, 100}, {100, -100}}) {
            Press(From);
            // The source is pressed first and the target second; a loop presses the same state
            // twice.
            Press(To);
            Control().Editing().NewTransition();
        }
        // The last pair leaves its own selection behind, so B is selected again before its kind is
        // set.
        Press(100);
        Control().Editing().SetSelectedStateKind(skAccept);
        // Complete because A has both 0 and 1, while B has 1 and its else transition covers 0.
        ASSERT_TRUE(Control().Document().Machine->IsComplete());
        Ui.Asked.clear();
    }
    // Index of the state the marker is on, in the machine's list: 0 for A, 1 for B, and -1 when
    // the marker is on no state.
    int MarkerState() {
        const TMachine& M = *Control().Document().Machine;
        const TState* State = Control().AnimationFeature().Marker().Current().State();
        return State ? M.IndexOfState(State) : -1;
    }

    QTemporaryDir ConfigDir, WorkDir;
    // Declared before Form, which is given its address: members are destroyed in reverse order, so
    // Ui outlives the form.
    TScriptedUserInterface Ui;
    std::unique_ptr<TApplicationForm> Form;
    QMenu* Popped = nullptr;
};

TEST_F(WindowFeedback, PausedRunsStepByF9AndTheVerdictGoesToABarBesideTheFinalState) {
    BuildEndsInOne(150);
    Form->Command("speedFast")->trigger();
    Form->Command("verdictBar")->trigger();
    Key(Qt::Key_F8);
    ASSERT_TRUE(Form->Command("pauseAnimation")->isChecked());
    Ui.Inputs = {std::string("01")};
    Key(Qt::Key_F7);
    ASSERT_TRUE(Control().AnimationFeature().IsRunning());
    // Time enough for an unpaused run to move on; a paused one must still be on A.
    QTest::qWait(300);
    EXPECT_EQ(MarkerState(), 0);
    for (int Expected : {0, 1}) {  // "0" stays on A, "1" goes to B
        Key(Qt::Key_F9);
        // A step is itself animated, so the state is read only after the marker has arrived.
        ASSERT_TRUE(Spin([&] { return !Control().AnimationFeature().Marker().IsStepping(); }));
        EXPECT_EQ(MarkerState(), Expected);
        EXPECT_TRUE(Control().AnimationFeature().IsRunning());
    }
    // Both symbols are read by now and the run is still on; it takes one more step to end it and
    // bring the verdict.
    Key(Qt::Key_F9);
    ASSERT_TRUE(Spin([&] { return !Control().AnimationFeature().IsRunning(); }));

    // No box: the verdict is in a bar that leaves the final state free.
    ASSERT_EQ(Ui.Asked.size(), 1u);
    ASSERT_NE(Form->AnimationControls().VerdictBar(), nullptr);
    EXPECT_TRUE(Form->AnimationControls().VerdictBar()->isVisible());
    EXPECT_EQ(Form->AnimationControls().VerdictBar()->text().toStdString(), ReplacePlaceholder(T("anim_trace_accepted"), "#state#", "q1"));
    const TViewMapping View = Control().ViewFeature().Mapping();
    // The bar must keep clear of a square of 40 pixels centred on B, the state where 01 ends.
    const TState& B = *Control().Document().Machine->States[1];
    EXPECT_FALSE(Form->AnimationControls().VerdictBar()->geometry().intersects(
        QRect(View.SurfaceX(B.X) - 20, View.SurfaceY(B.Y) - 20, 40, 40)));
    // The trace panel shows the run, ready to be copied.
    EXPECT_TRUE(Form->AnimationControls().TraceDock()->isVisible());
    EXPECT_NE(Form->AnimationControls().TraceView()->toPlainText().toStdString().find("q0 --0--> q0\nq0 --1--> q1\n"), std::string::npos);
    Form->AnimationControls().TraceView()->setFocus();
    Form->AnimationControls().TraceView()->selectAll();
    QTest::keyClick(Form->AnimationControls().TraceView(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), Form->AnimationControls().TraceView()->toPlainText());

    // Without the bar, the box as before; the old bar goes at the next run.
    Form->Command("verdictBar")->trigger();
    Key(Qt::Key_F8);
    EXPECT_FALSE(Control().AnimationFeature().Feedback().Paused);
    // From A, 1 leads to B and 0 takes the else transition back to A, which does not accept, so 10
    // is refused.
    Ui.Inputs = {std::string("10")};
    Key(Qt::Key_F7);
    EXPECT_FALSE(Form->AnimationControls().VerdictBar()->isVisible());
    ASSERT_TRUE(Spin([&] { return !Control().AnimationFeature().IsRunning(); }));
    // Three entries: the sentence asked for in each of the two runs, then the result box at index
    // 2. The first run added no box, as its verdict went to the bar.
    ASSERT_EQ(Ui.Asked.size(), 3u);
    EXPECT_EQ(Ui.Asked[2].Text, T("machine_test_sentence_refused"));
}

// The trace panel keeps pace with the marker: a line for each step taken,
// the verdict only once the run is over.
TEST_F(WindowFeedback, TheTraceIsWrittenAsTheMarkerMoves) {
    BuildEndsInOne(150);
    Form->Command("speedFast")->trigger();
    Form->AnimationControls().TraceDock()->show();
    Key(Qt::Key_F8);
    Ui.Inputs = {std::string("01")};
    Key(Qt::Key_F7);
    ASSERT_TRUE(Control().AnimationFeature().IsRunning());
    const std::string Verdict = ReplacePlaceholder(T("anim_trace_accepted"), "#state#", "q1");
    const std::string Sentence = ReplacePlaceholder(T("anim_trace_sentence"), "#sentence#", "01") + "\n";
    const auto Shown = [this] { return Form->AnimationControls().TraceView()->toPlainText().toStdString(); };
    // The text is polled for up to two seconds, because the panel may be written a little after
    // the marker has moved.
    ASSERT_TRUE(Spin([&] { return Shown() == Sentence; }, 2000)) << Shown();
    Key(Qt::Key_F9);
    ASSERT_TRUE(Spin([&] { return !Control().AnimationFeature().Marker().IsStepping(); }));
    ASSERT_TRUE(Spin([&] { return Shown() == Sentence + "q0 --0--> q0\n"; }, 2000)) << Shown();
    Key(Qt::Key_F9);
    ASSERT_TRUE(Spin([&] { return !Control().AnimationFeature().Marker().IsStepping(); }));
    ASSERT_TRUE(Control().AnimationFeature().IsRunning());
    ASSERT_TRUE(Spin([&] { return Shown() == Sentence + "q0 --0--> q0\nq0 --1--> q1\n"; }, 2000)) << Shown();
    // Releasing the pause lets the run finish without another F9, and only then is the verdict
    // added, as a last line with no line break after it.
    Key(Qt::Key_F8);
    ASSERT_TRUE(Spin([&] { return !Control().AnimationFeature().IsRunning(); }));
    EXPECT_EQ(Shown(), Sentence + "q0 --0--> q0\nq0 --1--> q1\n" + Verdict);
}

// Esc stops a run wherever the focus is in the window, also in a panel;
// between runs it is the focused widget's own key again.
TEST_F(WindowFeedback, EscStopsTheAnimationFromAnyPanel) {
    BuildEndsInOne(150);
    Form->Command("speedSlow")->trigger();
    Form->AnimationControls().TraceDock()->show();
    Form->Command("testsPanel")->trigger();
    QWidget* Table = Form->TestsDock->findChild<QTableView*>();
    ASSERT_NE(Table, nullptr);
    for (QWidget* Focus : {static_cast<QWidget*>(Form->AnimationControls().TraceView()), Table}) {
        // Ten symbols at slow speed keep the run going long enough for Esc to be what ends it.
        Ui.Inputs = {std::string("0101010101")};
        Key(Qt::Key_F7);
        ASSERT_TRUE(Control().AnimationFeature().IsRunning());
        Focus->setFocus();
        ASSERT_TRUE(Spin([&] { return Focus->hasFocus(); }, 2000));
        QTest::keyClick(Focus, Qt::Key_Escape);
        EXPECT_TRUE(Spin([&] { return !Control().AnimationFeature().IsRunning(); }, 2000)) << Focus->objectName().toStdString();
        // If Esc failed, the run is ended here, so the second panel is still tested from a
        // standstill.
        Control().AnimationFeature().Stop();
        ASSERT_TRUE(Spin([&] { return !Control().AnimationFeature().IsRunning(); }));
    }
    // Qt ignores the shortcut of a disabled action, so this one takes no key between runs.
    EXPECT_FALSE(Form->AnimationControls().StopAction()->isEnabled());
    // The panels are stacked as tabs.
    EXPECT_TRUE(Form->tabifiedDockWidgets(Form->AnimationControls().TraceDock()).contains(Form->TestsDock));
}

TEST_F(WindowFeedback, WithStateNumbersShownTheResultBoxNamesTheFinalState) {
    BuildEndsInOne(150);
    Form->Command("speedFast")->trigger();
    Form->Command("stateNumbers")->trigger();
    ASSERT_TRUE(Control().ViewFeature().StateNumbers());
    // 01 goes from A to A to B and ends on q1; 10 goes from A to B and by the else transition back
    // to A, ending on q0.
    for (auto [Sentence, Verdict, Final] : {std::tuple{"01", "machine_test_sentence_accepted", "q1"},
                                            std::tuple{"10", "machine_test_sentence_refused", "q0"}}) {
        SCOPED_TRACE(Sentence);
        Ui.Asked.clear();
        Ui.Inputs = {std::string(Sentence)};
        Key(Qt::Key_F7);
        ASSERT_TRUE(Spin([&] { return !Control().AnimationFeature().IsRunning(); }));
        // The sentence question and the result box; Asked is cleared on each pass to keep this
        // count at two.
        ASSERT_EQ(Ui.Asked.size(), 2u);
        EXPECT_EQ(Ui.Asked[1].Text, T(Verdict) + "\n" + ReplacePlaceholder(T("anim_result_final_state"), "#state#", Final));
    }
}

TEST_F(WindowFeedback, ARightClickOnEmptyCanvasOffersAStateThereWithEveryTool) {
    ASSERT_TRUE(Control().Files().NewMachine(TSymbolSet::FromText("01")));
    int X = -200;
    for (int ToolKey : {Qt::Key_F2, Qt::Key_F3, Qt::Key_F4}) {
        Key(ToolKey);
        Click(X, 40, Qt::RightButton);
        ASSERT_EQ(Popped, Form->EditControls().CanvasMenu());
        // The action is given no position, so the state has to appear where the right click was
        // made.
        Form->EditControls().AddStateHereAction()->trigger();
        const TState* Added = Control().Document().Machine->States.back().get();
        EXPECT_EQ(std::pair(Added->X, Added->Y), std::pair(X, 40));
        // On the new state the canvas menu is not offered.
        Click(X, 40, Qt::RightButton);
        // Popped was cleared by the click, so either another menu or none at all passes.
        EXPECT_NE(Popped, Form->EditControls().CanvasMenu());
        // The places are -200, -50 and 100, far enough apart that each right click lands on empty
        // canvas.
        X += 150;
    }
    EXPECT_EQ(Control().Document().Machine->States.size(), 3u);
}

TEST_F(WindowFeedback, RecentFilesOpenFromTheMenuAndAMissingOneIsDropped) {
    const std::string Name = WorkDir.filePath("one.mch").toStdString();
    // Letters a to f in a row and then a lone z, so the label has both a range to shorten and a
    // symbol outside it.
    ASSERT_TRUE(Control().Files().NewMachine(TSymbolSet::FromText("abcdefz")));
    Control().Editing().AddStateAt(At(0, 0).x(), At(0, 0).y());
    TFileDialog Dialog;
    Ui.Files = {Name};
    ASSERT_TRUE(Control().Files().SaveMachineAs(Dialog));
    Form->ViewControls().UpdateStatusBar();
    // The escapes are the UTF-8 bytes of an en dash, giving "a–fz". The literal is split because f
    // is a hexadecimal digit and would otherwise be read as part of the last escape.
    EXPECT_NE(Form->ViewControls().AlphabetLabel()->text().toStdString().find("a\xE2\x80\x93" "fz"), std::string::npos);

    // Filled by hand, since the menu is never opened here.
    Form->FileControls().FillRecentMenu();
    ASSERT_EQ(Form->FileControls().RecentMenu()->actions().size(), 1);
    EXPECT_NE(Form->FileControls().RecentMenu()->actions()[0]->text().toStdString().find(Name), std::string::npos);
    Ui.Answers = {TModalResult::No};
    Form->FileControls().RecentMenu()->actions()[0]->trigger();
    EXPECT_EQ(Control().Document().FileName, Name);
    EXPECT_NE(Form->windowTitle().toStdString().find(Name), std::string::npos);

    ASSERT_TRUE(std::filesystem::remove(Name));
    Form->FileControls().FillRecentMenu();
    Ui.Asked.clear();
    Form->FileControls().RecentMenu()->actions()[0]->trigger();
    ASSERT_EQ(Ui.Asked.size(), 1u);
    EXPECT_EQ(Ui.Asked[0].Text, ReplacePlaceholder(T("recent_missing"), "#file#", Name));
    Form->FileControls().FillRecentMenu();
    // The count is one before and after the drop, so it is the disabled entry that shows the file
    // has left the list.
    ASSERT_EQ(Form->FileControls().RecentMenu()->actions().size(), 1);
    EXPECT_FALSE(Form->FileControls().RecentMenu()->actions()[0]->isEnabled());  // the "(none)" line
}

// Dark darkens the whole window, with every panel's text readable; leaving
// it gives back the system's style and palette.
TEST_F(WindowFeedback, DarkDarkensTheWholeWindowAndLeavingItRestoresTheSystems) {
    // Style and palette belong to the whole application and not to the window, so they are noted
    // before the switch for the comparison at the end.
    const QString SystemStyle = QApplication::style()->name();
    const QPalette SystemPalette = QApplication::palette();
    Form->Command("lookDark")->trigger();
    // Fusion, under the proxy that draws the controls' edges brighter.
    const QStyle* Style = QApplication::style();
    // A proxy style is unwrapped to reach the style whose name is checked.
    if (const auto* Proxy = qobject_cast<const QProxyStyle*>(Style)) Style = Proxy->baseStyle();
    EXPECT_EQ(Style->name().toLower(), "fusion");
    Form->Command("testsPanel")->trigger();
    Form->AnimationControls().TraceDock()->show();
    QCoreApplication::processEvents();  // the palette reaches the widgets by events
    for (QWidget* Part : {static_cast<QWidget*>(Form->menuBar()), static_cast<QWidget*>(Form->statusBar()),
                          static_cast<QWidget*>(Form->TestsDock), static_cast<QWidget*>(Form->AnimationControls().TraceView())})
        EXPECT_LT(Part->palette().color(Part->backgroundRole()).lightness(), 80) << Part->metaObject()->className();
    const QPalette P = QApplication::palette();
    using R = QPalette::ColorRole;
    const std::pair<R, R> Pairs[] = {{R::Window, R::WindowText},     {R::Base, R::Text},
                                     {R::AlternateBase, R::Text},    {R::Button, R::ButtonText},
                                     {R::ToolTipBase, R::ToolTipText}, {R::Highlight, R::HighlightedText},
                                     {R::Base, R::PlaceholderText},  {R::Base, R::Link}};
    // Each background is paired with the text drawn on it; text must reach 4.5:1, more than the
    // icons below.
    for (const auto& [Ground, Ink] : Pairs)
        EXPECT_GE(ContrastRatio(P.color(Ground), P.color(Ink)), 4.5) << Ground << " " << Ink;
    // The results' icons: at least 3:1 on the table, dark or light.
    for (TRowOutcome Outcome : {TRowOutcome::Pass, TRowOutcome::Fail, TRowOutcome::Undecided}) {
        EXPECT_GE(ContrastRatio(OutcomeColour(Outcome, true), P.color(R::Base)), 3.0);
        // The light variant is measured against the palette saved at the start, because P is
        // already the dark one.
        EXPECT_GE(ContrastRatio(OutcomeColour(Outcome, false), SystemPalette.color(R::Base)), 3.0);
    }

    Form->Command("lookModern")->trigger();
    EXPECT_EQ(QApplication::style()->name(), SystemStyle);
    EXPECT_EQ(QApplication::palette(), SystemPalette);
}

// No machine is open, so there is nothing to ask about saving and Ui needs no reply.
TEST_F(WindowFeedback, CtrlQQuits) {
    Key(Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(Form->isVisible());
}

}  // namespace
