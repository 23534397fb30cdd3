// The Edit menu (undo and redo, with two tool buttons), the caption's mark
// of unsaved changes, and the Tools menu (compare, minimise).
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QToolBar>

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
    MMEdit = Bar->addMenu(QString());
    MMUndo = MMEdit->addAction(QString());
    MMUndo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    MMRedo = MMEdit->addAction(QString());
    MMRedo->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    MMUndo->setIcon(QIcon::fromTheme(QStringLiteral("edit-undo"), style()->standardIcon(QStyle::SP_ArrowBack)));
    MMRedo->setIcon(QIcon::fromTheme(QStringLiteral("edit-redo"), style()->standardIcon(QStyle::SP_ArrowForward)));
    connect(MMUndo, &QAction::triggered, this, [this] { MMUndoClick(); });
    connect(MMRedo, &QAction::triggered, this, [this] { MMRedoClick(); });
    // The same two actions on the tool bar, after the edit tools.
    ApplicationToolbar->addSeparator();
    ApplicationToolbar->addAction(MMUndo);
    ApplicationToolbar->addAction(MMRedo);
    // An animation may have started since the history last moved.
    connect(MMEdit, &QMenu::aboutToShow, this, [this] { ShowHistory(); });
}

void TApplicationForm::CreateToolsMenu(QMenuBar* Bar) {
    MMTools = Bar->addMenu(QString());
    MMCompare = MMTools->addAction(QString());
    MMMinimise = MMTools->addAction(QString());
    connect(MMCompare, &QAction::triggered, this, [this] { MMCompareClick(); });
    connect(MMMinimise, &QAction::triggered, this, [this] { MMMinimiseClick(); });
    connect(MMTools, &QMenu::aboutToShow, this, [this] {
        const bool Usable = AppControl->HasMachine() && !AppControl->Anim.Running;
        MMCompare->setEnabled(Usable);
        MMMinimise->setEnabled(Usable);
    });
}

void TApplicationForm::ApplyEditTexts() {
    MMEdit->setTitle(Q(Text("undo_menu_edit")));
    MMTools->setTitle(Q(Text("tools_menu")));
    MMCompare->setText(Q(Text("tools_compare")));
    MMMinimise->setText(Q(Text("tools_minimise")));
    ShowHistory();
}

// The two actions name the step they would take, and the caption marks a
// machine that differs from its file.
void TApplicationForm::ShowHistory() {
    // The controller's history says it changed once more while it is freed.
    if (!MMUndo || !AppControl) return;
    const std::string UndoWhat = AppControl->UndoText(), RedoWhat = AppControl->RedoText();
    MMUndo->setEnabled(AppControl->CanUndo());
    MMRedo->setEnabled(AppControl->CanRedo());
    MMUndo->setText(Q(UndoWhat.empty() ? Text("undo_undo") : Named(Text("undo_undo_named"), UndoWhat)));
    MMRedo->setText(Q(RedoWhat.empty() ? Text("undo_redo") : Named(Text("undo_redo_named"), RedoWhat)));
    MMUndo->setToolTip(MMUndo->text() + QStringLiteral(" (Ctrl+Z)"));
    MMRedo->setToolTip(MMRedo->text() + QStringLiteral(" (Ctrl+Shift+Z)"));
    setWindowTitle(Q(WindowCaption()));
}

std::string TApplicationForm::WindowCaption() const {
    std::string Caption = Text("appformcaption");
    if (!AppControl->FileName.empty()) Caption += " - " + AppControl->FileName;
    // The mark follows the file's name; a machine never saved has none,
    // unless it came back from a recovery copy and is still unsaved.
    if ((!AppControl->FileName.empty() || AppControl->Recovered) && AppControl->IsModified()) Caption += " *";
    return Caption;
}

void TApplicationForm::MMUndoClick() {
    if (AppControl->Anim.Running) return;
    AppControl->Undo();
    AppControl->RequestRedraw();
}

void TApplicationForm::MMRedoClick() {
    if (AppControl->Anim.Running) return;
    AppControl->Redo();
    AppControl->RequestRedraw();
}

void TApplicationForm::MMCompareClick() {
    if (AppControl->Anim.Running) return;
    AppControl->CompareWith(CompareDialog, [this] { ShowAnimationResult(); });
    AppControl->RequestRedraw();
}

void TApplicationForm::MMMinimiseClick() {
    if (AppControl->Anim.Running) return;
    AppControl->MinimiseMachine();
    AppControl->RequestRedraw();
}
