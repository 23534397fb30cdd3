// The Qt side of the picture export: the dialog's answer is the format and
// background the user picked, Cancel keeps the old choice, a save dialog ends
// a bare name as the picked kind, and the clipboard gets the picture as an
// image and as an SVG drawing.
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QImage>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/qt_user_interface.h"

namespace {

TExportDialog Offered() {
    TExportDialog Dialog;
    Dialog.Title = "Export";
    Dialog.FormatNames = {"PNG 1", "PNG 2", "PNG 4", "SVG", "PDF", "TikZ"};
    Dialog.WhiteText = "White";
    Dialog.TransparentText = "Transparent";
    return Dialog;
}

// While the dialog is up: picks the format at Index and the transparent
// background, then presses OK or Cancel.
void AnswerDialog(int Index, bool Accept) {
    QTimer::singleShot(0, [Index, Accept] {
        auto* Box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(Box);
        auto* Formats = Box->findChild<QComboBox*>();
        ASSERT_TRUE(Formats);
        EXPECT_EQ(Formats->count(), 6);
        Formats->setCurrentIndex(Index);
        for (auto* Radio : Box->findChildren<QRadioButton*>())
            if (Radio->text() == "Transparent") Radio->click();
        auto* Buttons = Box->findChild<QDialogButtonBox*>();
        ASSERT_TRUE(Buttons);
        Buttons->button(Accept ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
    });
}

TEST(AppQtExportDialog, AnswersTheChosenFormatAndBackground) {
    TQtUserInterface Ui;
    TExportDialog Dialog = Offered();
    AnswerDialog(static_cast<int>(TExportFormat::Pdf), true);
    ASSERT_TRUE(Ui.RunExportDialog(Dialog));
    EXPECT_EQ(Dialog.Format, TExportFormat::Pdf);
    EXPECT_TRUE(Dialog.Transparent);

    Dialog = Offered();
    AnswerDialog(static_cast<int>(TExportFormat::Svg), false);
    EXPECT_FALSE(Ui.RunExportDialog(Dialog));
    EXPECT_EQ(Dialog.Format, TExportFormat::Png2);
    EXPECT_FALSE(Dialog.Transparent);
}

// A name typed without an ending gets the ending of the kind picked in the
// save dialog, not the dialog's default.
TEST(AppQtExportDialog, SaveDialogEndsTheNameAsThePickedKind) {
    QTemporaryDir Folder;
    ASSERT_TRUE(Folder.isValid());
    TQtUserInterface Ui;
    TFileDialog Dialog;
    Dialog.Title = "Save";
    Dialog.DefaultExt = "mch";
    Dialog.Filter = "Machines|*.mch|Automaton XML|*.jff|All files|*.*";
    Dialog.FileName = Folder.filePath("name").toStdString();
    QTimer::singleShot(0, [] {
        auto* Box = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(Box);
        auto* Kinds = Box->findChild<QComboBox*>("fileTypeCombo");
        ASSERT_TRUE(Kinds);
        QTest::keyClick(Kinds, Qt::Key_Down);  // as a user picks the second kind
        QMetaObject::invokeMethod(Box, "accept");
    });
    ASSERT_TRUE(Ui.RunFileDialog(Dialog, true));
    EXPECT_EQ(Dialog.FileName, Folder.filePath("name.jff").toStdString());
}

TEST(AppQtExportDialog, ClipboardTakesTheImageAndTheDrawing) {
    QImage Picture(30, 20, QImage::Format_ARGB32);
    Picture.fill(Qt::red);
    QByteArray Png;
    QBuffer Buffer(&Png);
    ASSERT_TRUE(Buffer.open(QIODevice::WriteOnly) && Picture.save(&Buffer, "PNG"));
    TQtUserInterface Ui;
    Ui.SetClipboardPicture(Png.toStdString(), "<svg/>");
    const QMimeData* Data = QApplication::clipboard()->mimeData();
    ASSERT_TRUE(Data);
    const QImage Pasted = qvariant_cast<QImage>(Data->imageData());
    EXPECT_EQ(Pasted.size(), QSize(30, 20));
    EXPECT_EQ(Data->data("image/svg+xml"), QByteArray("<svg/>"));
}

}  // namespace
