/*
 * Builds a fixed-size dialog with placeholder texts, which SetTexts later replaces and measures
 * again through FitWidth. There is no layout: widgets sit at pixel positions, so each change of
 * text or font needs a new adjustSize before the labels' edges are read.
 */
#include "program/about.h"

#include <algorithm>

#include <QLabel>
#include <QPixmap>
#include <QPushButton>

namespace {

constexpr int ClientWidth = 417;
constexpr int ClientHeight = 112;
constexpr int Margin = 8;

QLabel* MakeLabel(QWidget* Parent, const QString& Text, int X, int Y) {
    auto* Label = new QLabel(Text, Parent);
    Label->move(X, Y);
    Label->adjustSize();
    return Label;
}

}  // namespace

TAboutForm::TAboutForm(const std::string& ApplicationPath, QWidget* Parent) : QDialog(Parent) {
    setWindowTitle("AboutForm");
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setFixedSize(ClientWidth, ClientHeight);
    Image1 = new QLabel(this);
    // The picture spans 130 pixels from -8 down to 122, so the 112-pixel box clips it at top and
    // bottom.
    Image1->setGeometry(0, -8, 136, 130);
    Image1->setPixmap(QPixmap(QString::fromUtf8(ApplicationPath + "graphics/about.png")));
    LblProgName = MakeLabel(this, "Vostrel", 144, 8);
    QFont Bold = LblProgName->font();
    Bold.setBold(true);
    LblProgName->setFont(Bold);
    // MakeLabel measured the text in the normal font; bold may need more room.
    LblProgName->adjustSize();
    LblCopyright = MakeLabel(this, QString::fromUtf8("© ZEM"), 144, 32);
    LblVersion = MakeLabel(this, "Version:", 144, 56);
    CloseButton = new QPushButton("Ok", this);
    CloseButton->setGeometry(336, 80, 75, 25);
    CloseButton->setDefault(true);
    CloseButton->setAutoDefault(true);
    connect(CloseButton, &QPushButton::clicked, this, [this] { CloseButtonClick(); });
}

void TAboutForm::SetTexts(const std::string& Caption, const std::string& AppName, const std::string& Copyright,
                          const std::string& Version) {
    setWindowTitle(QString::fromUtf8(Caption));
    LblProgName->setText(QString::fromUtf8(AppName));
    LblCopyright->setText(QString::fromUtf8(Copyright));
    LblVersion->setText(QString::fromUtf8(Version));
    for (QLabel* Label : {LblProgName, LblCopyright, LblVersion}) Label->adjustSize();
    FitWidth();
}

// The labels size themselves to their texts; a longer translated text widens
// the box instead of being cut off at its edge.
void TAboutForm::FitWidth() {
    int Right = 0;
    // right() is the last pixel inside the label, hence the 1 added below. A label at 144 that is
    // 300 wide ends at 443, giving a width of 443 + 1 + 8 = 452.
    for (QLabel* Label : {LblProgName, LblCopyright, LblVersion}) Right = std::max(Right, Label->geometry().right());
    const int Width = std::max(ClientWidth, Right + 1 + Margin);
    setFixedSize(Width, ClientHeight);
    // Keeps the button's distance from the right edge: at width 452 it moves from 336 to 371.
    CloseButton->move(Width - ClientWidth + 336, 80);
}

void TAboutForm::ShowModalOver(QWidget* Owner) {
    // Without an owner the placement is left to Qt and the window system.
    if (Owner) {
        QRect Placed(QPoint(), frameGeometry().size());
        Placed.moveCenter(Owner->frameGeometry().center());
        move(Placed.topLeft());
    }
    // Runs a nested event loop and returns only once the box is closed.
    exec();
}

void TAboutForm::CloseButtonClick() {
    close();
}
