// The Qt side of the user-interface seam: filters, prompts and the buttons of
// a real message box.
#include <QApplication>
#include <QClipboard>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "app/qt_user_interface.h"
#include "app_test_support.h"

namespace {

TEST(AppQtUserInterface, FiltersAndPromptsInQtsForm) {
    EXPECT_EQ(TQtUserInterface::ToQtFilter("Machines|*.mch|All files|*.*").toStdString(),
              "Machines (*.mch);;All files (*.*)");
    EXPECT_EQ(TQtUserInterface::ToQtFilter("Pictures|*.png;*.bmp").toStdString(), "Pictures (*.png *.bmp)");
    // The shipped descriptions already name their patterns.
    EXPECT_EQ(TQtUserInterface::ToQtFilter("Machines (*.mch)|*.mch|All files (*.*)|*.*").toStdString(),
              "Machines (*.mch);;All files (*.*)");
    EXPECT_EQ(TQtUserInterface::ToQtText("Type the symbols:\r\r01").toStdString(), "Type the symbols:\n\n01");
}

// Answers the next modal message box by its default button, or by Escape.
void AnswerNextBox(bool ByEscape) {
    QTimer::singleShot(0, [ByEscape] {
        auto* Box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!Box) return AnswerNextBox(ByEscape);
        if (ByEscape)
            Box->close();  // the frame's close box, as Escape
        else if (Box->defaultButton())
            Box->defaultButton()->click();
    });
}

TEST(AppQtUserInterface, MessageBoxButtonsAndDefaultsMapToResults) {
    TQtUserInterface Ui;
    AnswerNextBox(false);
    EXPECT_EQ(Ui.ShowMessage("c", "t", TMessageType::Confirmation, mbYes | mbNo, TModalResult::Yes),
              TModalResult::Yes);
    AnswerNextBox(false);
    EXPECT_EQ(Ui.ShowMessage("c", "t", TMessageType::Confirmation, mbYes | mbNo, TModalResult::No),
              TModalResult::No);
    AnswerNextBox(true);
    EXPECT_EQ(Ui.ShowMessage("c", "t", TMessageType::Confirmation, mbYes | mbNo | mbCancel), TModalResult::Cancel);
    AnswerNextBox(false);
    EXPECT_EQ(Ui.ShowMessage("c", "t", TMessageType::Error, mbOK, TModalResult::OK), TModalResult::OK);
}

// Presses OK in the next modal input box.
void AcceptNextInputBox() {
    QTimer::singleShot(0, [] {
        auto* Box = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        if (!Box) return AcceptNextInputBox();
        Box->accept();
    });
}

// A sentence longer than a line edit keeps by default comes back whole.
TEST(AppQtUserInterface, InputBoxKeepsLongTexts) {
    TQtUserInterface Ui;
    AcceptNextInputBox();
    std::string Value(40000, 'a');
    Value.back() = 'b';
    ASSERT_TRUE(Ui.InputQuery("c", "p", Value));
    EXPECT_EQ(Value.size(), 40000u);
    EXPECT_EQ(Value.back(), 'b');
}

TEST(AppQtUserInterface, ClipboardTakesTheText) {
    TQtUserInterface Ui;
    Ui.SetClipboardText("01");
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "01");
    Ui.ClearClipboard();
    EXPECT_TRUE(QApplication::clipboard()->text().isEmpty());
}

}  // namespace
