/*
 * Builds the editing menus from command ids and sets their items and captions to match the
 * selection and the history. The menus are created first, with the conversions added after the
 * Tools menu exists and before it is first opened. Attach then supplies the context, editing and
 * view that the texts, the menu preparation and the canvas menu read. Edits themselves go to the
 * editing feature, while this code decides what is offered and when the view is drawn.
 */
#include "app/edit_controls.h"
#include "app/qt_text.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPoint>
#include <QToolBar>

#include "app/document.h"
#include "app/view_feature.h"
#include "app/command_table.h"
#include "app/editing_feature.h"
#include "app/state_kinds.h"
#include "model/machine.h"

namespace {


// Puts the step's name in place of the first #what#, whose length is the 6 below: "Undo #what#"
// with "move" gives "Undo move". A pattern without the marker comes back unchanged.
std::string Named(const std::string& Pattern, const std::string& What) {
    std::string Result = Pattern;
    const auto At = Result.find("#what#");
    if (At != std::string::npos) Result.replace(At, 6, What);
    return Result;
}

}  // namespace

TEditControls::TEditControls(QWidget& Window, TCommandActions& Commands, const std::function<void(QMenu&)>& Popup,
                             std::function<void()> HistoryShown)
    : Window(Window), Commands(Commands), Popup(Popup), HistoryShown(std::move(HistoryShown)) {}

void TEditControls::Attach(TFeatureContext ContextValue, TEditingFeature& EditsValue, TViewFeature& ViewValue) {
    Context.emplace(std::move(ContextValue));
    Edits = &EditsValue;
    Viewer = &ViewValue;
}

// The three are dropped together, so an empty Context also tells ShowHistory that Edits is null.
void TEditControls::Detach() {
    Context.reset();
    Edits = nullptr;
    Viewer = nullptr;
}

std::string TEditControls::Text(const std::string& Key) const {
    // Context is read unchecked, so texts can be fetched only between Attach and Detach.
    return Context->Text(Key);
}

void TEditControls::CreateEditMenu(QMenuBar& Bar, QToolBar& Tools) {
    EditMenu = Bar.addMenu(QString());
    Commands.Fill(*EditMenu, {"undo", "redo"});
    // The same two actions on the tool bar, after the edit tools.
    Commands.Fill(Tools, {"-", "undo", "redo"});
    // An animation may have started since the history last moved.
    QObject::connect(EditMenu, &QMenu::aboutToShow, &Window, [this] { ShowHistory(); });
}

void TEditControls::CreateToolsMenu(QMenuBar& Bar) {
    ToolsMenu = Bar.addMenu(QString());
    Commands.Fill(*ToolsMenu, {"compare", "minimise"});
    QObject::connect(ToolsMenu, &QMenu::aboutToShow, &Window, [this] {
        Commands.Refresh(*ToolsMenu);
        // The submenu is no command row, so Refresh does not set it. AddConversions must have
        // created it before this handler runs.
        CombineMenu->setEnabled(Context->Editable());
    });
}

void TEditControls::AddConversions() {
    Commands.Fill(*ToolsMenu, {"-", "machineFromExpression", "expressionOfMachine", "complement"});
    CombineMenu = ToolsMenu->addMenu(QString());
    CombineMenu->setObjectName("combineMenu");
    Commands.Fill(*CombineMenu, {"combineUnion", "combineIntersection", "combineDifference", "combineSymmetricDifference"});
}

void TEditControls::CreatePopupMenus() {
    States = new QMenu(&Window);
    States->setObjectName("stateMenu");
    Commands.Fill(*States, {StateKinds[0].CommandId, StateKinds[1].CommandId, StateKinds[2].CommandId,
                            StateKinds[3].CommandId, "-", "makeFirst"});
    // Fill and addMenu both append, so the calls are split here to place the submenu between
    // makeFirst and the separator before deleteState.
    FirstStateSubmenu = States->addMenu(QString());
    Commands.Fill(*FirstStateSubmenu, {"rotateFirstArrow"});
    Commands.Fill(*States, {"-", "deleteState"});

    Transitions = new QMenu(&Window);
    Transitions->setObjectName("transitionMenu");
    Commands.Fill(*Transitions,
                  {"editSymbols", "loopRadius", "loopRotation", "transitionLabel", "-", "deleteTransition"});
}

