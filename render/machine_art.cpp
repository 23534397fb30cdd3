#include "render/machine_art.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <unordered_map>

#include <QConicalGradient>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

using namespace ArtColour;

using ArtPaint::Circle;
using ArtPaint::Pen;

namespace {

// ---- States ---------------------------------------------------------------

// States are 42 x 42 with the origin on pixel (21, 21), whose middle is the
// point (21.5, 21.5). The ring's outer edge lies at radius 15, where a click
// still picks the state.
const QPointF StateCentre(21.5, 21.5);

enum class TStateLook { Normal, Selected, Incomplete };
enum class TStateMark { None, Accept, AcceptAndEnd, FailAndEnd };

void DrawState(QPainter& P, TStateMark Mark, TStateLook Look) {
    QColor Ring = Mark == TStateMark::FailAndEnd ? Fail : Ink;
    QColor Fill = DiscFill;
    if (Look == TStateLook::Selected) {
        QRadialGradient Halo(StateCentre, 20.5);
        Halo.setColorAt(0.0, QColor(0x2E, 0xB8, 0x5C, 150));
        Halo.setColorAt(0.70, QColor(0x2E, 0xB8, 0x5C, 120));
        Halo.setColorAt(1.0, QColor(0x2E, 0xB8, 0x5C, 0));
        P.setPen(Qt::NoPen);
        P.setBrush(Halo);
        P.drawEllipse(StateCentre, 20.5, 20.5);
        Ring = Select;
        Fill = SelectFill;
    } else if (Look == TStateLook::Incomplete) {
        QPen Dashes = Pen(Warn, 1.6);
        Dashes.setCapStyle(Qt::FlatCap);
        Dashes.setDashPattern({2.4, 2.1});
        Circle(P, StateCentre, 18.2, Dashes, Qt::NoBrush);
        if (Mark != TStateMark::FailAndEnd) Ring = Warn;
        Fill = WarnFill;
    }
    Circle(P, StateCentre, 14.0, Pen(Ring, 2.0), Fill);
    switch (Mark) {
    case TStateMark::None:
        break;
    case TStateMark::Accept:
        Circle(P, StateCentre, 10.0, Pen(Ring, 1.6), Qt::NoBrush);
        break;
    case TStateMark::AcceptAndEnd:
        Circle(P, StateCentre, 8.0, Qt::NoPen, Ring);
        break;
    case TStateMark::FailAndEnd: {
        P.setPen(Pen(Fail, 2.4));
        const double D = 5.6;
        P.drawLine(StateCentre + QPointF(-D, -D), StateCentre + QPointF(D, D));
        P.drawLine(StateCentre + QPointF(-D, D), StateCentre + QPointF(D, -D));
        break;
    }
    }
}

// Frames: normal, selected, incomplete.
std::function<void(QPainter&, int)> StateFrames(TStateMark Mark) {
    return [Mark](QPainter& P, int Frame) {
        const TStateLook Looks[] = {TStateLook::Normal, TStateLook::Selected, TStateLook::Incomplete};
        DrawState(P, Mark, Looks[Frame]);
    };
}

// ---- Arrows ---------------------------------------------------------------

// The arrow head of a line: 15 x 15, pointing up, origin on its middle so it
// sits centred on the line. Frames: normal, selected.
void DrawArrowHead(QPainter& P, const QColor& Fill, const QColor& Edge) {
    QPainterPath Head;
    Head.moveTo(7.5, 1.6);
    Head.lineTo(13.2, 13.0);
    Head.lineTo(7.5, 10.4);
    Head.lineTo(1.8, 13.0);
    Head.closeSubpath();
    P.setPen(Pen(Edge, 1.0));
    P.setBrush(Fill);
    P.drawPath(Head);
}

void ArrowFrame(QPainter& P, int Frame) {
    if (Frame == 0)
        DrawArrowHead(P, LineRed, QColor(0xA0, 0x00, 0x00));
    else
        DrawArrowHead(P, QColor(0x10, 0x9A, 0x10), QColor(0x00, 0x60, 0x00));
}

// The first-state arrow: comes from above and stops just outside the ring.
// 21 x 46 with the origin on (10, 45), the state's centre.
void StartingArrowFrame(QPainter& P, int) {
    const double X = 10.5;
    const double Tip = 45.5 - 17.0;
    P.setPen(Pen(Ink, 2.6));
    P.drawLine(QPointF(X, 2.0), QPointF(X, Tip - 8.0));
    QPainterPath Head;
    Head.moveTo(X, Tip);
    Head.lineTo(X + 6.0, Tip - 11.0);
    Head.lineTo(X, Tip - 8.5);
    Head.lineTo(X - 6.0, Tip - 11.0);
    Head.closeSubpath();
    P.setPen(Pen(Ink, 1.0));
    P.setBrush(Ink);
    P.drawPath(Head);
}

// ---- Animation markers ----------------------------------------------------

// The state marker: a comet on a circle of radius 20 around the state, its
// head at the top and its tail fading anticlockwise behind it. The program
// turns it by 360 / 8 degrees a step, so it circles the state; the frames add
// a gentle pulse of the head, which is outlined like the transition marker's
// dot so that the two read as one marker. 57 x 57, origin (28, 28).
void AnimStateFrame(QPainter& P, int k) {
    const QPointF C(28.5, 28.5);
    const double Pulse = std::cos(2.0 * std::numbers::pi * k / 8.0);
    // Qt's conical gradient runs anticlockwise from its angle; 90 is the top.
    QConicalGradient Tail(C, 90.0);
    Tail.setColorAt(0.0, QColor(Marker.red(), Marker.green(), Marker.blue(), 255));
    Tail.setColorAt(0.30, QColor(Marker.red(), Marker.green(), Marker.blue(), 200));
    Tail.setColorAt(0.58, QColor(Marker.red(), Marker.green(), Marker.blue(), 0));
    Tail.setColorAt(1.0, QColor(Marker.red(), Marker.green(), Marker.blue(), 0));
    QPen Arc(QBrush(Tail), 5.0);
    Arc.setCapStyle(Qt::FlatCap);
    P.setPen(Arc);
    P.setBrush(Qt::NoBrush);
    P.drawArc(QRectF(C.x() - 20.0, C.y() - 20.0, 40.0, 40.0), 90 * 16, 200 * 16);
    Circle(P, C + QPointF(0, -20.0), 7.0 + 0.6 * Pulse, Qt::NoPen, QColor(255, 255, 255, 230));
    Circle(P, C + QPointF(0, -20.0), 5.2 + 0.6 * Pulse, Pen(Ink, 1.6), Marker);
}

// The transition marker: a bold dot travelling up (the line's direction at
// angle 0) with a fading tail behind it and a ring that swells from it once
// a cycle. It has to stand out beside red lines and framed labels, so the
// dot is large, outlined in dark ink and lifted off the drawing by a white
// halo. 37 x 49, origin (18, 18).
constexpr int AnimTransitionFrames = 6;
void AnimTransitionFrame(QPainter& P, int k) {
    const QPointF C(18.5, 18.5);
    QLinearGradient Tail(C, C + QPointF(0, 30.0));
    Tail.setColorAt(0.0, QColor(Marker.red(), Marker.green(), Marker.blue(), 210));
    Tail.setColorAt(1.0, QColor(Marker.red(), Marker.green(), Marker.blue(), 0));
    QPainterPath Wedge;
    Wedge.moveTo(C + QPointF(-7.0, 0));
    Wedge.lineTo(C + QPointF(7.0, 0));
    Wedge.lineTo(C + QPointF(1.0, 30.0));
    Wedge.lineTo(C + QPointF(-1.0, 30.0));
    Wedge.closeSubpath();
    P.setPen(Qt::NoPen);
    P.setBrush(Tail);
    P.drawPath(Wedge);
    const double Grow = static_cast<double>(k) / AnimTransitionFrames;
    QColor Ring = Marker;
    Ring.setAlphaF(0.85 * (1.0 - Grow));
    Circle(P, C, 10.5 + 6.5 * Grow, Pen(Ring, 2.4), Qt::NoBrush);
    Circle(P, C, 10.0, Qt::NoPen, QColor(255, 255, 255, 230));
    Circle(P, C, 8.0, Pen(Ink, 2.0), Marker);
    Circle(P, C + QPointF(-2.6, -2.6), 2.4, Qt::NoPen, QColor(255, 255, 255, 200));
}

}  // namespace

