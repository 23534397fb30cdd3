/*
 * Builds a fixed-size dialog by hand, without Qt layouts: the constructor creates the widgets, and
 * LayOut places them from design coordinates scaled to the font. Sizes depend on the texts and on
 * whether the assignment box is shown, so ApplyTexts and OfferAlphabet both finish by calling
 * LayOut again. The ticks hold the user's choice. Create turns them into one symbol set through
 * CheckedAlphabet and passes it to the callback, whose answer decides whether the dialog closes.
 * Both buttons clear the ticks before closing, so the next showing doesn't inherit them.
 */
#include "app/new_machine_form.h"
#include "app/qt_text.h"

#include <algorithm>
#include <cmath>

#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include "model/task_file.h"

namespace {


// The layout was drawn for a font about 15 pixels high; larger fonts scale
// it so that texts are not cut.
constexpr double DesignFontHeight = 15.0;

}  // namespace

// These two symbols are also in NumberSymbols, so ticking both groups adds nothing beyond the
// digits.
TSymbolSet TNewMachineForm::BinarySymbols() {
    return TSymbolSet::FromText("01");
}

TSymbolSet TNewMachineForm::NumberSymbols() {
    return TSymbolSet::Range('0', '9');
}

TSymbolSet TNewMachineForm::LowerCaseSymbols() {
    return TSymbolSet::Range('a', 'z');
}

TSymbolSet TNewMachineForm::UpperCaseSymbols() {
    return TSymbolSet::Range('A', 'Z');
}

// SpecialCharsLabel shows this same constant, so the listed symbols and the ones added can't drift
// apart.
TSymbolSet TNewMachineForm::SpecialSymbols() {
    return TSymbolSet::FromText(SpecialCharsText);
}

