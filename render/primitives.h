// The drawing primitives: turning pictures about their origin, placing a
// picture by its origin, drawing a library item and framed or plain text.
// Pictures are 32-bit ARGB; QPainter blends them by alpha.
#pragma once

#include <cstdint>
#include <string>

#include <QColor>
#include <QFont>
#include <QSize>

#include "render/picture.h"

class QPainter;
class QFontMetrics;
class TGraphicLibrary;

// A point on the surface: a model coordinate plus view offsets. A damaged
// file may put states at the ends of the 32-bit range, so the sum is taken
// in 64 bits and kept within 2^24 pixels: far beyond any surface, with room
// left for the pictures' origins and the painter's own arithmetic.
constexpr std::int64_t SurfaceLimit = std::int64_t{1} << 24;
inline int SurfacePosition(std::int64_t A, std::int64_t B = 0, std::int64_t C = 0)
{
    const std::int64_t Sum = A + B + C;
    return static_cast<int>(Sum < -SurfaceLimit ? -SurfaceLimit : Sum > SurfaceLimit ? SurfaceLimit : Sum);
}

// Turns Picture by Angle degrees (clockwise on screen) about its origin
// (OriginX, OriginY) into a new picture with a transparent margin of at least
// one pixel; NewOriginX/NewOriginY receive the origin in the new picture.
// Nearest-pixel sampling, no interpolation.
TPicture RotateBitmap(const QImage& Picture, int OriginX, int OriginY, double Angle, int& NewOriginX,
                      int& NewOriginY);

// Draws Picture with its top-left corner at (X - OriginX, Y - OriginY),
// blending by alpha. Nothing is drawn without a picture.
void DrawBitmap(QPainter& Canvas, const QImage* Picture, int X, int Y, int OriginX, int OriginY);

// Draws frame Frame of the item Name with the item's origin on (X, Y), turned
// by Angle. An unknown item or frame, or no library, draws nothing.
void DrawGraphicItem(QPainter& Canvas, const TGraphicLibrary* Library, const std::string& Name, int Frame, int X,
                     int Y, double Angle);

// Width and height of one line of text in the given metrics; (0, 0) for the
// empty text.
QSize TextExtent(const QFontMetrics& Metrics, const std::string& Text);

// Where a text label of TextWidth x TextHeight goes for DrawTextLabel.
struct TLabelBox {
    int Left, Top;
    int Right, Bottom;  // exclusive
    int TextX, TextY;   // top-left corner of the text
};
TLabelBox LabelBox(int TextWidth, int TextHeight, int PenWidth, int X, int Y);

// A framed text box centred on (X, Y), written in Font and FontColour on
// BrushColour. The box is the rectangle (Left, Top) - (Left + tw + 4 + 2h,
// Top + th + 4 + 2h), right and bottom edges exclusive, with h = PenWidth / 2;
// the frame of PenWidth pixels is centred on the rectangle's outermost pixel
// rows and columns, and the text starts at (Left + 2 + h, Top + 2 + h). The
// painter's settings are restored afterwards.
void DrawTextLabel(const std::string& Text, const QFont& Font, const QColor& FontColour, const QColor& BrushColour,
                   int PenWidth, const QColor& PenColour, int X, int Y, QPainter& Canvas);

enum TFontStyle : std::uint32_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

// One line of text on an opaque background: (text width + 3) x (text height
// + 3) pixels with the text at (1, 1), in the default font FontHeight pixels
// high with the TFontStyle bits of FontStyle.
TPicture CreateTextBitmap(const std::string& Text, std::uint8_t FontRed, std::uint8_t FontGreen,
                          std::uint8_t FontBlue, std::uint8_t BackRed, std::uint8_t BackGreen, std::uint8_t BackBlue,
                          int FontHeight, std::uint32_t FontStyle);