QPen ArtPaint::Pen(const QColor& Colour, double Width) {
    QPen Result(Colour, Width);
    Result.setCapStyle(Qt::RoundCap);
    Result.setJoinStyle(Qt::RoundJoin);
    return Result;
}

void ArtPaint::Circle(QPainter& P, QPointF Centre, double Radius, const QPen& Stroke, const QBrush& Fill) {
    P.setPen(Stroke);
    P.setBrush(Fill);
    P.drawEllipse(Centre, Radius, Radius);
}

const std::vector<TMachineArt>& MachineArt() {
    static const std::vector<TMachineArt> Art = {
        {"State_normal", "state_normal.png", 42, 42, 21, 21, 3, StateFrames(TStateMark::None)},
        {"State_accept", "state_accept.png", 42, 42, 21, 21, 3, StateFrames(TStateMark::Accept)},
        {"State_accept_and_end", "state_accept_and_end.png", 42, 42, 21, 21, 3,
         StateFrames(TStateMark::AcceptAndEnd)},
        {"State_fail_and_end", "state_fail_and_end.png", 42, 42, 21, 21, 3, StateFrames(TStateMark::FailAndEnd)},
        {"StateEventLineArrow", "line_arrow.png", 15, 15, 7, 7, 2, ArrowFrame},
        {"Starting_state", "starting_state.png", 21, 46, 10, 45, 1, StartingArrowFrame},
        {"Anim_state", "anim_state.png", 57, 57, 28, 28, 8, AnimStateFrame},
        {"Anim_event", "anim_event.png", 37, 49, 18, 18, AnimTransitionFrames, AnimTransitionFrame},
    };
    return Art;
}

