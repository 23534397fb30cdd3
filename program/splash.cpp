#include "program/splash.h"

#include <QBitmap>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QScreen>

namespace {

constexpr int SplashWidth = 400;
constexpr int SplashHeight = 272;

}  // namespace

TAppSplash::TAppSplash(const std::string& ApplicationPath, QWidget* Parent)
    : QWidget(Parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setFixedSize(SplashWidth, SplashHeight);
    Picture.load(QString::fromUtf8(ApplicationPath + "graphics/splash.png"));
    Image1 = new QLabel(this);
    Image1->setGeometry(0, 0, SplashWidth, SplashHeight);
    if (!Picture.isNull()) Image1->setPixmap(QPixmap::fromImage(Picture));
    if (const QScreen* Screen = QGuiApplication::primaryScreen()) {
        QRect Placed(QPoint(), size());
        Placed.moveCenter(Screen->availableGeometry().center());
        move(Placed.topLeft());
    }
    FormCreate();
}

void TAppSplash::FormCreate() {
    // Without its picture there is nothing worth showing.
    if (Picture.isNull()) return;
    setMask(ShapeOf(Picture));
    show();
    raise();
    repaint();
    QCoreApplication::processEvents();
}

QRegion TAppSplash::ShapeOf(const QImage& Picture) {
    const QImage Opaque = Picture.convertToFormat(QImage::Format_RGB32);
    // Qt's colour mask marks the key colour's pixels; made into a region, the
    // marked pixels are the ones left out.
    return QRegion(QBitmap::fromImage(Opaque.createMaskFromColor(KeyColour, Qt::MaskInColor)));
}
