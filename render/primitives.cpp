/*
 * Draws pictures and text labels with QPainter. A library item that is turned goes through
 * RotateBitmap, which hands the new picture and its shifted origin to DrawBitmap; an unturned one
 * goes there directly. TextExtent measures text, and its size feeds both LabelBox for framed
 * labels and the picture size in CreateTextBitmap. Nothing is kept between calls.
 */
#include "render/primitives.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QString>

#include "model/rotation.h"
#include "render/graphic_library.h"

namespace {

// The same arithmetic as RotatePointBack, with sine and cosine computed once
// for the whole picture instead of once per pixel.
struct TBackRotation {
    double C;
    double S;
    explicit TBackRotation(double Angle) {
        const double T = Angle * std::numbers::pi / 180.0;
        C = std::cos(T);
        S = std::sin(T);
    }
    // Maps a target offset, y down, to the source offset it shows. At 90 degrees (0, -3) gives
    // (-3, 0): what lay left of the origin ends up above it.
    void Apply(int X, int Y, int& RX, int& RY) const {
        RX = static_cast<int>(std::nearbyint(X * C + Y * S));
        RY = static_cast<int>(std::nearbyint(-X * S + Y * C));
    }
};

}  // namespace

TPicture RotateBitmap(const QImage& Picture, int OriginX, int OriginY, double Angle, int& NewOriginX,
                      int& NewOriginY) {
    // The loop below reads raw scan lines as QRgb, so other formats are converted first.
    const QImage Source =
        Picture.format() == QImage::Format_ARGB32 ? Picture : Picture.convertToFormat(QImage::Format_ARGB32);
    const int W = Source.width();
    const int H = Source.height();

    // The corners in a frame whose y axis points up, centred on the origin.
    const int CornerX[4] = {-OriginX, W - OriginX, -OriginX, W - OriginX};
    // Flipping y reverses the sense of rotation, so the back rotation carries these source corners
    // forward to where they land.
    const int CornerY[4] = {OriginY, OriginY, OriginY - H, OriginY - H};
    int MinX = 0, MaxX = 0, MinY = 0, MaxY = 0;
    for (int k = 0; k < 4; ++k) {
        int RX = 0, RY = 0;
        RotatePointBack(CornerX[k], CornerY[k], RX, RY, Angle);
        if (k == 0 || RX < MinX) MinX = RX;
        if (k == 0 || RX > MaxX) MaxX = RX;
        if (k == 0 || RY < MinY) MinY = RY;
        if (k == 0 || RY > MaxY) MaxY = RY;
    }

    TPicture Result(MaxX - MinX + 2, MaxY - MinY + 2);
    // MinX lands in column 1 and MaxY, the top, in row 1. A 10 x 10 picture with origin (5, 5) at
    // angle 0 spans -5 to 5, giving 12 x 12 pixels and origin (6, 6).
    NewOriginX = 1 - MinX;
    NewOriginY = MaxY + 1;

    const TBackRotation Back(Angle);
    for (int i = 0; i < Result.height(); ++i) {
        auto* Target = reinterpret_cast<QRgb*>(Result.scanLine(i));
        for (int j = 0; j < Result.width(); ++j) {
            int SX = 0, SY = 0;
            Back.Apply(j - NewOriginX, i - NewOriginY, SX, SY);
            SX += OriginX;
            SY += OriginY;
            // Walking the target rather than the source leaves no holes; pixels that map outside
            // the source keep the new picture's initial value.
            if (SX >= 0 && SX < W && SY >= 0 && SY < H)
                Target[j] = reinterpret_cast<const QRgb*>(Source.constScanLine(SY))[SX];
        }
    }
    return Result;
}

void DrawBitmap(QPainter& Canvas, const QImage* Picture, int X, int Y, int OriginX, int OriginY) {
    if (!Picture || Picture->isNull()) return;
    Canvas.drawImage(QPoint(X - OriginX, Y - OriginY), *Picture);
}

void DrawGraphicItem(QPainter& Canvas, const TGraphicLibrary* Library, const std::string& Name, int Frame, int X,
                     int Y, double Angle) {
    const TGraphicItem* Item = Library ? Library->GetItem(Name) : nullptr;
    if (!Item) return;
    const TPicture* Picture = Item->GetFrame(static_cast<std::uint32_t>(Frame));
    if (!Picture) return;
    int OX = 0, OY = 0;
    Item->GetOrigin(OX, OY);
    // Only an exact zero skips the resampling; 360 is still rotated.
    if (Angle == 0.0) {
        DrawBitmap(Canvas, Picture, X, Y, OX, OY);
        return;
    }
    // OX and OY go in by value and are overwritten through the references, so the draw below uses
    // the rotated picture's origin.
    const TPicture Rotated = RotateBitmap(*Picture, OX, OY, Angle, OX, OY);
    DrawBitmap(Canvas, &Rotated, X, Y, OX, OY);
}