TNewMachineForm::TNewMachineForm(TCreateMachine CreateMachine, QWidget* Parent)
    : QDialog(Parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      CreateMachine(std::move(CreateMachine)) {
    setModal(true);
    // Children of the group box are placed relative to it, the buttons relative to the dialog.
    // Qt's parent ownership deletes them all with the dialog.
    GroupBox1 = new QGroupBox(this);
    InstructionLabel = new QLabel(GroupBox1);
    ChbAlpBinary = new QCheckBox(GroupBox1);
    ChbAlpNumbers = new QCheckBox(GroupBox1);
    ChbAlpLowerCaseLetters = new QCheckBox(GroupBox1);
    ChbAlpUpperCaseLetters = new QCheckBox(GroupBox1);
    ChbAlpSpecialChars = new QCheckBox(GroupBox1);
    ChbAlpAssignment = new QCheckBox(GroupBox1);
    // Hidden explicitly, so showing the dialog doesn't bring it up; OfferAlphabet decides when it
    // appears.
    ChbAlpAssignment->hide();
    SpecialCharsHintLabel = new QLabel(GroupBox1);
    SpecialCharsLabel = new QLabel(QString::fromLatin1(SpecialCharsText), GroupBox1);
    BtnCreate = new QPushButton(this);
    BtnCancel = new QPushButton(this);
    // Push buttons in a dialog are auto-default, so a focused Cancel would otherwise take over the
    // Enter key from Create.
    BtnCreate->setAutoDefault(false);
    BtnCancel->setAutoDefault(false);
    // Enter creates, as in any dialog whose purpose is one button.
    BtnCreate->setDefault(true);
    setTabOrder(ChbAlpBinary, ChbAlpNumbers);
    setTabOrder(ChbAlpNumbers, ChbAlpLowerCaseLetters);
    setTabOrder(ChbAlpLowerCaseLetters, ChbAlpUpperCaseLetters);
    setTabOrder(ChbAlpUpperCaseLetters, ChbAlpSpecialChars);
    // The assignment box keeps its place in the chain even while hidden, since Qt skips hidden
    // widgets when tabbing.
    setTabOrder(ChbAlpSpecialChars, ChbAlpAssignment);
    setTabOrder(ChbAlpAssignment, BtnCreate);
    setTabOrder(BtnCreate, BtnCancel);
    connect(BtnCreate, &QPushButton::clicked, this, [this] { BtnCreateClick(); });
    connect(BtnCancel, &QPushButton::clicked, this, [this] { BtnCancelClick(); });
    LayOut();
}

// Can be called again for another language: the ticks and the offered alphabet stay as they are.
void TNewMachineForm::ApplyTexts(const std::function<std::string(const std::string&)>& GetText) {
    setWindowTitle(Q(GetText("newmachineformcaption")));
    InstructionLabel->setText(Q(GetText("newmachine_instruction")));
    ChbAlpBinary->setText(Q(GetText("newmachine_checkbox_binary")));
    ChbAlpNumbers->setText(Q(GetText("newmachine_checkbox_numbers")));
    ChbAlpLowerCaseLetters->setText(Q(GetText("newmachine_checkbox_lowercaseletters")));
    ChbAlpUpperCaseLetters->setText(Q(GetText("newmachine_checkbox_uppercaseletters")));
    ChbAlpSpecialChars->setText(Q(GetText("newmachine_checkbox_specialchars")));
    SpecialCharsHintLabel->setText(Q(GetText("newmachine_specialcharshint")));
    BtnCreate->setText(Q(GetText("newmachine_button_create")));
    BtnCancel->setText(Q(GetText("newmachine_button_cancel")));
    // Kept with its mark unreplaced, because the alphabet may be offered or changed after the
    // texts are set.
    OfferText = GetText("newmachine_checkbox_assignment");
    ShowOfferText();
    LayOut();
}

// Sets the tick anew on each call, overriding what the user did with this box; the other groups'
// ticks are left alone.
void TNewMachineForm::OfferAlphabet(const TSymbolSet& Alphabet) {
    OfferedAlphabet = Alphabet;
    ChbAlpAssignment->setVisible(!Alphabet.IsEmpty());
    ChbAlpAssignment->setChecked(!Alphabet.IsEmpty());
    ShowOfferText();
    LayOut();
}

// Called when either the label or the alphabet changes, so the two may arrive in any order. The
// first mark is replaced; a label without one is shown unchanged.
void TNewMachineForm::ShowOfferText() {
    std::string Label = OfferText;
    const std::string Mark = "#symbols#";
    if (const std::size_t At = Label.find(Mark); At != std::string::npos)
        Label.replace(At, Mark.size(), SymbolsText(OfferedAlphabet));
    ChbAlpAssignment->setText(Q(Label));
}

// The scale never drops below 1, so a small font keeps the designed sizes. A font 18 pixels high
// gives 1.2, and a designed 8 becomes 9.6, rounded to 10.
void TNewMachineForm::LayOut() {
    const double S = std::max(1.0, QFontMetrics(font()).height() / DesignFontHeight);
    const auto Px = [S](int V) { return static_cast<int>(std::lround(V * S)); };
    // Each child keeps its designed place; a text that needs more room widens
    // it, and the frame and the dialog grow with the widest child.
    int Right = Px(201) - Px(8);
    // Left and top stay as designed; the size hint can only enlarge a child. At scale 1 a box
    // designed 152 wide whose text needs 220 ends at 8 + 220 = 228, and Right moves there from
    // 193.
    const auto Place = [&](QWidget* W, int L, int T, int Width, int Height) {
        const QSize Hint = W->sizeHint();
        const int NewWidth = std::max(Px(Width), Hint.width());
        const int NewHeight = std::max(Px(Height), Hint.height());
        W->setGeometry(Px(L), Px(T), NewWidth, NewHeight);
        Right = std::max(Right, Px(L) + NewWidth);
    };
    // Without wrapping, the size hint is the width of the whole line, which Place needs to widen
    // the frame.
    InstructionLabel->setWordWrap(false);
    Place(InstructionLabel, 8, 16, 184, 16);
    Place(ChbAlpBinary, 8, 34, 93, 19);
    Place(ChbAlpNumbers, 8, 56, 109, 19);
    Place(ChbAlpLowerCaseLetters, 8, 80, 152, 19);
    Place(ChbAlpUpperCaseLetters, 8, 104, 152, 19);
    Place(ChbAlpSpecialChars, 8, 128, 127, 19);
    Place(SpecialCharsHintLabel, 24, 152, 119, 16);
    Place(SpecialCharsLabel, 24, 168, 122, 16);
    QWidget* Last = SpecialCharsLabel;
    // isHidden rather than isVisible: a child of a dialog not yet shown is never visible, so the
    // offer would get no room when laid out beforehand.
    if (!ChbAlpAssignment->isHidden()) {
        Place(ChbAlpAssignment, 8, 190, 152, 19);
        Last = ChbAlpAssignment;
    }
    const int BoxWidth = Right + Px(8);
    // QRect's bottom is top + height - 1. At scale 1 with no enlarged child, the special
    // characters end at 183, so the minimum of 193 holds; with the offer the last row ends at 208
    // and the frame becomes 217 high.
    const int BoxHeight = std::max(Px(193), Last->geometry().bottom() + Px(9));
    GroupBox1->setGeometry(Px(2), 0, BoxWidth, BoxHeight);

    // Both buttons take the width of the wider one, so a long translation keeps them equal.
    const int ButtonWidth =
        std::max({Px(75), BtnCreate->sizeHint().width(), BtnCancel->sizeHint().width()});
    const int ButtonHeight = std::max(Px(25), BtnCreate->sizeHint().height());
    const int ButtonTop = BoxHeight + Px(7);
    // Placed from the right: Cancel ends at the frame's right edge, with Create to its left. At
    // scale 1 with a frame 201 wide and buttons of 75, Cancel starts at 128 and Create at 48.
    const int CancelLeft = Px(2) + BoxWidth - ButtonWidth;
    BtnCancel->setGeometry(CancelLeft, ButtonTop, ButtonWidth, ButtonHeight);
    BtnCreate->setGeometry(CancelLeft - Px(5) - ButtonWidth, ButtonTop, ButtonWidth, ButtonHeight);
    // The user can't resize the dialog; the next LayOut replaces this size.
    setFixedSize(Px(2) + BoxWidth + Px(2), ButtonTop + ButtonHeight + Px(6));
}

// With nothing ticked no group is added, and that set still goes to the callback, which may refuse
// it.
TSymbolSet TNewMachineForm::CheckedAlphabet() const {
    TSymbolSet Alphabet;
    if (ChbAlpBinary->isChecked()) Alphabet |= BinarySymbols();
    if (ChbAlpNumbers->isChecked()) Alphabet |= NumberSymbols();
    if (ChbAlpLowerCaseLetters->isChecked()) Alphabet |= LowerCaseSymbols();
    if (ChbAlpUpperCaseLetters->isChecked()) Alphabet |= UpperCaseSymbols();
    if (ChbAlpSpecialChars->isChecked()) Alphabet |= SpecialSymbols();
    // Tests isHidden so that a ticked offer also counts when the dialog itself isn't on screen.
    if (!ChbAlpAssignment->isHidden() && ChbAlpAssignment->isChecked()) Alphabet |= OfferedAlphabet;
    return Alphabet;
}

void TNewMachineForm::BtnCreateClick() {
    // On refusal the controller has told the user why; the choice stays.
    if (!CreateMachine || !CreateMachine(CheckedAlphabet())) return;
    // Cleared only after the callback has taken the set: CheckedAlphabet no longer gives the
    // user's choice once the dialog has been accepted.
    ResetCheckBoxes();
    accept();
}

void TNewMachineForm::BtnCancelClick() {
    ResetCheckBoxes();
    reject();
}

// Unticks the assignment box but neither hides it nor drops its alphabet. OfferAlphabet must be
// called again for the offer to come up ticked.
void TNewMachineForm::ResetCheckBoxes() {
    for (QCheckBox* Box :
         {ChbAlpBinary, ChbAlpNumbers, ChbAlpLowerCaseLetters, ChbAlpUpperCaseLetters, ChbAlpSpecialChars,
          ChbAlpAssignment})
        Box->setChecked(false);
}
