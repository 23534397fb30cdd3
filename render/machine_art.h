// The vector drawings behind the machine's pictures: the four kinds of
// state, the arrow head of a line, the first-state arrow and the two
// animation markers. graphics/*.png hold them drawn at 100 % (make_pictures
// writes them from here); at any other zoom the drawing paints them from
// here at the zoomed size, so they stay sharp instead of being blown up.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <QBrush>
#include <QColor>
#include <QImage>
#include <QPen>
#include <QPointF>

class QPainter;

// One palette for the pictures: dark slate ink, green for selection, amber
// for warnings and orange for the animation markers; red and blue are left to
// the transitions and their labels.
namespace ArtColour {
inline const QColor Ink(0x2C, 0x3E, 0x50);
inline const QColor InkSoft(0x7F, 0x8C, 0x8D);
inline const QColor Paper(0xFF, 0xFF, 0xFF);
inline const QColor DiscFill(0xFA, 0xFB, 0xFD);
inline const QColor Select(0x1E, 0x8E, 0x3E);
inline const QColor SelectFill(0xEE, 0xF8, 0xF0);
inline const QColor Warn(0xD9, 0x8A, 0x00);
inline const QColor WarnFill(0xFF, 0xF5, 0xDC);
inline const QColor Fail(0xB0, 0x2A, 0x22);
inline const QColor Accent(0x25, 0x6F, 0xD6);
inline const QColor Marker(0xF3, 0x7A, 0x12);
inline const QColor LineRed(0xE0, 0x10, 0x10);
inline const QColor LineGreen(0x00, 0x80, 0x00);
}  // namespace ArtColour

// The strokes the pictures (and the generator's icons) are drawn with: round
// caps and joins, circles by centre and radius.
namespace ArtPaint {
QPen Pen(const QColor& Colour, double Width);
void Circle(QPainter& P, QPointF Centre, double Radius, const QPen& Stroke, const QBrush& Fill);
}  // namespace ArtPaint

struct TMachineArt {
    std::string Name;  // the item's name in the graphics configuration
    std::string File;  // its picture file in graphics/
    int Width, Height;        // one frame at 100 %
    int OriginX, OriginY;     // the pixel that sits on the drawn point
    int Frames;
    // Paints one frame in its own 100 % coordinates: (0, 0) is the frame's
    // top-left corner, (OriginX + 0.5, OriginY + 0.5) the drawn point.
    std::function<void(QPainter&, int Frame)> Paint;
};

// Every machine picture, in the order of the graphics configuration.
const std::vector<TMachineArt>& MachineArt();
const TMachineArt* FindMachineArt(std::string_view Name);

// Frame Frame of Art at Scale, turned by Angle degrees (a tenth of a degree
// is as fine as it gets), as a picture with the pixel (OriginX, OriginY) on
// the drawn point. Kept in a cache of bounded size: painting the vectors of
// every state of a big machine on every redraw costs far more than copying
// pictures. Main thread only, as all drawing.
struct TArtPicture {
    QImage Picture;
    int OriginX = 0, OriginY = 0;
};
const TArtPicture& ArtPicture(const TMachineArt& Art, int Frame, double Scale, double Angle);

// Paints frame Frame of Art at Scale, turned by Angle degrees (clockwise on
// screen) about its origin, with the origin on the surface pixel (X, Y).
// Antialiased; the painter's state is restored afterwards.
void PaintMachineArt(QPainter& Canvas, const TMachineArt& Art, int Frame, int X, int Y, double Angle, double Scale);
