// The regular expression's dialogs on Qt's widgets, and the progress that
// can be cancelled.
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include <QLayout>

#include "app/qt_user_interface.h"
#include "app/qt_text.h"
#include "app/window_palette.h"

// The first call builds the dialog and later calls only move its bar, so Caption counts only on
// the first call until EndProgress drops the dialog. Returns false once Cancel has been pressed;
// the caller must then stop its work itself.
bool TQtUserInterface::ShowCancellableProgress(const std::string& Caption, std::uint64_t Done, std::uint64_t Total)
{
    if (!CancellableProgress) {
        CancellableProgress = std::make_unique<QProgressDialog>(Q(Caption), QProgressDialog::tr("Cancel"), 0,
                                                                1000, Parent);
        CancellableProgress->setWindowModality(Qt::WindowModal);
        // Shown without the usual delay, so that Cancel can be reached from the start.
        CancellableProgress->setMinimumDuration(0);
        // With automatic closing and resetting on, reaching 1000 would hide the dialog, and a
        // reset also clears the cancelled state that the return value reads.
        CancellableProgress->setAutoClose(false);
        CancellableProgress->setAutoReset(false);
    }
    // The share is scaled to the bar's 1000 steps: 1 of 4 gives 250, and 5 of 4 is capped at 1000.
    // A Total of zero would divide by zero, so it counts as nothing done.
    const double Part = Total == 0 ? 0.0 : static_cast<double>(Done) / static_cast<double>(Total);
    // Being modal, setValue lets the Cancel button be pressed.
    CancellableProgress->setValue(static_cast<int>(1000.0 * std::min(Part, 1.0)));
    return !CancellableProgress->wasCanceled();
}

// Shows an expression for reading and copying, with a check box that switches between its two
// notations. The handlers keep references to Box and to local widgets, which is sound because exec
// returns only after the dialog is closed.
void TQtUserInterface::ShowExpressionBox(const TExpressionBox& Box)
{
    QDialog Dialog(Parent);
    Dialog.setWindowTitle(Q(Box.Caption));
    auto* Layout = new QVBoxLayout(&Dialog);
    auto* Text = new QPlainTextEdit(Q(Box.Expression), &Dialog);
    Text->setObjectName("Expression");
    Text->setReadOnly(true);  // selectable, not editable
    Text->setMinimumWidth(480);
    Layout->addWidget(Text);
    auto* Textbook = new QCheckBox(Q(Box.TextbookLabel), &Dialog);
    Layout->addWidget(Textbook);
    // The text is replaced whole from Box on each toggle, so switching back and forth loses
    // nothing.
    QObject::connect(Textbook, &QCheckBox::toggled, &Dialog, [&Box, Text](bool On) {
        Text->setPlainText(Q(On ? Box.TextbookExpression : Box.Expression));
    });
    auto* Buttons = new QDialogButtonBox(QDialogButtonBox::Close, &Dialog);
    // A button with the action role neither accepts nor rejects, so the dialog stays open after
    // copying.
    QPushButton* Copy = Buttons->addButton(Q(Box.CopyText), QDialogButtonBox::ActionRole);
    // Reads the widget and not Box, so what is copied is the notation now on view.
    QObject::connect(Copy, &QPushButton::clicked, &Dialog, [this, Text] { SetClipboardText(ToBytes(Text->toPlainText())); });
    // Close has the reject role, so its click arrives as rejected.
    QObject::connect(Buttons, &QDialogButtonBox::rejected, &Dialog, &QDialog::reject);
    Layout->addWidget(Buttons);
    Dialog.exec();
}

