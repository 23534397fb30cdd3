// File ▸ Recent files and the canvas menu offered by a right click on empty
// canvas with any tool.
#include <QAction>
#include <QDir>
#include <QMenu>
#include <QScrollBar>

#include "app/file_feature.h"
#include "app/editing_feature.h"
#include "app/main_window.h"
#include "app/recent_files.h"
#include "model/machine.h"

namespace {

// The length is passed along, so the text isn't cut at a zero byte.
QString Q(const std::string& Text) {
    return QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size()));
}

}  // namespace

// FileMenu must exist by now. The title stays empty until FillRecentMenu sets it.
void TApplicationForm::CreateRecentMenu() {
    RecentMenu = FileMenu->addMenu(QString());
    RecentMenu->setObjectName("RecentMenu");
    // Built when opened: the list follows every open and save, and the texts
    // the language.
    connect(RecentMenu, &QMenu::aboutToShow, this, [this] { FillRecentMenu(); });
}

void TApplicationForm::FillRecentMenu() {
    RecentMenu->setTitle(Q(Text("recent_menu")));
    // Clearing also deletes the menu's own actions with their connections, so repeated filling
    // leaves no stale entries.
    RecentMenu->clear();
    const std::vector<std::string> Names = AppControl->Files().RecentFiles().List();
    if (Names.empty()) {
        RecentMenu->addAction(Q(Text("recent_none")))->setEnabled(false);
        return;
    }
    int Number = 0;
    for (const std::string& Name : Names) {
        QString Shown = QDir::toNativeSeparators(Q(Name));
        // A single & would mark a shortcut letter: "R&D" has to be passed as "R&&D" to show as
        // written.
        Shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
        // The number goes in before the path, so a "%1" within a file name stays as it is. The &
        // makes the number's first digit the entry's key.
        QAction* Action = RecentMenu->addAction(QStringLiteral("&%1 %2").arg(++Number).arg(Shown));
        // Name is captured by value because the list it comes from ends with this call.
        connect(Action, &QAction::triggered, this, [this, Name] { OpenRecentClick(Name); });
    }
}

void TApplicationForm::OpenRecentClick(const std::string& Name) {
    if (AppControl->Anim.Running) return;
    ShowOpenedMachine(AppControl->Files().OpenRecentFile(Name));
}

// Returns true once the menu has been offered, false when the click is left to the caller. A right
// click needs an open machine.
bool TApplicationForm::OfferCanvasMenu(Qt::MouseButton Button, int X, int Y) {
    if (Button != Qt::RightButton) return false;
    const TViewMapping View = AppControl->View();
    const TMachine& Machine = *AppControl->Machine;
    // Hit tests take model coordinates; SelectAt and AddStateAt get the surface ones.
    const int MX = View.ModelX(X), MY = View.ModelY(Y);
    if (Machine.StateAt(MX, MY, AppControl->Display.PickRadius) || Machine.TransitionAt(MX, MY)) return false;
    // As before, a right click on nothing with the select tool clears the
    // selection.
    if (Command("selectTool")->isChecked()) AppControl->Editing().SelectAt(X, Y);
    // Built and connected once, then reused, so one choice adds one state.
    if (!CanvasMenu) {
        CanvasMenu = new QMenu(this);
        CanvasMenu->setObjectName("CanvasMenu");
        AddStateHereAction = CanvasMenu->addAction(QString());
        connect(AddStateHereAction, &QAction::triggered, this, [this] {
            if (AppControl->Anim.Running || !AppControl->HasMachine()) return;
            const QPoint At = AddStateHereAction->data().toPoint();
            AppControl->Editing().AddStateAt(At.x(), At.y());
            AppControl->RequestRedraw();
        });
    }
    AddStateHereAction->setText(Q(Text("feedback_add_state_here")));
    // The handler is shared by all clicks, so each click's place travels in the action's data.
    AddStateHereAction->setData(QPoint(X, Y));
    AppControl->Draw();
    PopupMenu(*CanvasMenu);
    return true;
}