void TEditControls::ApplyTexts() {
    const auto Caption = [this](QMenu* Item, const char* Key) {
        // A menu not created yet is passed over, but its key is not looked up either.
        if (Item) Item->setTitle(Q(Text(Key)));
    };
    Caption(EditMenu, "undo_menu_edit");
    Caption(ToolsMenu, "tools_menu");
    Caption(FirstStateSubmenu, "statepum_first_sub");
    Caption(CombineMenu, "tools_combine");
}

void TEditControls::ApplyIcons() {
    // StripIcon serves strips that the commands' own ApplyIcons has read, so that must run first,
    // as must CreatePopupMenus.
    FirstStateSubmenu->setIcon(Commands.StripIcon("Statemenu_icons", 5));
}

// The two actions name the step they would take.
void TEditControls::ShowHistory() {
    // The controller's history says it changed once more while it is freed.
    QAction* Undo = Commands.Action("undo");
    QAction* Redo = Commands.Action("redo");
    // Leaves HistoryShown uncalled too, as there is no history to show.
    if (!Undo || !Context) return;
    const TEditHistory& History = Edits->History();
    const std::string UndoWhat = History.UndoText(), RedoWhat = History.RedoText();
    Undo->setEnabled(History.CanUndo());
    Redo->setEnabled(History.CanRedo());
    // An empty name means there is no step, and the plain caption is used instead of one with a
    // gap.
    Undo->setText(Q(UndoWhat.empty() ? Text("undo_undo") : Named(Text("undo_undo_named"), UndoWhat)));
    Redo->setText(Q(RedoWhat.empty() ? Text("undo_redo") : Named(Text("undo_redo_named"), RedoWhat)));
    // Comes after both setText calls because the tool tip is composed from the new caption and the
    // shortcut.
    for (QAction* Action : {Undo, Redo})
        Action->setToolTip(Action->text() + QStringLiteral(" (") +
                           Action->shortcut().toString(QKeySequence::PortableText) + QStringLiteral(")"));
    HistoryShown();
}

void TEditControls::PrepareStateMenu() {
    Commands.Refresh(*States);
    FirstStateSubmenu->setEnabled(Edits->IsFirstStateSelected());
    Viewer->Draw();
}

void TEditControls::PrepareTransitionMenu() {
    Commands.Refresh(*Transitions);
    // The check mark is set before ShowCheckIcon, which picks the picture by it.
    Commands.Action("transitionLabel")->setChecked(Edits->GetSelectedLabelVisible());
    Commands.ShowCheckIcon("transitionLabel");
    Viewer->Draw();
}

bool TEditControls::OfferCanvasMenu(Qt::MouseButton Button, int X, int Y) {
    if (Button != Qt::RightButton) return false;
    const TViewMapping View = Viewer->Mapping();
    // A machine must be in place here. The model coordinates serve only the hit test; the
    // selection and the new state take the view coordinates.
    const TMachine& Machine = *Context->Document.Machine;
    const int MX = View.ModelX(X), MY = View.ModelY(Y);
    if (Machine.StateAt(MX, MY, Viewer->Display().PickRadius) || Machine.TransitionAt(MX, MY)) return false;
    // As before, a right click on nothing with the select tool clears the
    // selection.
    if (Commands.Action("selectTool")->isChecked()) Edits->SelectAt(X, Y);
    // Built at the first use and kept, so the handler is connected once and one choice adds one
    // state.
    if (!Canvas) {
        Canvas = new QMenu(&Window);
        Canvas->setObjectName("CanvasMenu");
        AddStateHere = Canvas->addAction(QString());
        QObject::connect(AddStateHere, &QAction::triggered, &Window, [this] {
            // Asked again when the item is chosen, since an animation may have started or the
            // machine been closed while the menu was open.
            if (Context->Busy() || !Context->Document.Machine) return;
            const QPoint At = AddStateHere->data().toPoint();
            Edits->AddStateAt(At.x(), At.y());
            Viewer->RequestRedraw();
        });
    }
    AddStateHere->setText(Q(Text("feedback_add_state_here")));
    // Stored anew for each click and read back by the handler. It stays in view coordinates
    // because AddStateAt maps and snaps it.
    AddStateHere->setData(QPoint(X, Y));
    // Drawn before the menu opens, so that a selection just cleared does not linger behind it.
    Viewer->Draw();
    Popup(*Canvas);
    return true;
}
