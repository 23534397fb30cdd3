// The Edit menu (undo and redo, with two tool buttons), the caption's mark
// of unsaved changes, and the Tools menu (compare, minimise); their commands
// are rows of the editing and tools tables (window_commands.cpp).
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

#include "app/editing_feature.h"
#include "app/main_window.h"

namespace {

QString Q(const std::string& Text) {
    return QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size()));
}

std::string Named(const std::string& Pattern, const std::string& What) {
    std::string Result = Pattern;
    const auto At = Result.find("#what#");
    if (At != std::string::npos) Result.replace(At, 6, What);
    return Result;
}

}  // namespace

void TApplicationForm::CreateEditMenu(QMenuBar* Bar) {
    EditMenu = Bar->addMenu(QString());
    Commands->Fill(*EditMenu, {"undo", "redo"});
    // The same two actions on the tool bar, after the edit tools.
    Commands->Fill(*ToolBar, {"-", "undo", "redo"});
    // An animation may have started since the history last moved.
    connect(EditMenu, &QMenu::aboutToShow, this, [this] { ShowHistory(); });
}

void TApplicationForm::CreateToolsMenu(QMenuBar* Bar) {
    ToolsMenu = Bar->addMenu(QString());
    Commands->Fill(*ToolsMenu, {"compare", "minimise"});
    connect(ToolsMenu, &QMenu::aboutToShow, this, [this] {
        Commands->Refresh(*ToolsMenu);
        CombineMenu->setEnabled(AppControl->HasMachine() && !AppControl->Anim.Running);
    });
}

// The two actions name the step they would take, and the caption marks a
// machine that differs from its file.
void TApplicationForm::ShowHistory() {
    // The controller's history says it changed once more while it is freed.
    QAction* Undo = Command("undo");
    QAction* Redo = Command("redo");
    if (!Undo || !AppControl) return;
    const std::string UndoWhat = AppControl->Editing().History().UndoText(), RedoWhat = AppControl->Editing().History().RedoText();
    Undo->setEnabled(AppControl->Editing().History().CanUndo());
    Redo->setEnabled(AppControl->Editing().History().CanRedo());
    Undo->setText(Q(UndoWhat.empty() ? Text("undo_undo") : Named(Text("undo_undo_named"), UndoWhat)));
    Redo->setText(Q(RedoWhat.empty() ? Text("undo_redo") : Named(Text("undo_redo_named"), RedoWhat)));
    for (QAction* Action : {Undo, Redo})
        Action->setToolTip(Action->text() + QStringLiteral(" (") +
                           Action->shortcut().toString(QKeySequence::PortableText) + QStringLiteral(")"));
    setWindowTitle(Q(WindowCaption()));
}

std::string TApplicationForm::WindowCaption() const {
    std::string Caption = Text("appformcaption");
    if (!AppControl->FileName.empty()) Caption += " - " + AppControl->FileName;
    // The mark follows the file's name; a machine never saved has none,
    // unless it came back from a recovery copy and is still unsaved.
    if ((!AppControl->FileName.empty() || AppControl->Document().IsRecovered()) && AppControl->Document().IsModified()) Caption += " *";
    return Caption;
}