QSize TextExtent(const QFontMetrics& Metrics, const std::string& Text) {
    if (Text.empty()) return QSize(0, 0);
    return QSize(Metrics.horizontalAdvance(QString::fromUtf8(Text)), Metrics.height());
}

// For 20 x 10 text, pen 3 and centre (100, 50), H is 1, the box runs from (87, 42) to (113, 58)
// and the text starts at (90, 45). Empty text still yields a box of 4 + 2 * H pixels each way.
TLabelBox LabelBox(int TextWidth, int TextHeight, int PenWidth, int X, int Y) {
    const int H = PenWidth / 2;
    TLabelBox Box;
    Box.Left = static_cast<int>(std::nearbyint(X - 2 - H - TextWidth / 2.0));
    Box.Top = static_cast<int>(std::nearbyint(Y - 2 - H - TextHeight / 2.0));
    Box.Right = Box.Left + TextWidth + 4 + 2 * H;
    Box.Bottom = Box.Top + TextHeight + 4 + 2 * H;
    Box.TextX = Box.Left + 2 + H;
    Box.TextY = Box.Top + 2 + H;
    return Box;
}

void DrawTextLabel(const std::string& Text, const QFont& Font, const QColor& FontColour, const QColor& BrushColour,
                   int PenWidth, const QColor& PenColour, int X, int Y, QPainter& Canvas) {
    Canvas.save();
    Canvas.setFont(Font);
    const QFontMetrics Metrics = Canvas.fontMetrics();
    const QSize Extent = TextExtent(Metrics, Text);
    const TLabelBox Box = LabelBox(Extent.width(), Extent.height(), PenWidth, X, Y);
    const int Left = Box.Left, Top = Box.Top, Right = Box.Right, Bottom = Box.Bottom;

    Canvas.fillRect(QRect(QPoint(Left, Top), QPoint(Right - 1, Bottom - 1)), BrushColour);

    // The frame, centred on the outermost pixel rows and columns of the box
    // (a pen narrower than one pixel still draws one).
    const int P = std::max(PenWidth, 1);
    // QRect built from two points includes both. With P = 3 the left strip covers Left - 1 to Left
    // + 1 and the right one Right - 2 to Right.
    const QRect Outer(QPoint(Left - P / 2, Top - P / 2), QPoint(Right - 1 + P / 2, Bottom - 1 + P / 2));
    Canvas.fillRect(QRect(Outer.left(), Outer.top(), Outer.width(), P), PenColour);
    Canvas.fillRect(QRect(Outer.left(), Outer.bottom() - P + 1, Outer.width(), P), PenColour);
    Canvas.fillRect(QRect(Outer.left(), Outer.top(), P, Outer.height()), PenColour);
    Canvas.fillRect(QRect(Outer.right() - P + 1, Outer.top(), P, Outer.height()), PenColour);

    if (!Text.empty()) {
        Canvas.setPen(FontColour);
        // drawText takes the baseline, hence the added ascent.
        Canvas.drawText(QPoint(Box.TextX, Box.TextY + Metrics.ascent()), QString::fromUtf8(Text));
    }
    Canvas.restore();
}

TPicture CreateTextBitmap(const std::string& Text, std::uint8_t FontRed, std::uint8_t FontGreen,
                          std::uint8_t FontBlue, std::uint8_t BackRed, std::uint8_t BackGreen, std::uint8_t BackBlue,
                          int FontHeight, std::uint32_t FontStyle) {
    QFont Font = QGuiApplication::font();
    // Zero or less keeps the application font's own size.
    if (FontHeight > 0) Font.setPixelSize(FontHeight);
    // Each style is set either way, overriding the application font's; FontStyle 5 means bold and
    // underlined.
    Font.setBold(FontStyle & fsBold);
    Font.setItalic(FontStyle & fsItalic);
    Font.setUnderline(FontStyle & fsUnderline);
    Font.setStrikeOut(FontStyle & fsStrikeOut);
    Font.setStyleStrategy(QFont::PreferAntialias);

    // Measured on a picture, so the extent matches the resolution drawn at.
    TPicture Probe(1, 1);
    const QSize Extent = TextExtent(QFontMetrics(Font, &Probe), Text);
    // Empty text gives a plain 3 x 3 picture.
    TPicture Result(Extent.width() + 3, Extent.height() + 3);
    Result.fill(QColor(BackRed, BackGreen, BackBlue));
    if (!Text.empty()) {
        QPainter Canvas(&Result);
        Canvas.setFont(Font);
        Canvas.setPen(QColor(FontRed, FontGreen, FontBlue));
        Canvas.drawText(QPoint(1, 1 + Canvas.fontMetrics().ascent()), QString::fromUtf8(Text));
    }
    return Result;
}
