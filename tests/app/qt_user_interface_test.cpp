// The Qt side of the user-interface seam: filters, prompts and the buttons of
// a real message box.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include "app/qt_user_interface.h"
#include "app_test_support.h"

#include <QTest>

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

// Runs Act on the next modal dialog once it is up.
void WithNextDialog(std::function<void(QDialog&)> Act) {
    QTimer::singleShot(0, [Act] {
        auto* Dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!Dialog) return WithNextDialog(Act);
        Act(*Dialog);
    });
}

// A refusal keeps the dialog with what was typed; its message shows whole
// above the fields, and the caret stands where it points.
TEST(AppQtUserInterface, ExpressionDialogShowsTheWholeRefusalAndPutsTheCaretOnTheFault) {
    TQtUserInterface Ui;
    TExpressionDialog Answers;
    Answers.Caption = "c";
    Answers.ExpressionLabel = "Expression:";
    Answers.TextbookLabel = "Textbook";
    Answers.OnlyNamedLabel = "Only named";
    Answers.AlphabetLabel = "Alphabet";
    int Checks = 0;
    Answers.Check = [&Checks](TExpressionDialog& A) -> std::string {
        ++Checks;
        A.ProblemAt = 3;  // the byte after "ž" and "{": the "2"
        return "At position 3: \"{m}\", \"{m,}\" or \"{m,n}\" expected, with 0 <= m <= n <= 1000, and this "
               "sentence runs on so that the message needs a second and a third line in the dialog";
    };
    bool Whole = false, Kept = false;
    int Caret = -1;
    WithNextDialog([&](QDialog& Dialog) {
        Dialog.findChild<QLineEdit*>("Expression")->setText(QString::fromUtf8("\xC5\xBE{2,1}"));
        Dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        QApplication::processEvents();
        const QLabel* Problem = Dialog.findChild<QLabel*>("ExpressionProblem");
        const QCheckBox* Textbook = Dialog.findChild<QCheckBox*>("Textbook");
        Whole = Problem->isVisible() && Problem->height() >= Problem->heightForWidth(Problem->width()) &&
                Problem->geometry().bottom() < Textbook->geometry().top();
        Kept = Dialog.isVisible() && Dialog.findChild<QLineEdit*>("Expression")->text() == QString::fromUtf8("\xC5\xBE{2,1}");
        Caret = Dialog.findChild<QLineEdit*>("Expression")->cursorPosition();
        Dialog.reject();
    });
    EXPECT_FALSE(Ui.RunExpressionDialog(Answers));
    EXPECT_EQ(Checks, 1);
    EXPECT_TRUE(Whole);
    EXPECT_TRUE(Kept);
    EXPECT_EQ(Caret, 2);  // characters, not bytes
}

// The new transition's one dialog: symbols typed, or else.
TEST(AppQtUserInterface, SymbolsDialogTakesTheSymbolsOrElse) {
    TQtUserInterface Ui;
    TSymbolsDialog Answers;
    Answers.Prompt = "Type:\r\r01";
    Answers.SymbolsLabel = "Symbols:";
    Answers.ElseLabel = "Else";
    Answers.ElseOffered = true;
    WithNextDialog([](QDialog& Dialog) {
        QTest::keyClicks(Dialog.findChild<QLineEdit*>("Symbols"), "10");
        Dialog.accept();
    });
    ASSERT_TRUE(Ui.RunSymbolsDialog(Answers));
    EXPECT_FALSE(Answers.Else);
    EXPECT_EQ(Answers.Symbols, "10");
    WithNextDialog([](QDialog& Dialog) {
        Dialog.findChild<QRadioButton*>("ElseChoice")->click();
        Dialog.accept();
    });
    ASSERT_TRUE(Ui.RunSymbolsDialog(Answers));
    EXPECT_TRUE(Answers.Else);
    EXPECT_EQ(Answers.Symbols, "");
    // Without an else to offer, the choice is not there.
    Answers.ElseOffered = false;
    bool ElseShown = true;
    WithNextDialog([&ElseShown](QDialog& Dialog) {
        ElseShown = Dialog.findChild<QRadioButton*>("ElseChoice")->isVisible();
        QTest::keyClicks(Dialog.findChild<QLineEdit*>("Symbols"), "0");
        Dialog.accept();
    });
    ASSERT_TRUE(Ui.RunSymbolsDialog(Answers));
    EXPECT_FALSE(ElseShown);
    EXPECT_FALSE(Answers.Else);
    EXPECT_EQ(Answers.Symbols, "0");
}

}  // namespace
