// The picture export's dialog (a list of formats, the background) and the
// picture on the system clipboard, for the Qt user interface.
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QMimeData>
#include <QRadioButton>

#include "app/qt_user_interface.h"
#include "app/qt_text.h"

namespace {


}  // namespace

// Edits the caller's choices modally: Dialog fills the widgets and is written back only after OK,
// so on Cancel it returns false and Dialog is unchanged. The widgets belong to Box, which is on
// the stack, so they go with it on return.
bool TQtUserInterface::RunExportDialog(TExportDialog& Dialog) {
    QDialog Box(Parent);
    Box.setWindowTitle(Q(Dialog.Title));
    auto* Layout = new QFormLayout(&Box);

    auto* Formats = new QComboBox(&Box);
    for (const std::string& Name : Dialog.FormatNames) Formats->addItem(Q(Name));
    // The row number is the enum value, here and when the answer is read back, so FormatNames must
    // be in the order of TExportFormat.
    Formats->setCurrentIndex(static_cast<int>(Dialog.Format));
    Layout->addRow(Q(Dialog.FormatLabel), Formats);

    // One parent for both radio buttons makes them exclude each other and lets a single setEnabled
    // grey both.
    auto* Backgrounds = new QWidget(&Box);
    auto* Row = new QHBoxLayout(Backgrounds);
    Row->setContentsMargins(0, 0, 0, 0);
    auto* White = new QRadioButton(Q(Dialog.WhiteText), Backgrounds);
    auto* Transparent = new QRadioButton(Q(Dialog.TransparentText), Backgrounds);
    Row->addWidget(White);
    Row->addWidget(Transparent);
    (Dialog.Transparent ? Transparent : White)->setChecked(true);
    Layout->addRow(Q(Dialog.BackgroundLabel), Backgrounds);
    // TikZ code has no background of its own.
    const auto ShowBackground = [Formats, Backgrounds] {
        Backgrounds->setEnabled(Formats->currentIndex() != static_cast<int>(TExportFormat::Tikz));
    };
    QObject::connect(Formats, &QComboBox::currentIndexChanged, &Box, ShowBackground);
    // The connection hears later changes only; this call sets the state for the format chosen at
    // the start.
    ShowBackground();

    auto* Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &Box);
    QObject::connect(Buttons, &QDialogButtonBox::accepted, &Box, &QDialog::accept);
    QObject::connect(Buttons, &QDialogButtonBox::rejected, &Box, &QDialog::reject);
    Layout->addRow(Buttons);

    if (Box.exec() != QDialog::Accepted) return false;
    Dialog.Format = static_cast<TExportFormat>(Formats->currentIndex());
    // A disabled radio button keeps its check, so the background choice is returned even when the
    // format is TikZ.
    Dialog.Transparent = Transparent->isChecked();
    return true;
}

// Puts the picture on the clipboard in up to two forms at once, so that the program pasting it can
// take the one it understands.
void TQtUserInterface::SetClipboardPicture(const std::string& Png, const std::string& Svg) {
    auto* Data = new QMimeData;
    // Bytes that cannot be decoded, or none at all, give a null image, and the bitmap form is then
    // left out.
    const QImage Image = QImage::fromData(reinterpret_cast<const uchar*>(Png.data()), static_cast<int>(Png.size()),
                                          "PNG");
    if (!Image.isNull()) Data->setImageData(Image);
    if (!Svg.empty()) Data->setData(QStringLiteral("image/svg+xml"), QByteArray(Svg.data(), static_cast<qsizetype>(Svg.size())));
    // The clipboard takes ownership of Data, so it is not deleted here.
    QApplication::clipboard()->setMimeData(Data);
}
