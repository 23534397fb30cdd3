// File ▸ Recent files and the canvas menu offered by a right click on empty
// canvas with any tool.
#include <QAction>
#include <QDir>
#include <QMenu>
#include <QScrollBar>

#include "app/main_window.h"
#include "model/machine.h"

namespace {

QString Q(const std::string& Text) {
    return QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size()));
}

}  // namespace

void TApplicationForm::CreateRecentMenu() {
    MMRecent = MMFile->addMenu(QString());
    MMRecent->setObjectName("RecentMenu");
    // Built when opened: the list follows every open and save, and the texts
    // the language.
    connect(MMRecent, &QMenu::aboutToShow, this, [this] { FillRecentMenu(); });
}

void TApplicationForm::FillRecentMenu() {
    MMRecent->setTitle(Q(Text("recent_menu")));
    MMRecent->clear();
    const std::vector<std::string> Names = AppControl->RecentFiles();
    if (Names.empty()) {
        MMRecent->addAction(Q(Text("recent_none")))->setEnabled(false);
        return;
    }
    int Number = 0;
    for (const std::string& Name : Names) {
        QString Shown = QDir::toNativeSeparators(Q(Name));
        Shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
        QAction* Action = MMRecent->addAction(QStringLiteral("&%1 %2").arg(++Number).arg(Shown));
        connect(Action, &QAction::triggered, this, [this, Name] { OpenRecentClick(Name); });
    }
}

void TApplicationForm::OpenRecentClick(const std::string& Name) {
    if (AppControl->Anim.Running) return;
    ShowOpenedMachine(AppControl->OpenRecentFile(Name));
}

bool TApplicationForm::OfferCanvasMenu(Qt::MouseButton Button, int X, int Y) {
    if (Button != Qt::RightButton) return false;
    const TViewMapping View = AppControl->View();
    const TMachine& Machine = *AppControl->Machine;
    const int MX = View.ModelX(X), MY = View.ModelY(Y);
    if (Machine.StateAt(MX, MY) || Machine.TransitionAt(MX, MY)) return false;
    // As before, a right click on nothing with the select tool clears the
    // selection.
    if (Command("selectTool")->isChecked()) AppControl->SelectAt(X, Y);
    if (!CanvasPopupMenu) {
        CanvasPopupMenu = new QMenu(this);
        CanvasPopupMenu->setObjectName("CanvasMenu");
        CanvasPUMAddState = CanvasPopupMenu->addAction(QString());
        connect(CanvasPUMAddState, &QAction::triggered, this, [this] {
            if (AppControl->Anim.Running || !AppControl->HasMachine()) return;
            const QPoint At = CanvasPUMAddState->data().toPoint();
            AppControl->AddStateAt(At.x(), At.y());
            AppControl->RequestRedraw();
        });
    }
    CanvasPUMAddState->setText(Q(Text("feedback_add_state_here")));
    CanvasPUMAddState->setData(QPoint(X, Y));
    AppControl->Draw();
    PopupMenu(*CanvasPopupMenu);
    return true;
}
