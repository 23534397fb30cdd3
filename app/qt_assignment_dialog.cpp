// "Save as assignment": the title, the statement on several lines, the
// state limit and the length, for the Qt user interface.
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>

#include "app/qt_user_interface.h"
#include "app/qt_text.h"

namespace {



}  // namespace

// Dialog carries values both ways: it fills the fields, and is written back only after OK, so
// cancelling leaves it unchanged. The fields are children of the local box and go with it.
bool TQtUserInterface::RunAssignmentDialog(TAssignmentDialog& Dialog) {
    QDialog Box(Parent);
    Box.setWindowTitle(Q(Dialog.Caption));
    auto* Layout = new QFormLayout(&Box);
    auto* Title = new QLineEdit(Q(Dialog.Title), &Box);
    Layout->addRow(Q(Dialog.TitleLabel), Title);
    auto* Statement = new QPlainTextEdit(Q(Dialog.Statement), &Box);
    // Tab moves on to the next field instead of being typed into the statement.
    Statement->setTabChangesFocus(true);
    Layout->addRow(Q(Dialog.StatementLabel), Statement);
    auto* MaxStates = new QSpinBox(&Box);
    // The range must come before the value: a spin box starts with 0 to 99, so a limit of 500
    // would be cut to 99.
    MaxStates->setRange(0, 1000000);
    MaxStates->setValue(Dialog.MaxStates);
    Layout->addRow(Q(Dialog.MaxStatesLabel), MaxStates);
    auto* Length = new QSpinBox(&Box);
    // A length outside the range is clamped, so 50 shows as 30 and OK stores 30.
    Length->setRange(1, 30);
    Length->setValue(Dialog.Length);
    Layout->addRow(Q(Dialog.LengthLabel), Length);
    auto* Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &Box);
    QObject::connect(Buttons, &QDialogButtonBox::accepted, &Box, &QDialog::accept);
    QObject::connect(Buttons, &QDialogButtonBox::rejected, &Box, &QDialog::reject);
    Layout->addRow(Buttons);
    if (Box.exec() != QDialog::Accepted) return false;
    // The title becomes one line with single spaces: "  Add   one " is stored as "Add one". The
    // statement keeps its line breaks.
    Dialog.Title = ToBytes(Title->text().simplified());
    Dialog.Statement = ToBytes(Statement->toPlainText());
    Dialog.MaxStates = MaxStates->value();
    Dialog.Length = Length->value();
    return true;
}
