// The splash screen shown while the program starts: a borderless picture that
// stays on top, see-through wherever the picture holds the key colour.
#pragma once

#include <string>

#include <QImage>
#include <QWidget>

class QLabel;

class TAppSplash final : public QWidget {
public:
    // Pixels of exactly this colour are not part of the window.
    static constexpr QRgb KeyColour = 0xFFFD21FF;  // RGB(253, 33, 255)

    // ApplicationPath: the program's directory with its final separator; the
    // picture is graphics/splash.png there. The window shows itself at once.
    explicit TAppSplash(const std::string& ApplicationPath, QWidget* Parent = nullptr);

    QLabel* Image1;
    QImage Picture;

    // The window's shape: every pixel of Picture but those of the key colour.
    static QRegion ShapeOf(const QImage& Picture);

private:
    void FormCreate();
};
