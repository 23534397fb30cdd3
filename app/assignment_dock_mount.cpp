// The Assignment panel's place in the main window: File ▸ Open assignment…
// and Save as assignment…, the dock on the right and its View menu item.
#include <QAction>
#include <QMainWindow>
#include <QMenu>

#include "app/assignment_dock.h"
#include "app/command_table.h"

namespace {

// Puts Action into Menu right after After (at the end when After is not there).
void InsertAfter(QMenu* Menu, QAction* After, QAction* Action) {
    const QList<QAction*> Actions = Menu->actions();
    const qsizetype At = Actions.indexOf(After);
    Menu->insertAction(At >= 0 && At + 1 < Actions.size() ? Actions[At + 1] : nullptr, Action);
}

}  // namespace

void TAssignmentDock::Mount(QMainWindow& Window, TCommandActions& Commands, QMenu& FileMenu, QMenu& ViewMenu) {
    Window.addDockWidget(Qt::RightDockWidgetArea, this);
    hide();
    Window.addAction(CheckAction);

    InsertAfter(&FileMenu, Commands.Action("openMachine"), Commands.Action("openAssignment"));
    InsertAfter(&FileMenu, Commands.Action("saveMachineAs"), Commands.Action("saveAssignment"));
    Commands.Fill(ViewMenu, {"assignmentPanel"});
    connect(this, &QDockWidget::visibilityChanged, &Window, [this, &Commands] {
        Commands.Action("assignmentPanel")->setChecked(!isHidden());
    });
}

void TAssignmentDock::Detach(QObject& Window) {
    Assignment.Close();
    disconnect(this, nullptr, &Window, nullptr);
}

TSymbolSet TAssignmentDock::OfferedAlphabet() const {
    if (!Assignment.IsOpen()) return {};
    return Assignment.Task().Alphabet;
}

bool TAssignmentDock::OpenParameter(const std::string& FileName) {
    if (!FileName.ends_with(".task")) return false;
    OpenFile(FileName);
    return true;
}
