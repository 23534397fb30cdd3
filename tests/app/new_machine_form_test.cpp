// The New machine dialog: the alphabet from the checked groups, closing only
// when a machine was made, and a layout that fits its texts.
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "app/file_feature.h"
#include "app/new_machine_form.h"
#include "app_test_support.h"

namespace {

// Runs the dialog against a live Control and checks its results through Control's document and the
// recorded questions. SetUp gives the form two callbacks, one that makes a machine from a symbol
// set and one that looks up texts, then shows it; the tests tick boxes, press buttons or keys, and
// read back the outcome. Both callbacks reach into the fixture, so the form has to live inside the
// span between the base SetUp and the base TearDown.
class AppNewMachineDialog : public TControlFixture {
protected:
    void SetUp() override {
        TControlFixture::SetUp();
        Form = std::make_unique<TNewMachineForm>([this](const TSymbolSet& A) { return Control->Files().NewMachine(A); });
        Form->ApplyTexts([this](const std::string& Key) { return Control->GetText(Key); });
        // Shown for real, because the tests tell an open dialog from a closed one by isVisible().
        Form->show();
    }
    void TearDown() override {
        // The form goes first: its callbacks use Control, and as a member it would otherwise
        // outlive the base TearDown.
        Form.reset();
        TControlFixture::TearDown();
    }
    // The order matters twice: the Checked numbers index into it, and the layout test expects it
    // from top to bottom.
    std::vector<QCheckBox*> Boxes() const {
        return {Form->ChbAlpBinary, Form->ChbAlpNumbers, Form->ChbAlpLowerCaseLetters, Form->ChbAlpUpperCaseLetters,
                Form->ChbAlpSpecialChars};
    }
    std::unique_ptr<TNewMachineForm> Form;
};

TEST_F(AppNewMachineDialog, GroupsAndTheirUnion) {
    EXPECT_EQ(TNewMachineForm::SpecialSymbols().Count(), 22);
    EXPECT_EQ(TNewMachineForm::SpecialSymbols().ToText(), "!#$%()*+,-./=?@[\\]^_{}");
    // Overlapping groups count once: binary and numbers give 10, not 12, and all five give 10 + 26
    // + 26 + 22 = 84. Head is only the start of the text, which runs in character code order, so
    // capitals precede small letters and "!" precedes digits.
    const struct {
        std::vector<int> Checked;
        int Count;
        std::string Head;
    } Cases[] = {{{0}, 2, "01"}, {{0, 1}, 10, "0123456789"}, {{2, 3}, 52, "ABC"}, {{0, 1, 2, 3, 4}, 84, "!#$"}};
    for (const auto& C : Cases) {
        // Clears the previous case's ticks, which would otherwise join this union.
        Form->ResetCheckBoxes();
        for (int I : C.Checked) Boxes()[I]->setChecked(true);
        const TSymbolSet A = Form->CheckedAlphabet();
        EXPECT_EQ(A.Count(), C.Count);
        EXPECT_EQ(A.ToText().substr(0, C.Head.size()), C.Head);
    }
}

TEST_F(AppNewMachineDialog, NothingCheckedIsAnErrorAndTheDialogStays) {
    Form->BtnCreate->click();
    // Comparing the whole list also fails on a second message.
    EXPECT_EQ(AskedTexts(), std::vector<std::string>{T("newmachine_error_message")});
    EXPECT_TRUE(Form->isVisible());
    EXPECT_FALSE(Control->HasMachine());
}

TEST_F(AppNewMachineDialog, CreateMakesTheMachineClosesAndUnchecks) {
    Form->ChbAlpBinary->setChecked(true);
    Form->ChbAlpNumbers->setChecked(true);
    Form->BtnCreate->click();
    // Stops the test here on failure, since the next line dereferences Machine.
    ASSERT_TRUE(Control->HasMachine());
    EXPECT_EQ(Control->Document().Machine->Alphabet.ToText(), "0123456789");
    EXPECT_FALSE(Form->isVisible());
    EXPECT_EQ(Form->result(), QDialog::Accepted);
    for (auto* Box : Boxes()) EXPECT_FALSE(Box->isChecked());
}

TEST_F(AppNewMachineDialog, EnterCreates) {
    Form->ChbAlpBinary->setChecked(true);
    // A check box does not handle Return itself, so the key travels up to the dialog, which
    // presses its default button.
    QTest::keyClick(Form->ChbAlpBinary, Qt::Key_Return);
    ASSERT_TRUE(Control->HasMachine());
    EXPECT_EQ(Control->Document().Machine->Alphabet.ToText(), "01");
    EXPECT_FALSE(Form->isVisible());
}

TEST_F(AppNewMachineDialog, DeclinedQuestionKeepsTheChoiceAndCancelClearsIt) {
    // A machine must already exist for Create to raise the question answered with No below.
    ASSERT_TRUE(Control->Files().NewMachine(TSymbolSet::FromText("01")));
    Form->ChbAlpLowerCaseLetters->setChecked(true);
    Ui.Answers = {TModalResult::No};
    Form->BtnCreate->click();
    EXPECT_TRUE(Form->isVisible());
    EXPECT_TRUE(Form->ChbAlpLowerCaseLetters->isChecked());
    EXPECT_EQ(Control->Document().Machine->Alphabet.ToText(), "01");
    Form->BtnCancel->click();
    EXPECT_FALSE(Form->isVisible());
    EXPECT_FALSE(Form->ChbAlpLowerCaseLetters->isChecked());
}

TEST_F(AppNewMachineDialog, TextsComeFromTheTranslationAndFitTheirPlaces) {
    EXPECT_EQ(Form->windowTitle().toStdString(), T("newmachineformcaption"));
    EXPECT_EQ(Form->BtnCancel->text().toStdString(), T("newmachine_button_cancel"));
    EXPECT_EQ(Form->SpecialCharsLabel->text().toStdString(), "_+-=,.[]{}()@!?#$%^*/\\");
    const QRect Box = Form->GroupBox1->geometry();
    // The element type is spelled out because check boxes and labels share no deducible pointer
    // type.
    for (QWidget* W : std::initializer_list<QWidget*>{Form->ChbAlpBinary, Form->ChbAlpNumbers,
                                                       Form->ChbAlpLowerCaseLetters, Form->ChbAlpUpperCaseLetters,
                                                       Form->ChbAlpSpecialChars, Form->InstructionLabel,
                                                       Form->SpecialCharsHintLabel, Form->SpecialCharsLabel}) {
        EXPECT_GE(W->width(), W->sizeHint().width());
        // A child's geometry is relative to its parent, hence the limit is the frame's width and
        // height rather than its right and bottom edges.
        EXPECT_LE(W->geometry().right(), Box.width());
        EXPECT_LE(W->geometry().bottom(), Box.height());
    }
    EXPECT_LT(Form->BtnCreate->geometry().right(), Form->BtnCancel->geometry().left());
    EXPECT_GT(Form->BtnCreate->geometry().top(), Box.bottom());
    EXPECT_LE(Form->BtnCancel->geometry().right(), Form->width());
    EXPECT_LE(Form->BtnCancel->geometry().bottom(), Form->height());
    // The check boxes keep their designed order from top to bottom.
    const auto B = Boxes();
    for (std::size_t I = 1; I < B.size(); ++I) EXPECT_GT(B[I]->y(), B[I - 1]->y());
    // An offered assignment alphabet, however long, gets its own line inside the frame.
    Form->OfferAlphabet(TSymbolSet::Range('a', 'z') | TSymbolSet::FromText("_+-=,.[]{}()"));
    QCheckBox* Offer = Form->ChbAlpAssignment;
    EXPECT_GT(Offer->y(), Form->SpecialCharsLabel->geometry().bottom());
    EXPECT_GE(Offer->width(), Offer->sizeHint().width());
    EXPECT_LE(Offer->geometry().right(), Form->GroupBox1->width());
    EXPECT_LE(Offer->geometry().bottom(), Form->GroupBox1->height());
    EXPECT_GT(Form->BtnCreate->geometry().top(), Form->GroupBox1->geometry().bottom());
}

}  // namespace
