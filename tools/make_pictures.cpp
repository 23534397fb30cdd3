// Draws the program's pictures (state symbols, arrow heads, animation markers
// and the menu and tool bar icons) and writes them, with the graphics
// configuration that names them, into a folder:
//
//   make_pictures <graphics folder> [contact sheet.png]
//
// Run by hand after changing a picture; the results are kept in graphics/.
// The contact sheet shows every frame enlarged and a small machine drawn with
// the program's own drawing routines, for looking the set over.
#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRegularExpression>
#include <QConicalGradient>

#include "render/graphic_library.h"
#include "render/machine_art.h"
#include "render/primitives.h"

namespace {

using namespace ArtColour;

using TDrawFrame = std::function<void(QPainter&)>;

// A new QImage holds uninitialised pixels, so the transparent fill is needed before the frames are
// drawn over it.
QImage NewImage(int Width, int Height) {
    QImage Image(Width, Height, QImage::Format_ARGB32_Premultiplied);
    Image.fill(Qt::transparent);
    return Image;
}

// Frames drawn side by side into one strip.
QImage Strip(int Width, int Height, const std::vector<TDrawFrame>& Frames) {
    // Width is that of one frame, so frame i starts at i * Width; ContactSheet cuts the strip
    // apart by the same rule.
    QImage Image = NewImage(Width * static_cast<int>(Frames.size()), Height);
    QPainter Painter(&Image);
    Painter.setRenderHint(QPainter::Antialiasing);
    for (std::size_t i = 0; i < Frames.size(); ++i) {
        // Each frame starts from the same painter state. Without the restore the translations
        // would add up (the third 16 pixel frame would start at 16 + 32 = 48 instead of 32), and
        // pens, brushes and clips would leak into the next frame.
        Painter.save();
        Painter.translate(static_cast<double>(i) * Width, 0);
        // Set after the translation because the clip is in the frame's own coordinates; it stops a
        // stroke from spilling into the neighbouring frame.
        Painter.setClipRect(0, 0, Width, Height);
        Frames[i](Painter);
        Painter.restore();
    }
    return Image;
}

using ArtPaint::Circle;
using ArtPaint::Pen;

// Chooses the ring colour and the inner mark in IconState.
enum class TStateMark { None, Accept, AcceptAndEnd, FailAndEnd };

// The machine's pictures, drawn by the program's own art at 100 %.
QImage ArtStrip(const TMachineArt& Art) {
    std::vector<TDrawFrame> Frames;
    // k is captured by value because it changes with each turn of the loop; Art may be held by
    // reference because Strip calls the functions before this one returns.
    for (int k = 0; k < Art.Frames; ++k) Frames.push_back([&Art, k](QPainter& P) { Art.Paint(P, k); });
    return Strip(Art.Width, Art.Height, Frames);
}

// ---- Icons ----------------------------------------------------------------

// Icons are 16 x 16 and drawn on half-pixel coordinates so that one-pixel
// strokes stay crisp.
QPen IconPen(const QColor& Colour, double Width = 1.0) { return Pen(Colour, Width); }

void IconSheet(QPainter& P, const QColor& Fill = Paper) {
    QPainterPath Page;
    Page.moveTo(3.5, 1.5);
    Page.lineTo(9.5, 1.5);
    Page.lineTo(12.5, 4.5);
    Page.lineTo(12.5, 14.5);
    Page.lineTo(3.5, 14.5);
    Page.closeSubpath();
    P.setPen(IconPen(Ink));
    P.setBrush(Fill);
    P.drawPath(Page);
    // A polyline is not filled, so this only adds the two inner edges of the folded corner over
    // the page.
    P.drawPolyline(QPolygonF({QPointF(9.5, 1.5), QPointF(9.5, 4.5), QPointF(12.5, 4.5)}));
}

// Goes over an icon already drawn, in the lower right corner. The Paper rim sets it off from what
// lies beneath and just fits the frame: 11.5 + 4.0 + half the pen gives 16.
void IconPlusBadge(QPainter& P, const QColor& Colour) {
    Circle(P, QPointF(11.5, 11.5), 4.0, IconPen(Paper, 1.0), Colour);
    P.setPen(IconPen(Paper, 1.5));
    P.drawLine(QPointF(11.5, 9.3), QPointF(11.5, 13.7));
    P.drawLine(QPointF(9.3, 11.5), QPointF(13.7, 11.5));
}

void IconCrossBadge(QPainter& P) {
    // The wide Paper cross goes first and the narrower Fail one over it, which leaves a light
    // border of (4 - 2) / 2 = 1 pixel along each side of the strokes.
    for (const auto& [Colour, Width] : {std::pair{Paper, 4.0}, std::pair{Fail, 2.0}}) {
        P.setPen(IconPen(Colour, Width));
        P.drawLine(QPointF(9.0, 9.0), QPointF(14.0, 14.0));
        P.drawLine(QPointF(9.0, 14.0), QPointF(14.0, 9.0));
    }
}

void IconFloppy(QPainter& P) {
    QPainterPath Body;
    Body.moveTo(2.5, 2.5);
    Body.lineTo(11.5, 2.5);
    Body.lineTo(13.5, 4.5);
    Body.lineTo(13.5, 13.5);
    Body.lineTo(2.5, 13.5);
    Body.closeSubpath();
    P.setPen(IconPen(Ink));
    P.setBrush(Accent);
    P.drawPath(Body);
    P.setBrush(Paper);
    P.drawRect(QRectF(4.5, 2.5, 6.0, 4.0));
    // No outline here: a one-pixel pen would nearly double the width of the 1.2 wide slot.
    P.setPen(Qt::NoPen);
    P.setBrush(Ink);
    P.drawRect(QRectF(8.5, 3.3, 1.2, 2.4));
    P.setPen(IconPen(Ink));
    P.setBrush(QColor(0xE8, 0xEE, 0xF6));
    P.drawRect(QRectF(4.5, 8.5, 7.0, 5.0));
}

void IconPencil(QPainter& P, QPointF From, QPointF To) {
    // A pencil from its end From to its tip To.
    QLineF Axis(From, To);
    // Unit vector along the pencil, so From and To must differ or this divides by zero. From
    // (14.5, 1.5) to (6.5, 13.5) the length is about 14.42 and Along about (-0.55, 0.83); Side is
    // the same vector turned by a right angle.
    QPointF Along = (To - From) / Axis.length();
    QPointF Side(-Along.y(), Along.x());
    const double Half = 1.7;
    // The last 3.2 units before To are the sharpened end; the coloured body stops here.
    QPointF Wood = To - Along * 3.2;
    QPolygonF Body({From + Side * Half, Wood + Side * Half, Wood - Side * Half, From - Side * Half});
    P.setPen(IconPen(Ink, 0.9));
    P.setBrush(QColor(0xF5, 0xB0, 0x2E));
    P.drawPolygon(Body);
    P.setBrush(QColor(0xF3, 0xD9, 0xB1));
    P.drawPolygon(QPolygonF({Wood + Side * Half, To, Wood - Side * Half}));
    P.setBrush(Fail);
    // The end piece is painted over the first 2 units of the body, so it has to come after it.
    P.drawPolygon(QPolygonF({From + Side * Half, From + Along * 2.0 + Side * Half, From + Along * 2.0 - Side * Half,
                             From - Side * Half}));
}

// The back with its tab goes first and the slanted front covers its lower part. Both share the
// bottom corners (1.5, 13.5) and (13.5, 13.5), and the pen set for the back also outlines the
// front.
void IconFolder(QPainter& P) {
    QPainterPath Back;
    Back.moveTo(1.5, 3.5);
    Back.lineTo(6.0, 3.5);
    Back.lineTo(7.5, 5.0);
    Back.lineTo(13.5, 5.0);
    Back.lineTo(13.5, 13.5);
    Back.lineTo(1.5, 13.5);
    Back.closeSubpath();
    P.setPen(IconPen(Ink));
    P.setBrush(QColor(0xE0, 0xA8, 0x30));
    P.drawPath(Back);
    QPainterPath Front;
    Front.moveTo(1.5, 13.5);
    Front.lineTo(3.8, 7.5);
    Front.lineTo(15.0, 7.5);
    Front.lineTo(13.5, 13.5);
    Front.closeSubpath();
    P.setBrush(QColor(0xF7, 0xC9, 0x5C));
    P.drawPath(Front);
}

void IconRotateArrow(QPainter& P, const QColor& Colour) {
    P.setPen(IconPen(Colour, 1.6));
    P.setBrush(Qt::NoBrush);
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock. This
    // one starts at 100 degrees, just left of the top, and runs through the left and the bottom to
    // 360, leaving the upper right quarter open.
    P.drawArc(QRectF(3.0, 3.0, 10.0, 10.0), 100 * 16, 260 * 16);
    // Arrow head at the start of the arc (top), pointing clockwise.
    QPainterPath Head;
    Head.moveTo(9.6, 0.8);
    Head.lineTo(9.6, 6.6);
    Head.lineTo(5.2, 3.3);
    Head.closeSubpath();
    P.setPen(Qt::NoPen);
    P.setBrush(Colour);
    P.drawPath(Head);
}

void IconTrash(QPainter& P) {
    P.setPen(IconPen(Ink));
    P.setBrush(QColor(0xEC, 0xEF, 0xF1));
    QPainterPath Can;
    Can.moveTo(3.5, 4.5);
    Can.lineTo(12.5, 4.5);
    Can.lineTo(11.5, 14.5);
    Can.lineTo(4.5, 14.5);
    Can.closeSubpath();
    P.drawPath(Can);
    P.setPen(IconPen(Fail, 1.0));
    P.drawLine(QPointF(6.5, 6.5), QPointF(6.5, 12.5));
    P.drawLine(QPointF(9.5, 6.5), QPointF(9.5, 12.5));
    P.setPen(IconPen(Ink, 1.4));
    P.drawLine(QPointF(2.0, 3.0), QPointF(14.0, 3.0));
    P.setPen(IconPen(Ink, 1.0));
    P.drawLine(QPointF(6.5, 1.5), QPointF(9.5, 1.5));
}

// A small state symbol for the menus, with the mark of its kind.
void IconState(QPainter& P, TStateMark Mark) {
    const QPointF C(8.0, 8.0);
    const QColor Ring = Mark == TStateMark::FailAndEnd ? Fail : Ink;
    // The disc is filled, so it must be drawn before the mark or it would hide it.
    Circle(P, C, 6.3, IconPen(Ring, 1.4), DiscFill);
    switch (Mark) {
    case TStateMark::None:
        break;
    case TStateMark::Accept:
        // No brush, so that the disc's own colour stays visible inside the second ring; the next
        // case fills its circle instead.
        Circle(P, C, 3.8, IconPen(Ring, 1.1), Qt::NoBrush);
        break;
    case TStateMark::AcceptAndEnd:
        Circle(P, C, 3.4, Qt::NoPen, Ring);
        break;
    case TStateMark::FailAndEnd:
        P.setPen(IconPen(Fail, 1.5));
        P.drawLine(QPointF(5.6, 5.6), QPointF(10.4, 10.4));
        P.drawLine(QPointF(5.6, 10.4), QPointF(10.4, 5.6));
        break;
    }
}

void IconPointer(QPainter& P) {
    QPainterPath Arrow;
    Arrow.moveTo(4.0, 1.5);
    Arrow.lineTo(4.0, 13.0);
    Arrow.lineTo(6.8, 10.4);
    Arrow.lineTo(8.9, 14.6);
    Arrow.lineTo(10.7, 13.7);
    Arrow.lineTo(8.7, 9.6);
    Arrow.lineTo(12.3, 9.6);
    Arrow.closeSubpath();
    P.setPen(IconPen(Ink, 1.0));
    P.setBrush(Paper);
    P.drawPath(Arrow);
}

void IconNewState(QPainter& P) {
    // Centred at 7 instead of 8 to leave the lower right corner to the badge.
    Circle(P, QPointF(7.0, 7.0), 5.5, IconPen(Ink, 1.4), DiscFill);
    IconPlusBadge(P, Select);
}

void IconNewTransition(QPainter& P) {
    Circle(P, QPointF(4.0, 12.0), 2.8, IconPen(Ink, 1.2), DiscFill);
    Circle(P, QPointF(12.0, 4.0), 2.8, IconPen(Ink, 1.2), DiscFill);
    P.setPen(IconPen(LineRed, 1.3));
    // Starts on the ring of the lower circle: (6, 10) is 2.83 from its centre (4, 12), with a
    // radius of 2.8. It ends inside the arrow head, so no gap shows between them.
    P.drawLine(QPointF(6.0, 10.0), QPointF(9.4, 6.6));
    QPainterPath Head;
    Head.moveTo(10.2, 5.8);
    Head.lineTo(9.9, 9.3);
    Head.lineTo(6.7, 6.1);
    Head.closeSubpath();
    P.setPen(Qt::NoPen);
    P.setBrush(LineRed);
    P.drawPath(Head);
}

void IconSnapToGrid(QPainter& P) {
    P.setPen(IconPen(QColor(0xB0, 0xB8, 0xC0), 1.0));
    for (double v : {2.5, 7.5, 12.5}) {
        P.drawLine(QPointF(v, 0.5), QPointF(v, 15.5));
        P.drawLine(QPointF(0.5, v), QPointF(15.5, v));
    }
    // Sits on the middle crossing of the grid lines and covers it.
    Circle(P, QPointF(7.5, 7.5), 3.2, IconPen(Ink, 1.2), Accent);
}

void IconTestSentence(QPainter& P) {
    // A strip of symbol cells with a tick over it.
    P.setPen(IconPen(Ink, 1.0));
    P.setBrush(Paper);
    P.drawRect(QRectF(1.5, 9.5, 13.0, 5.0));
    // The dividers cut the 13 wide strip into three equal cells of 4.33: 1.5 + 4.33 = 5.83 and
    // 5.83 + 4.33 is about 10.17.
    P.drawLine(QPointF(5.83, 9.5), QPointF(5.83, 14.5));
    P.drawLine(QPointF(10.17, 9.5), QPointF(10.17, 14.5));
    P.setPen(IconPen(Select, 2.0));
    P.setBrush(Qt::NoBrush);
    P.drawPolyline(QPolygonF({QPointF(4.0, 4.5), QPointF(7.0, 7.2), QPointF(12.5, 1.5)}));
}

void IconAnimatedTest(QPainter& P) {
    P.setPen(IconPen(Ink, 1.0));
    P.setBrush(Paper);
    P.drawRect(QRectF(1.5, 9.5, 13.0, 5.0));
    P.drawLine(QPointF(5.83, 9.5), QPointF(5.83, 14.5));
    P.drawLine(QPointF(10.17, 9.5), QPointF(10.17, 14.5));
    // The marker lies in the middle of the first cell: (1.5 + 5.83) / 2 is about 3.7.
    Circle(P, QPointF(3.7, 12.0), 1.4, Qt::NoPen, Marker);
    Circle(P, QPointF(8.0, 4.3), 4.2, Qt::NoPen, Select);
    QPainterPath Play;
    Play.moveTo(6.6, 2.0);
    Play.lineTo(10.5, 4.3);
    Play.lineTo(6.6, 6.6);
    Play.closeSubpath();
    P.setBrush(Paper);
    P.drawPath(Play);
}

void IconExit(QPainter& P) {
    P.setPen(IconPen(Ink, 1.0));
    P.setBrush(QColor(0xEC, 0xEF, 0xF1));
    P.drawRect(QRectF(2.5, 1.5, 7.0, 13.0));
    P.setBrush(QColor(0x8D, 0x6E, 0x63));
    // The leaf shares the left edge of the frame, while its free edge sits lower at both the top
    // and the bottom, which makes the door look ajar.
    QPolygonF Door({QPointF(2.5, 1.5), QPointF(7.0, 3.0), QPointF(7.0, 15.5), QPointF(2.5, 14.5)});
    P.drawPolygon(Door);
    P.setPen(IconPen(Fail, 1.6));
    P.drawLine(QPointF(9.0, 8.0), QPointF(14.5, 8.0));
    P.drawPolyline(QPolygonF({QPointF(12.3, 5.6), QPointF(14.7, 8.0), QPointF(12.3, 10.4)}));
}

void IconGlobe(QPainter& P) {
    const QPointF C(8.0, 8.0);
    Circle(P, C, 6.5, IconPen(QColor(0x1C, 0x5A, 0xA8), 1.2), QColor(0xD6, 0xE8, 0xFA));
    P.setPen(IconPen(QColor(0x1C, 0x5A, 0xA8), 0.9));
    P.setBrush(Qt::NoBrush);
    P.drawEllipse(C, 2.8, 6.5);
    P.drawLine(QPointF(1.5, 8.0), QPointF(14.5, 8.0));
    P.drawLine(QPointF(8.0, 1.5), QPointF(8.0, 14.5));
    // Only the lower part of this ellipse and the upper part of the next are drawn. They bend
    // towards the equator, reaching y = 6.5 and y = 9.5, at equal distances from 8, and their ends
    // lie about on the globe's outline.
    P.drawArc(QRectF(2.6, -1.0, 10.8, 7.5), 200 * 16, 140 * 16);
    P.drawArc(QRectF(2.6, 9.5, 10.8, 7.5), 20 * 16, 140 * 16);
}

// Called last by the flags, since its translucent line runs over the edge of their colours. The
// brush has to be off or the rectangle would cover the flag.
void FlagFrame(QPainter& P) {
    P.setPen(IconPen(QColor(0x60, 0x60, 0x60, 160), 1.0));
    P.setBrush(Qt::NoBrush);
    P.drawRect(QRectF(0.5, 2.5, 15.0, 11.0));
}

void IconFlagSlovak(QPainter& P) {
    P.setPen(Qt::NoPen);
    // Three stripes of 11 / 3 = 3.67 fill the height from 2.5 to 13.5, the same area that
    // FlagFrame outlines.
    P.fillRect(QRectF(0.5, 2.5, 15.0, 3.67), Paper);
    P.fillRect(QRectF(0.5, 6.17, 15.0, 3.67), QColor(0x0B, 0x4E, 0xA2));
    P.fillRect(QRectF(0.5, 9.83, 15.0, 3.67), QColor(0xEE, 0x1C, 0x25));
    // The shield: red with a white double cross over blue hills, simplified.
    QPainterPath Shield;
    Shield.moveTo(3.2, 4.0);
    Shield.lineTo(8.2, 4.0);
    Shield.lineTo(8.2, 8.8);
    Shield.cubicTo(8.2, 10.8, 5.7, 11.8, 5.7, 11.8);
    Shield.cubicTo(5.7, 11.8, 3.2, 10.8, 3.2, 8.8);
    Shield.closeSubpath();
    P.setPen(IconPen(Paper, 0.8));
    P.setBrush(QColor(0xEE, 0x1C, 0x25));
    P.drawPath(Shield);
    P.setPen(IconPen(Paper, 0.9));
    P.drawLine(QPointF(5.7, 5.0), QPointF(5.7, 9.6));
    P.drawLine(QPointF(4.6, 6.1), QPointF(6.8, 6.1));
    P.drawLine(QPointF(4.2, 7.5), QPointF(7.2, 7.5));
    P.setPen(Qt::NoPen);
    P.setBrush(QColor(0x0B, 0x4E, 0xA2));
    // Drawn after the cross: the top of the hills, 10.6 - 1.0 = 9.6, meets the foot of its
    // upright.
    P.drawEllipse(QPointF(5.7, 10.6), 1.9, 1.0);
    FlagFrame(P);
}

void IconFlagEnglish(QPainter& P) {
    const QRectF Field(0.5, 2.5, 15.0, 11.0);
    P.fillRect(Field, QColor(0x01, 0x21, 0x69));
    P.save();
    // The wide diagonals run from corner to corner and their ends would stick out of the flag
    // without this clip.
    P.setClipRect(Field);
    P.setPen(QPen(Paper, 3.0));
    P.drawLine(Field.topLeft(), Field.bottomRight());
    P.drawLine(Field.bottomLeft(), Field.topRight());
    // Both white diagonals are finished before the first red one, otherwise the second white would
    // cut through the red at the centre. The upright cross then covers the middle in the same
    // order, white before red.
    P.setPen(QPen(QColor(0xC8, 0x10, 0x2E), 1.0));
    P.drawLine(Field.topLeft(), Field.bottomRight());
    P.drawLine(Field.bottomLeft(), Field.topRight());
    P.fillRect(QRectF(6.0, 2.5, 4.0, 11.0), Paper);
    P.fillRect(QRectF(0.5, 6.0, 15.0, 4.0), Paper);
    P.fillRect(QRectF(7.0, 2.5, 2.0, 11.0), QColor(0xC8, 0x10, 0x2E));
    P.fillRect(QRectF(0.5, 7.0, 15.0, 2.0), QColor(0xC8, 0x10, 0x2E));
    // Brings back the clip of the whole frame; with the flag's own clip the outer half of the
    // frame line would be cut off.
    P.restore();
    FlagFrame(P);
}

// An arrow coming in from the left onto a state, like the first-state mark.
void IconMakeFirst(QPainter& P) {
    Circle(P, QPointF(11.0, 8.0), 4.3, IconPen(Ink, 1.3), DiscFill);
    P.setPen(IconPen(Ink, 1.5));
    P.drawLine(QPointF(0.8, 8.0), QPointF(3.5, 8.0));
    QPainterPath Head;
    // The tip touches the ring of the state, whose left edge is at 11.0 - 4.3 = 6.7. The shaft
    // ends at 3.5, already inside the head that begins at 2.6.
    Head.moveTo(6.6, 8.0);
    Head.lineTo(2.6, 4.9);
    Head.lineTo(2.6, 11.1);
    Head.closeSubpath();
    P.setPen(Qt::NoPen);
    P.setBrush(Ink);
    P.drawPath(Head);
}

void IconEditSymbols(QPainter& P) {
    P.setPen(IconPen(Accent, 1.0));
    P.setBrush(Paper);
    P.drawRect(QRectF(0.5, 5.5, 10.0, 6.0));
    P.setPen(IconPen(Accent, 1.2));
    P.drawLine(QPointF(2.7, 8.5), QPointF(4.7, 8.5));
    P.drawLine(QPointF(6.2, 8.5), QPointF(8.2, 8.5));
    // Last, so that the pencil lies over the box; its tip ends below the lower edge of the box at
    // 11.5.
    IconPencil(P, QPointF(14.5, 1.5), QPointF(6.5, 13.5));
}

void IconDelete(QPainter& P) { IconTrash(P); }

void IconSetRadius(QPainter& P) {
    const QPointF C(7.5, 8.5);
    P.setPen(IconPen(LineRed, 1.3));
    P.setBrush(Qt::NoBrush);
    P.drawEllipse(C, 6.0, 6.0);
    P.setPen(IconPen(Ink, 1.1));
    P.drawLine(C, C + QPointF(4.2, -4.2));
    Circle(P, C, 1.3, Qt::NoPen, Ink);
    // 4.24 is 6 / sqrt(2), which puts the knob on the circle of radius 6 at 45 degrees, at the end
    // of the radius line.
    Circle(P, C + QPointF(4.24, -4.24), 1.5, Qt::NoPen, Accent);
}

// The tag shared by the shown and the hidden label icons, which differ in its colours; two short
// strokes stand in for the text.
void LabelTag(QPainter& P, const QColor& Frame, const QColor& Text) {
    P.setPen(IconPen(Frame, 1.0));
    P.setBrush(Paper);
    P.drawRect(QRectF(1.5, 4.5, 13.0, 7.0));
    P.setPen(IconPen(Text, 1.4));
    P.drawLine(QPointF(4.0, 8.0), QPointF(6.5, 8.0));
    P.drawLine(QPointF(8.5, 8.0), QPointF(11.5, 8.5 - 0.5));
}

void IconLabelShown(QPainter& P) { LabelTag(P, LineRed, Accent); }

void IconLabelHidden(QPainter& P) {
    P.setOpacity(0.45);
    LabelTag(P, InkSoft, InkSoft);
    // Back to full opacity before the slash, which would otherwise be as faint as the tag under
    // it.
    P.setOpacity(1.0);
    P.setPen(IconPen(Ink, 1.4));
    P.drawLine(QPointF(2.0, 14.0), QPointF(14.0, 2.0));
}

// ---- Output ---------------------------------------------------------------

struct TItem {
    std::string Name;
    std::string File;
    // The whole strip, with all frames side by side.
    QImage Picture;
    // Size and origin of a single frame. The number of frames is not stored: it is Picture.width()
    // / Width, so Width must not be zero.
    int Width, Height, OriginX, OriginY;
};

// Returns the machine's pictures first and the icon strips after them; the configuration and the
// contact sheets keep this order.
std::vector<TItem> MakeItems() {
    auto Icons = [](std::vector<TDrawFrame> Frames) { return Strip(16, 16, Frames); };
    std::vector<TItem> Items;
    for (const TMachineArt& Art : MachineArt())
        Items.push_back({Art.Name, Art.File, ArtStrip(Art), Art.Width, Art.Height, Art.OriginX, Art.OriginY});
    // The place of a function in its list is the index of its frame, so inserting or moving one
    // changes which icon the later indexes show. New icons are best added at the end of a strip.
    std::vector<TItem> IconItems = {
        {"Toolbar_icons", "toolbar_icons.png",
         Icons({IconPointer, IconNewState, IconNewTransition, IconSnapToGrid, IconTestSentence, IconAnimatedTest}),
         16, 16, 0, 0},
        {"Mainmenu_icons", "mainmenu_icons.png",
         Icons({[](QPainter& P) {
                    IconSheet(P);
                    IconPlusBadge(P, Select);
                },
                [](QPainter& P) {
                    IconSheet(P);
                    IconCrossBadge(P);
                },
                IconFloppy,
                [](QPainter& P) {
                    // The pencil comes second so that it lies over the disk; the sheet and its
                    // badges above follow the same order.
                    IconFloppy(P);
                    IconPencil(P, QPointF(15.0, 6.0), QPointF(8.5, 15.0));
                },
                IconFolder, IconExit, IconGlobe, IconFlagSlovak, IconFlagEnglish}),
         16, 16, 0, 0},
        {"Statemenu_icons", "statemenu_icons.png",
         Icons({[](QPainter& P) { IconState(P, TStateMark::None); },
                [](QPainter& P) { IconState(P, TStateMark::Accept); },
                [](QPainter& P) { IconState(P, TStateMark::AcceptAndEnd); },
                [](QPainter& P) { IconState(P, TStateMark::FailAndEnd); }, IconMakeFirst,
                [](QPainter& P) { IconRotateArrow(P, Ink); }, IconDelete}),
         16, 16, 0, 0},
        {"Eventmenu_icons", "eventmenu_icons.png",
         Icons({IconEditSymbols, [](QPainter& P) { IconRotateArrow(P, LineRed); }, IconDelete, IconSetRadius,
                IconLabelShown, IconLabelHidden}),
         16, 16, 0, 0},
    };
    Items.insert(Items.end(), IconItems.begin(), IconItems.end());
    return Items;
}

std::string Config(const std::vector<TItem>& Items) {
    // The path is this fixed word, whatever folder was named on the command line.
    std::string Text = "path: graphics\nitems:\n";
    for (const auto& Item : Items) {
        // Width and height are those of one frame, not of the strip in the file, and no frame
        // count is written.
        Text += " item:\n  name: " + Item.Name + "\n  type: png\n  filename: " + Item.File +
                "\n  width: " + std::to_string(Item.Width) + "\n  height: " + std::to_string(Item.Height) +
                "\n  originx: " + std::to_string(Item.OriginX) + "\n  originy: " + std::to_string(Item.OriginY) + "\n";
    }
    return Text;
}

void DrawGrid(QPainter& P, int Width, int Height) {
    // Also initialises the image: Scene and ContactSheet do not clear theirs and rely on this fill
    // covering every pixel.
    P.fillRect(0, 0, Width, Height, Qt::white);
    P.setPen(QColor(0xE4, 0xE4, 0xE4));
    for (int x = 0; x < Width; x += 20) P.drawLine(x, 0, x, Height);
    for (int y = 0; y < Height; y += 20) P.drawLine(0, y, Width, y);
}

// A small machine drawn with the program's drawing routines.
QImage Scene(const TGraphicLibrary& Library) {
    // The order of drawing matters below: the lines run between the centres of the states, and the
    // state pictures drawn after them cover their ends. The library must already be loaded, since
    // the pictures are fetched from it by name.
    QImage Image(460, 220, QImage::Format_ARGB32_Premultiplied);
    QPainter P(&Image);
    DrawGrid(P, Image.width(), Image.height());
    const QPoint A(60, 120), B(220, 60), C(220, 180), D(380, 120);
    DrawGraphicItem(P, &Library, "Starting_state", 0, A.x(), A.y(), 0.0);
    auto Line = [&](QPoint From, QPoint To, bool Selected) {
        P.setPen(QPen(Selected ? LineGreen : QColor(255, 0, 0), Selected ? 3 : 1));
        P.drawLine(From, To);
        // Degrees clockwise from straight up; dy is negated because y grows downwards on the
        // surface. From A (60, 120) to B (220, 60) this is atan2(160, 60), about 69.4.
        const double Bearing =
            std::atan2(To.x() - From.x(), -(To.y() - From.y())) * 180.0 / std::numbers::pi;
        TArrowPicture Arrow = Library.MakeArrow(Selected, Bearing);
        // Three heads at the quarter points; from A to B the first one lands at (100, 105).
        for (double t : {0.25, 0.5, 0.75}) {
            const QPoint At(static_cast<int>(From.x() + (To.x() - From.x()) * t),
                            static_cast<int>(From.y() + (To.y() - From.y()) * t));
            DrawBitmap(P, Arrow.Bitmap.get(), At.x(), At.y(), Arrow.OriginX, Arrow.OriginY);
        }
        QFont Font("Courier New");
        Font.setPixelSize(16);
        // The label sits a third of the way along, between the first two heads: (113, 100) on the
        // line from A to B.
        const QPoint Mid = (From * 2 + To) / 3;
        DrawTextLabel("ab", Font, Selected ? QColor(255, 0, 0) : QColor(0, 0, 255), Qt::white, Selected ? 3 : 1,
                      Selected ? LineGreen : QColor(255, 0, 0), Mid.x(), Mid.y(), P);
    };
    Line(A, B, false);
    // One selected line, to show the thicker stroke and the other colours next to the plain ones.
    Line(A, C, true);
    Line(B, D, false);
    Line(C, D, false);
    P.setPen(QPen(QColor(255, 0, 0), 1));
    P.setBrush(Qt::NoBrush);
    // A loop at D. The centre is shifted by 21 both ways, which is 21 * sqrt(2) = 29.7 away, so
    // the circle of radius 30 passes about through the middle of the state drawn over it later.
    P.drawEllipse(QPoint(D.x() + 21, D.y() - 21), 30, 30);
    // Halfway along the line from B to D, at (300, 90), turned to the line's bearing of about
    // 110.6 degrees.
    DrawGraphicItem(P, &Library, "Anim_event", 2, (B.x() + D.x()) / 2, (B.y() + D.y()) / 2,
                    std::atan2(D.x() - B.x(), -(D.y() - B.y())) * 180.0 / std::numbers::pi);
    DrawGraphicItem(P, &Library, "State_normal", 0, A.x(), A.y(), 0.0);
    DrawGraphicItem(P, &Library, "State_accept", 1, B.x(), B.y(), 0.0);
    DrawGraphicItem(P, &Library, "State_fail_and_end", 0, C.x(), C.y(), 0.0);
    DrawGraphicItem(P, &Library, "State_accept_and_end", 0, D.x(), D.y(), 0.0);
    DrawGraphicItem(P, &Library, "Anim_state", 0, C.x(), C.y(), 45.0);
    P.end();
    return Image;
}

// Every frame enlarged four times on a grid background, then the scene at
// its own size and doubled.
QImage ContactSheet(const std::vector<TItem>& Items, const TGraphicLibrary* Library, int Scale) {
    // The size is worked out in a first pass over the items and the drawing follows in a second,
    // so a change to the spacing has to be made in both.
    constexpr int Gap = 12;
    int Width = 0, Height = Gap;
    for (const auto& Item : Items) {
        // Each frame is followed by one gap. Six 16 pixel icons at scale 8 need 12 + 96 * 8 + 6 *
        // 12 = 852.
        Width = std::max(Width, Gap + Item.Picture.width() * Scale + (Item.Picture.width() / Item.Width) * Gap);
        Height += std::max(Item.Picture.height(), Item.Height) * Scale + Gap;
    }
    // Without a library there is no scene, and the sheet holds the frames only.
    const QImage Machine = Library ? Scene(*Library) : QImage();
    if (Library) {
        // Room for the scene and its doubled copy side by side: 12 + 460 + 12 + 920 = 1404.
        Width = std::max(Width, Gap + Machine.width() * 3 + Gap);
        Height += Machine.height() * 3 + 2 * Gap;
    }
    QImage Sheet(Width, Height, QImage::Format_ARGB32_Premultiplied);
    QPainter P(&Sheet);
    DrawGrid(P, Width, Height);
    int Y = Gap;
    for (const auto& Item : Items) {
        const int Frames = Item.Picture.width() / Item.Width;
        for (int i = 0; i < Frames; ++i) {
            const QImage Frame = Item.Picture.copy(i * Item.Width, 0, Item.Width, Item.Height);
            const QRect Target(Gap + i * (Item.Width * Scale + Gap), Y, Item.Width * Scale, Item.Height * Scale);
            // A plain backing one pixel larger than the frame, so that the grid does not show
            // through its transparent parts.
            P.fillRect(Target.adjusted(-1, -1, 1, 1), QColor(0xF4, 0xF6, 0xF8));
            // Smooth scaling is not switched on, so the pixels are enlarged as blocks and can be
            // judged one by one.
            P.drawImage(Target, Frame);
        }
        Y += Item.Height * Scale + Gap;
    }
    if (Library) {
        P.drawImage(Gap, Y, Machine);
        P.drawImage(Gap + Machine.width() + Gap, Y, Machine.scaled(Machine.size() * 2));
    }
    P.end();
    return Sheet;
}

}  // namespace

