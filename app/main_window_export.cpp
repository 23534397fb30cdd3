// The File menu's picture commands: Export picture… (the dialog, then the
// file dialog) and copying the picture to the clipboard (Ctrl+Shift+C).
#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QStatusBar>

#include "app/main_window.h"

namespace {
constexpr int CopiedMessageMs = 4000;  // how long the status bar says the picture was copied
}  // namespace

void TApplicationForm::CreateExportMenu() {
    MMFile->addSeparator();
    MMExportPicture = MMFile->addAction(QString());
    connect(MMExportPicture, &QAction::triggered, this, [this] { MMExportPictureClick(); });
    MMCopyPicture = MMFile->addAction(QString());
    MMCopyPicture->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
    connect(MMCopyPicture, &QAction::triggered, this, [this] { MMCopyPictureClick(); });
}

void TApplicationForm::ApplyExportTexts() {
    MMExportPicture->setText(QString::fromUtf8(Text("export_menu_picture").c_str()));
    MMCopyPicture->setText(QString::fromUtf8(Text("export_menu_copy_picture").c_str()));
}

void TApplicationForm::MMExportPictureClick() {
    if (AppControl->Anim.Running) return;
    AppControl->ExportPicture();
}

void TApplicationForm::MMCopyPictureClick() {
    if (AppControl->Anim.Running) return;
    if (AppControl->CopyPictureToClipboard()) statusBar()->showMessage(QString::fromUtf8(Text("export_copied").c_str()), CopiedMessageMs);
}
