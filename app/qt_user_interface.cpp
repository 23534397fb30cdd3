/*
 * Turns the program's requests for messages, choices, text, files and symbols into modal Qt boxes
 * and translates the answers back into the program's own types. Each box is built on the stack,
 * run with exec and read afterwards; those that fill in a caller's value write it only once the
 * box is accepted. The boxes share Parent and two progress dialogs, which are created at the first
 * report and live until EndProgress. Messages, choices and the symbols dialog end the progress
 * before they open, while the text and file dialogs leave it as it is. Text crosses between UTF-8
 * and QString through Q and ToBytes.
 */
#include "app/qt_user_interface.h"
#include "app/qt_text.h"

#include <algorithm>
#include <limits>

#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QStringList>

namespace {



// None becomes NoButton, which ShowMessage takes as no wish for a default.
QMessageBox::StandardButton ToQtButton(TModalResult Result) {
    switch (Result) {
    case TModalResult::OK: return QMessageBox::Ok;
    case TModalResult::Yes: return QMessageBox::Yes;
    case TModalResult::No: return QMessageBox::No;
    case TModalResult::Cancel: return QMessageBox::Cancel;
    case TModalResult::None: break;
    }
    return QMessageBox::NoButton;
}

// A value that is none of the four buttons becomes None, so callers must be ready for that answer
// too.
TModalResult FromQtButton(int Button) {
    switch (Button) {
    case QMessageBox::Ok: return TModalResult::OK;
    case QMessageBox::Yes: return TModalResult::Yes;
    case QMessageBox::No: return TModalResult::No;
    case QMessageBox::Cancel: return TModalResult::Cancel;
    default: return TModalResult::None;
    }
}

}  // namespace

// Buttons is a set of mb flags; the result is the one button pressed.
TModalResult TQtUserInterface::ShowMessage(const std::string& Caption, const std::string& Text, TMessageType Type,
                                           unsigned Buttons, TModalResult DefaultButton) {
    EndProgress();  // a box about the task comes above, not under, its progress
    QMessageBox Box(Parent);
    Box.setWindowTitle(Q(Caption));
    Box.setText(ToQtText(Text));
    switch (Type) {
    case TMessageType::Information: Box.setIcon(QMessageBox::Information); break;
    case TMessageType::Confirmation: Box.setIcon(QMessageBox::Question); break;
    case TMessageType::Error: Box.setIcon(QMessageBox::Critical); break;
    }
    QMessageBox::StandardButtons QtButtons;
    if (Buttons & mbOK) QtButtons |= QMessageBox::Ok;
    if (Buttons & mbYes) QtButtons |= QMessageBox::Yes;
    if (Buttons & mbNo) QtButtons |= QMessageBox::No;
    if (Buttons & mbCancel) QtButtons |= QMessageBox::Cancel;
    // Without a recognised flag the box still gets OK.
    if (!QtButtons) QtButtons = QMessageBox::Ok;
    Box.setStandardButtons(QtButtons);
    // A default that is not among the buttons shown is ignored: with Yes and No on the box, a wish
    // for Cancel changes nothing and Qt chooses.
    if (const auto Default = ToQtButton(DefaultButton); Default != QMessageBox::NoButton && (QtButtons & Default))
        Box.setDefaultButton(Default);
    // Closing the box by its frame or Esc counts as Cancel where there is one.
    if (Buttons & mbCancel) Box.setEscapeButton(QMessageBox::Cancel);
    return FromQtButton(Box.exec());
}

// Like ShowMessage but with the caller's own button texts; the answer is an index into Buttons.
// The last button must be the harmless one, because leaving the box without a press counts as it:
// with three buttons, Escape gives 2. An empty list shows nothing and gives -1.
int TQtUserInterface::ShowChoice(const std::string& Caption, const std::string& Text, TMessageType Type,
                                 const std::vector<std::string>& Buttons, int DefaultButton) {
    // Also guards Pressable.back() below, which needs at least one button.
    if (Buttons.empty()) return -1;
    EndProgress();
    QMessageBox Box(Parent);
    Box.setWindowTitle(Q(Caption));
    Box.setText(ToQtText(Text));
    Box.setIcon(Type == TMessageType::Error          ? QMessageBox::Critical
                : Type == TMessageType::Confirmation ? QMessageBox::Question
                                                     : QMessageBox::Information);
    std::vector<QPushButton*> Pressable;
    for (std::size_t Index = 0; Index < Buttons.size(); ++Index) {
        // The last button answers Escape and the frame's close button.
        const bool Last = Index + 1 == Buttons.size();
        // The platform may arrange buttons by role, so their place on screen need not match
        // Buttons; Pressable keeps the caller's order.
        Pressable.push_back(Box.addButton(Q(Buttons[Index]), Last ? QMessageBox::RejectRole
                                                                            : QMessageBox::AcceptRole));
    }
    // An index out of range, such as -1, leaves the default to Qt.
    if (DefaultButton >= 0 && static_cast<std::size_t>(DefaultButton) < Pressable.size())
        Box.setDefaultButton(Pressable[static_cast<std::size_t>(DefaultButton)]);
    Box.setEscapeButton(Pressable.back());
    Box.exec();
    // For buttons added by text, exec's own result does not say which was pressed, so the clicked
    // button is looked up by its pointer.
    const auto Found = std::find(Pressable.begin(), Pressable.end(), Box.clickedButton());
    return Found == Pressable.end() ? static_cast<int>(Pressable.size()) - 1
                                    : static_cast<int>(Found - Pressable.begin());
}

