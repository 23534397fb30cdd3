// The main window's side of assignments: File ▸ Open assignment… and Save
// as assignment…, the Assignment panel in a dock and its View menu item.
#include <QAction>
#include <QKeySequence>
#include <QMenu>

#include "app/assignment_dock.h"
#include "app/main_window.h"

namespace {

QString Q(const std::string& Text) { return QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size())); }

// Puts Action into Menu right after After (at the end when After is not there).
void InsertAfter(QMenu* Menu, QAction* After, QAction* Action) {
    const QList<QAction*> Actions = Menu->actions();
    const qsizetype At = Actions.indexOf(After);
    // Inserting before a null action appends. With After at index 4 of 5 actions, index 5 is out
    // of range, so Action goes last.
    Menu->insertAction(At >= 0 && At + 1 < Actions.size() ? Actions[At + 1] : nullptr, Action);
}

}  // namespace

// Needs the controller, UserInterface and the File and View menus to exist already, since it
// dereferences or fills all of them.
void TApplicationForm::CreateAssignmentPanel() {
    AssignmentDock = new TAssignmentDock(*AppControl, *UserInterface, this);
    addDockWidget(Qt::RightDockWidgetArea, AssignmentDock);
    AssignmentDock->hide();
    AssignmentDock->OnAnimationFinished = [this] { ShowAnimationResult(); };
    addAction(AssignmentDock->CheckAction);

    InsertAfter(FileMenu, Command("openMachine"), Command("openAssignment"));
    InsertAfter(FileMenu, Command("saveMachineAs"), Command("saveAssignment"));
    Commands->Fill(*ViewMenu, {"assignmentPanel"});
    // Reads isHidden() rather than the signal's argument, because a dock tabbed behind another
    // also reports itself invisible and would lose its check mark while still open.
    connect(AssignmentDock, &QDockWidget::visibilityChanged, this, [this] {
        Command("assignmentPanel")->setChecked(!AssignmentDock->isHidden());
    });
}

// After the disconnect, later visibility changes of the dock no longer reach the window's handler,
// which looks up a command.
void TApplicationForm::DetachAssignmentPanel() {
    if (!AssignmentDock) return;
    AssignmentDock->Assignment.Close();
    disconnect(AssignmentDock, nullptr, this, nullptr);
}

void TApplicationForm::AssignmentMachineChanged() {
    if (AssignmentDock) AssignmentDock->Assignment.MachineChanged();
}

// Empty without a panel or an open assignment; Task() is read only once IsOpen() holds.
TSymbolSet TApplicationForm::AssignmentAlphabet() const {
    if (!AssignmentDock || !AssignmentDock->Assignment.IsOpen()) return {};
    return AssignmentDock->Assignment.Task().Alphabet;
}

// True means the name was taken as an assignment, not that it opened. The suffix is
// case-sensitive: "a.TASK" gives false.
bool TApplicationForm::OpenAssignmentParameter(const std::string& FileName) {
    if (!AssignmentDock || !FileName.ends_with(".task")) return false;
    AssignmentDock->OpenFile(FileName);
    return true;
}

void TApplicationForm::ApplyAssignmentTexts() {
    if (!AssignmentDock) return;
    AssignmentDock->ApplyTexts();
}