const TMachineArt* FindMachineArt(std::string_view Name) {
    for (const TMachineArt& Art : MachineArt())
        if (Art.Name == Name) return &Art;
    return nullptr;
}

void PaintMachineArt(QPainter& Canvas, const TMachineArt& Art, int Frame, int X, int Y, double Angle, double Scale) {
    if (Frame < 0 || Frame >= Art.Frames) return;
    Canvas.save();
    Canvas.setRenderHint(QPainter::Antialiasing, true);
    Canvas.translate(X + 0.5, Y + 0.5);
    if (Angle != 0.0) Canvas.rotate(Angle);
    Canvas.scale(Scale, Scale);
    Canvas.translate(-(Art.OriginX + 0.5), -(Art.OriginY + 0.5));
    Art.Paint(Canvas, Frame);
    Canvas.restore();
}

const TArtPicture& ArtPicture(const TMachineArt& Art, int Frame, double Scale, double Angle) {
    // A picture per art, frame, zoom and tenth of a degree; the cache is
    // dropped whole when its pictures pass the budget, which only a view
    // turning through thousands of angles at a high zoom reaches.
    static std::unordered_map<std::uint64_t, TArtPicture> Cache;
    static std::size_t Bytes = 0;
    constexpr std::size_t Budget = 48u << 20;

    const auto Tenths = static_cast<std::uint64_t>(((std::lround(Angle * 10.0) % 3600) + 3600) % 3600);
    const auto Index = static_cast<std::uint64_t>(&Art - MachineArt().data());
    const auto Milli = static_cast<std::uint64_t>(std::lround(Scale * 1000.0)) & 0xFFFFF;
    const std::uint64_t Key = (Index << 56) | (static_cast<std::uint64_t>(Frame & 0xFF) << 48) | (Milli << 12) | Tenths;
    if (auto Found = Cache.find(Key); Found != Cache.end()) return Found->second;
    if (Bytes > Budget) {
        Cache.clear();
        Bytes = 0;
    }

    // Room for the frame turned any way about its origin, which need not be
    // its centre (the first-state arrow turns about its tip).
    const double OX = Art.OriginX + 0.5, OY = Art.OriginY + 0.5;
    const double Reach = std::max(std::hypot(std::max(OX, Art.Width - OX), std::max(OY, Art.Height - OY)), 1.0);
    const int Half = static_cast<int>(std::ceil(Reach * Scale)) + 2;
    TArtPicture Result;
    Result.Picture = QImage(2 * Half + 1, 2 * Half + 1, QImage::Format_ARGB32_Premultiplied);
    Result.Picture.fill(Qt::transparent);
    Result.OriginX = Result.OriginY = Half;
    {
        QPainter Canvas(&Result.Picture);
        PaintMachineArt(Canvas, Art, Frame, Half, Half, static_cast<double>(Tenths) / 10.0, Scale);
    }
    Bytes += Result.Picture.sizeInBytes();
    return Cache.emplace(Key, std::move(Result)).first->second;
}