TQtUserInterface::TQtUserInterface(QWidget* Parent) : Parent(Parent) {}

// Defined here because the header only declares QProgressDialog, and unique_ptr needs the whole
// type to delete it.
TQtUserInterface::~TQtUserInterface() = default;

// Creates the dialog on the first call and updates it afterwards; a later Caption has no effect
// until EndProgress. The empty button text leaves out Cancel, so nothing is returned.
void TQtUserInterface::ShowProgress(const std::string& Caption, std::uint64_t Done, std::uint64_t Total) {
    if (!Progress) {
        // Qt shows the dialog itself once the task has run half a second and
        // looks like it will run on; a quick open never shows it.
        Progress = std::make_unique<QProgressDialog>(Q(Caption), QString(), 0, 1000, Parent);
        // Being modal, the dialog handles waiting events inside setValue, which keeps the window
        // painted while the task runs; other handlers may therefore run during this call.
        Progress->setWindowModality(Qt::WindowModal);
        Progress->setMinimumDuration(500);
        Progress->setAutoClose(false);
        // Starts the clock by which Qt estimates how long the task will take.
        Progress->setValue(0);
    }
    if (Total == 0) {
        // How far is unknown: a busy bar.
        Progress->setRange(0, 0);
        Progress->setValue(0);
        return;
    }
    // Set again on each call, since an earlier one with an unknown Total may have left the busy
    // range 0 to 0.
    Progress->setRange(0, 1000);
    const double Part = static_cast<double>(Done) / static_cast<double>(Total);
    // 3 of 4 gives 750; more done than the total stops at 1000.
    Progress->setValue(static_cast<int>(1000.0 * std::min(Part, 1.0)));
}

// May be called with no progress open, as resetting an empty pointer does nothing. The next report
// then builds a new dialog with its own caption.
void TQtUserInterface::EndProgress() {
    Progress.reset();
    CancellableProgress.reset();
}

// Value is both the starting text and the answer. An empty text confirmed with OK still returns
// true, so callers must tell it from Cancel by the result.
bool TQtUserInterface::InputQuery(const std::string& Caption, const std::string& Prompt, std::string& Value) {
    QInputDialog Box(Parent);
    Box.setInputMode(QInputDialog::TextInput);
    Box.setWindowTitle(Q(Caption));
    Box.setLabelText(ToQtText(Prompt));
    // A line edit keeps 32 767 characters unless told otherwise: a longer
    // pasted sentence would be cut and another sentence tested.
    if (auto* Edit = Box.findChild<QLineEdit*>()) Edit->setMaxLength(std::numeric_limits<int>::max());
    // Comes after the limit is lifted, so that a long starting value is not cut either.
    Box.setTextValue(Q(Value));
    if (Box.exec() != QDialog::Accepted) return false;
    Value = ToBytes(Box.textValue());
    return true;
}