int main(int argc, char** argv) {
    // Must be set before the application object is created, which reads it to choose its platform.
    // This lets the tool run without a display; a value already set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication Application(argc, argv);
    // Checked after the application object is created, because that removes the options meant for
    // Qt from argc and argv.
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_pictures <graphics folder> [contact sheet.png]\n");
        return 2;
    }
    const QString Folder = QString::fromLocal8Bit(argv[1]);
    // Creates missing parent folders too, and an existing folder is fine. If it fails, saving the
    // first picture below reports it.
    QDir().mkpath(Folder);
    const std::vector<TItem> Items = MakeItems();
    for (const auto& Item : Items) {
        const QString File = Folder + "/" + QString::fromStdString(Item.File);
        // The pictures are painted with premultiplied alpha, while PNG stores plain alpha. The
        // first failure ends the run, leaving the files already written in place.
        if (!Item.Picture.convertToFormat(QImage::Format_ARGB32).save(File, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(File));
            return 1;
        }
    }
    QFile Glc(Folder + "/common.glc");
    const std::string Text = Config(Items);
    if (!Glc.open(QIODevice::WriteOnly) || Glc.write(Text.data(), static_cast<qint64>(Text.size())) < 0) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(Glc.fileName()));
        return 1;
    }
    // The file has to be closed here so that buffered text reaches the disk before the library
    // reads it back.
    Glc.close();
    if (argc >= 3) {
        // The sheet draws through the library, loaded as the program would.
        QDir Parent(Folder);
        // The library's root is the parent of the folder, and the configuration is named relative
        // to it: for /tmp/graphics the root is /tmp/ and the file graphics/common.glc.
        Parent.cdUp();
        TGraphicLibrary Library(nullptr, Parent.absolutePath().toStdString() + "/",
                                [](const std::string&, const std::string& Text) {
                                    std::fprintf(stderr, "%s\n", Text.c_str());
                                });
        const std::string Relative = QDir(Parent).relativeFilePath(Folder + "/common.glc").toStdString();
        if (!Library.LoadFromFile(Relative)) {
            std::fprintf(stderr, "the new configuration does not load\n");
            return 1;
        }
        std::vector<TItem> Pictures, Icons;
        // A width of 16 is what marks an item as an icon, so a machine picture of that width would
        // end up on the icon sheet.
        for (const auto& Item : Items) (Item.Width == 16 ? Icons : Pictures).push_back(Item);
        QString Sheet = QString::fromLocal8Bit(argv[2]);
        ContactSheet(Pictures, &Library, 4).save(Sheet, "PNG");
        // After the first save, since the other two names are built from the bare one: sheet.png
        // leads to sheet_icons.png and sheet_scene.png. Only a lower-case ending is removed.
        Sheet.replace(QRegularExpression("\\.png$"), "");
        ContactSheet(Icons, nullptr, 8).save(Sheet + "_icons.png", "PNG");
        const QImage Machine = Scene(Library);
        Machine.scaled(Machine.size() * 2).save(Sheet + "_scene.png", "PNG");
    }
    return 0;
}