// Asks for an expression and its options, and closes with true only when the check has nothing
// against them. Each press of OK writes the fields into Answers before the check, so after a
// refusal followed by Cancel the result is false while Answers holds the values last tried.
bool TQtUserInterface::RunExpressionDialog(TExpressionDialog& Answers)
{
    QDialog Dialog(Parent);
    Dialog.setWindowTitle(Q(Answers.Caption));
    auto* Layout = new QVBoxLayout(&Dialog);
    Layout->addWidget(new QLabel(Q(Answers.ExpressionLabel), &Dialog));
    auto* Expression = new QLineEdit(Q(Answers.Expression), &Dialog);
    Expression->setObjectName("Expression");
    Expression->setMinimumWidth(420);
    Layout->addWidget(Expression);
    // The reason a malformed expression is refused, beside the field.
    auto* Problem = new QLabel(&Dialog);
    Problem->setObjectName("ExpressionProblem");
    Problem->setStyleSheet(IsDarkPalette() ? "color: #f87171" : "color: #b91c1c");
    Problem->setWordWrap(true);
    // Hidden, the label takes no room in the layout; the first refusal shows it.
    Problem->hide();
    Layout->addWidget(Problem);
    auto* Textbook = new QCheckBox(Q(Answers.TextbookLabel), &Dialog);
    Textbook->setObjectName("Textbook");
    Textbook->setChecked(Answers.Textbook);
    Layout->addWidget(Textbook);
    auto* OnlyNamed = new QCheckBox(Q(Answers.OnlyNamedLabel), &Dialog);
    OnlyNamed->setChecked(Answers.OnlyNamed);
    Layout->addWidget(OnlyNamed);
    Layout->addWidget(new QLabel(Q(Answers.AlphabetLabel), &Dialog));
    auto* Alphabet = new QLineEdit(Q(Answers.Alphabet), &Dialog);
    // Set by hand for the starting state, since the handler below runs only when the box is
    // toggled.
    Alphabet->setEnabled(!Answers.OnlyNamed);
    QObject::connect(OnlyNamed, &QCheckBox::toggled, Alphabet, [Alphabet](bool On) { Alphabet->setEnabled(!On); });
    Layout->addWidget(Alphabet);
    auto* Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &Dialog);
    Layout->addWidget(Buttons);
    // Alphabet is taken even while its field is disabled, so the caller gets the text back
    // whatever OnlyNamed says.
    auto Take = [&] {
        Answers.Expression = ToBytes(Expression->text());
        Answers.Textbook = Textbook->isChecked();
        Answers.OnlyNamed = OnlyNamed->isChecked();
        Answers.Alphabet = ToBytes(Alphabet->text());
    };
    // OK is not tied straight to accept: the answers are taken first, because Check judges the
    // Answers structure and not the widgets.
    QObject::connect(Buttons, &QDialogButtonBox::accepted, &Dialog, [&] {
        Take();
        // An empty string means no objection, and so does a missing Check.
        const std::string Refusal = Answers.Check ? Answers.Check(Answers) : std::string();
        if (Refusal.empty()) {
            Dialog.accept();
            return;
        }
        Problem->setText(Q(Refusal));
        Problem->show();
        // The dialog grows to the message's lines, so none hides under the
        // fields below it.
        Dialog.layout()->activate();
        // The label wraps, so the height needed depends on the width. The larger value wins and
        // the dialog never shrinks here: at height 300, a need of 340 makes it 340, a need of 280
        // leaves it at 300.
        Dialog.resize(Dialog.width(), std::max(Dialog.height(), Dialog.layout()->totalHeightForWidth(Dialog.width())));
        // ProblemAt counts UTF-8 bytes while the caret counts QString's UTF-16 units, so the text
        // before the problem is converted and measured: in "é+", where é takes two bytes, offset 2
        // becomes caret position 1. An offset equal to the size is allowed and means the end of
        // the text; a negative one leaves the caret alone.
        Expression->setFocus();
        // The caret on the character the refusal points at.
        if (Answers.ProblemAt >= 0 && static_cast<std::size_t>(Answers.ProblemAt) <= Answers.Expression.size())
            Expression->setCursorPosition(
                static_cast<int>(Q(Answers.Expression.substr(0, static_cast<std::size_t>(Answers.ProblemAt))).size()));
    });
    QObject::connect(Buttons, &QDialogButtonBox::rejected, &Dialog, &QDialog::reject);
    return Dialog.exec() == QDialog::Accepted;
}