// FileName goes in as the file selected at first and comes out as the one chosen; it is unchanged
// when the result is false.
bool TQtUserInterface::RunFileDialog(TFileDialog& Dialog, bool Save) {
    QFileDialog Box(Parent, Q(Dialog.Title));
    Box.setAcceptMode(Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Saving must allow a name that does not exist yet, while opening insists on an existing file.
    Box.setFileMode(Save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    Box.setNameFilter(ToQtFilter(Dialog.Filter));
    Box.setDefaultSuffix(Q(Dialog.DefaultExt));
    // A bare name takes the ending of the kind picked ("*.jff"), not always
    // the default; "All files" keeps the last one.
    QObject::connect(&Box, &QFileDialog::filterSelected, &Box, [&Box](const QString& Filter) {
        // Finds the first pattern with a plain ending: "Pictures (*.png *.jpg)" gives "png". In
        // "*.*" no word character follows the dot, so there is no match and the suffix stays.
        const QRegularExpressionMatch Ending = QRegularExpression(QStringLiteral("\\*\\.(\\w+)")).match(Filter);
        if (Ending.hasMatch()) Box.setDefaultSuffix(Ending.captured(1));
    });
    if (!Dialog.FileName.empty()) Box.selectFile(Q(Dialog.FileName));
    // The controller asks about replacing a file itself.
    Box.setOption(QFileDialog::DontConfirmOverwrite, true);
    if (Box.exec() != QDialog::Accepted) return false;
    const QStringList Files = Box.selectedFiles();
    if (Files.isEmpty()) return false;
    Dialog.FileName = ToBytes(Files.first());
    return true;
}

void TQtUserInterface::ClearClipboard() {
    QApplication::clipboard()->clear();
}

void TQtUserInterface::SetClipboardText(const std::string& Text) {
    QApplication::clipboard()->setText(Q(Text));
}

// The filter is a flat list of description and pattern in turn, hence the step of two; a last part
// without a partner is dropped, and an empty filter gives an empty result.
QString TQtUserInterface::ToQtFilter(const std::string& Filter) {
    const QStringList Parts = Q(Filter).split(QLatin1Char('|'));
    QStringList Entries;
    for (qsizetype i = 0; i + 1 < Parts.size(); i += 2) {
        // Qt separates patterns by spaces: "Pictures|*.png;*.jpg" becomes "Pictures (*.png
        // *.jpg)".
        const QString Patterns = QString(Parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' '));
        const QString Suffix = QStringLiteral("(") + Patterns + QLatin1Char(')');
        // Descriptions that already name their patterns are not repeated.
        Entries << (Parts[i].trimmed().endsWith(Suffix) ? Parts[i].trimmed() : Parts[i] + QLatin1Char(' ') + Suffix);
    }
    return Entries.join(QStringLiteral(";;"));
}

QString TQtUserInterface::ToQtText(const std::string& Text) {
    QString Result = Q(Text);
    // Pairs go first: if single carriage returns were replaced before them, "a\r\nb" would get two
    // line breaks instead of one.
    Result.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    Result.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return Result;
}

// Asks for symbols or, where ElseOffered is set, for the alternative in their place. Without that
// offer both radio buttons are hidden and only the field is left, with the symbols choice checked.
bool TQtUserInterface::RunSymbolsDialog(TSymbolsDialog& Answers) {
    EndProgress();
    QDialog Dialog(Parent);
    Dialog.setObjectName("SymbolsDialog");
    Dialog.setWindowTitle(Q(Answers.Caption));
    auto* Layout = new QVBoxLayout(&Dialog);
    auto* Prompt = new QLabel(ToQtText(Answers.Prompt), &Dialog);
    Prompt->setWordWrap(true);
    // Otherwise the label could take a prompt with angle brackets for rich text and not show them.
    Prompt->setTextFormat(Qt::PlainText);
    Layout->addWidget(Prompt);
    auto* Typed = new QRadioButton(Q(Answers.SymbolsLabel), &Dialog);
    Typed->setObjectName("SymbolsChoice");
    auto* Symbols = new QLineEdit(Q(Answers.Symbols), &Dialog);
    Symbols->setObjectName("Symbols");
    Symbols->setMinimumWidth(320);
    auto* Else = new QRadioButton(Q(Answers.ElseLabel), &Dialog);
    Else->setObjectName("ElseChoice");
    auto* Group = new QButtonGroup(&Dialog);
    Group->addButton(Typed);
    Group->addButton(Else);
    Layout->addWidget(Typed);
    Layout->addWidget(Symbols);
    Layout->addWidget(Else);
    Else->setVisible(Answers.ElseOffered);
    Typed->setVisible(Answers.ElseOffered);
    Typed->setChecked(true);
    // Typing means the symbols; choosing else leaves the field aside.
    QObject::connect(Symbols, &QLineEdit::textEdited, Typed, [Typed] { Typed->setChecked(true); });
    // Choosing the symbols by mouse puts the caret in the field at once; switching away from them
    // moves no focus.
    QObject::connect(Typed, &QRadioButton::toggled, Symbols, [Symbols](bool On) {
        if (On) Symbols->setFocus();
    });
    auto* Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &Dialog);
    Layout->addWidget(Buttons);
    QObject::connect(Buttons, &QDialogButtonBox::accepted, &Dialog, &QDialog::accept);
    QObject::connect(Buttons, &QDialogButtonBox::rejected, &Dialog, &QDialog::reject);
    // The choice was checked before its handler was connected, so the first focus is set here.
    Symbols->setFocus();
    if (Dialog.exec() != QDialog::Accepted) return false;
    // Else holds only if it was offered. It also empties Symbols: "ab" typed and then else chosen
    // returns Else true and no symbols.
    Answers.Else = Answers.ElseOffered && Else->isChecked();
    Answers.Symbols = Answers.Else ? std::string() : ToBytes(Symbols->text());
    return true;
}
