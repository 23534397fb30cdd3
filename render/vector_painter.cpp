// The Modern and Dark looks: states, transitions, labels and the first-state
// arrow drawn as vectors in the theme's colours.
#include "render/machine_painter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <numbers>
#include <string>
#include <unordered_map>

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include "model/label_placement.h"
#include "model/machine.h"
#include "model/selection.h"
#include "model/state_names.h"
#include "render/display_options.h"
#include "render/machine_art.h"
#include "render/painter_parts.h"
#include "render/theme.h"
#include "render/view_mapping.h"

namespace {

constexpr double Pi = std::numbers::pi;
// How far the middle of one of a pair of opposite transitions bends away from
// the straight line, in model units: near the line the hit test uses.
constexpr double PairBend = 13.0;
// Both are in model units and get multiplied by the view's scale. The lines stop 0.6 of HeadLength
// short of the tip, where the head is already 2 × 4.5 × 0.6 = 5.4 units wide, so their blunt end
// is hidden inside the head and does not show beside its point.
constexpr double HeadLength = 11.0, HeadHalfWidth = 4.5;

double Radians(double Degrees) { return Degrees * Pi / 180.0; }

// The unit vector at Degrees clockwise from up on the surface, as the model
// turns its points.
QPointF Bearing(double Degrees) { return QPointF(std::sin(Radians(Degrees)), -std::cos(Radians(Degrees))); }

// A zero vector gives straight up instead of a division by zero, so callers may pass the
// difference of two points that coincide.
QPointF Unit(QPointF V)
{
    const double L = std::hypot(V.x(), V.y());
    return L > 0 ? V / L : QPointF(0, -1);
}

// The mapping yields whole pixels, and half a pixel more is the middle of that pixel in painter
// coordinates. With the origin at 100 and scale 1.5, model coordinate 10 lands on pixel 115 and
// the result is 115.5.
QPointF Centre(const TViewMapping& View, std::int64_t X, std::int64_t Y)
{
    return QPointF(View.SurfaceX(X) + 0.5, View.SurfaceY(Y) + 0.5);
}

// The point lies exactly on Tip and the body stretches back against Direction, which may have any
// length as it is normalised here. The head is filled without an outline, so the painter's current
// pen, dashed or not, has no effect on it.
void ArrowHead(QPainter& Canvas, QPointF Tip, QPointF Direction, double Scale, const QColor& Colour)
{
    const QPointF D = Unit(Direction), N(-D.y(), D.x());
    const QPointF Base = Tip - D * (HeadLength * Scale);
    QPainterPath Head;
    Head.moveTo(Tip);
    Head.lineTo(Base + N * (HeadHalfWidth * Scale));
    Head.lineTo(Base - N * (HeadHalfWidth * Scale));
    Head.closeSubpath();
    Canvas.fillPath(Head, Colour);
}

QFont SansFont(double PixelSize, bool Bold)
{
    QFont Font(QStringLiteral("Sans Serif"));
    Font.setStyleHint(QFont::SansSerif);
    Font.setPixelSize(std::max(1, static_cast<int>(std::lround(PixelSize))));
    Font.setBold(Bold);
    return Font;
}

// A text on a soft patch of the background, centred on a point. On the
// surface the pictures are kept: labels repeat, and laying out text is the
// dearest part of a redraw. On vector devices it is drawn as text.
struct TTextPicture {
    QImage Picture;
    QPointF Offset;  // top-left corner from the centre point
};

// Leaves its own font, pen and brush set on the painter; DrawText shields the caller with save and
// restore, or with a painter of its own. LabelExtents works out the same box from the same
// padding, so a change to the padding has to be made in both.
void PaintPatchedText(QPainter& Canvas, QPointF Centre, const QString& Text, const QFont& Font,
                      const QColor& Colour, const QColor& Patch)
{
    const QFontMetricsF Metrics(Font);
    const QSizeF Size(Metrics.horizontalAdvance(Text), Metrics.height());
    // For a font 20 pixels high this is 3.6, which makes the box 7.2 wider and 3.6 taller than the
    // text.
    const double Pad = std::max(1.0, Metrics.height() * 0.18);
    const QRectF Box(Centre.x() - Size.width() / 2 - Pad, Centre.y() - Size.height() / 2 - Pad / 2,
                     Size.width() + 2 * Pad, Size.height() + Pad);
    if (Patch.alpha() > 0) {
        Canvas.setPen(Qt::NoPen);
        Canvas.setBrush(Patch);
        Canvas.drawRoundedRect(Box, Pad * 1.5, Pad * 1.5);
    }
    Canvas.setFont(Font);
    Canvas.setPen(Colour);
    Canvas.drawText(Box, Qt::AlignCenter, Text);
}

void DrawText(QPainter& Canvas, QPointF Centre, const std::string& Text, double PixelSize, bool Bold,
              const QColor& Colour, const QColor& Patch)
{
    const QString S = QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size()));
    const QFont Font = SansFont(PixelSize, Bold);
    // A kept picture fits only a canvas where one unit is one pixel. Under a scaling or turning
    // transform its pixels would be resampled, so such a canvas gets the text laid out directly
    // too.
    if (!IsRaster(Canvas) || !Canvas.transform().isIdentity()) {
        Canvas.save();
        Canvas.setRenderHint(QPainter::TextAntialiasing, true);
        PaintPatchedText(Canvas, Centre, S, Font, Colour, Patch);
        Canvas.restore();
        return;
    }
    static std::unordered_map<std::string, TTextPicture> Cache;
    constexpr std::size_t CacheLimit = 4096;
    // The key holds what decides the picture's look. The zero byte keeps a label that ends in
    // digits from running into the colour numbers: "01" in opaque black, with a transparent patch,
    // at size 12.5 and bold, gives "01", the zero byte and "4278190080:0:1250b".
    std::string Key = Text;
    Key.push_back('\0');
    Key += std::to_string(Colour.rgba()) + ':' + std::to_string(Patch.rgba()) + ':' +
           std::to_string(std::lround(PixelSize * 100)) + (Bold ? "b" : "");
    auto Found = Cache.find(Key);
    if (Found == Cache.end()) {
        // A full cache is dropped whole instead of entry by entry; the labels still in use are
        // made again as they are drawn. Found is the end iterator here and is assigned anew below,
        // so clearing leaves no stale iterator in use.
        if (Cache.size() >= CacheLimit) Cache.clear();
        const QFontMetricsF Metrics(Font);
        // The picture must hold the whole patch with its smooth edge. For a text 30 wide and 20
        // high it is 54 x 32, while the patched box takes 37.2 x 23.6.
        const int W = static_cast<int>(std::ceil(Metrics.horizontalAdvance(S) + Metrics.height())) + 4;
        const int H = static_cast<int>(std::ceil(Metrics.height() * 1.4)) + 4;
        TTextPicture Picture{QImage(W, H, QImage::Format_ARGB32_Premultiplied), QPointF(-W / 2.0, -H / 2.0)};
        Picture.Picture.fill(Qt::transparent);
        {
            // The painter lives in its own block so that it has finished with the image before the
            // image is moved into the cache.
            QPainter P(&Picture.Picture);
            P.setRenderHint(QPainter::Antialiasing, true);
            P.setRenderHint(QPainter::TextAntialiasing, true);
            PaintPatchedText(P, QPointF(W / 2.0, H / 2.0), S, Font, Colour, Patch);
        }
        Found = Cache.emplace(std::move(Key), std::move(Picture)).first;
    }
    const QPointF TopLeft = Centre + Found->second.Offset;
    // Rounding to a whole pixel copies the picture without resampling, which keeps the letters
    // sharp at the price of up to half a pixel of shift.
    Canvas.drawImage(QPoint(static_cast<int>(std::lround(TopLeft.x())), static_cast<int>(std::lround(TopLeft.y()))),
                     Found->second.Picture);
}

QPen LinePen(const QColor& Colour, double Width, bool Dashed)
{
    QPen Pen(Colour, Width);
    Pen.setCapStyle(Qt::FlatCap);
    Pen.setJoinStyle(Qt::RoundJoin);
    if (Dashed) Pen.setDashPattern({5.0, 3.5});
    return Pen;
}

// Uncovered: no test's run takes it; grey and dotted (dashes are the else
// transition's).
void DrawTransition(const TTransition& Transition, QPainter& Canvas, const TViewMapping& View, const TTheme& Theme,
               bool Selected, bool Uncovered)
{
    const double Scale = View.Scale();
    const double R = Theme.StateRadius * Scale;
    // Selection wins: a selected transition keeps the accent colour and its normal line even when
    // it is uncovered.
    const bool Grey = Uncovered && !Selected;
    const QColor Colour = Selected ? Theme.Accent : Grey ? QColor(150, 150, 150) : Theme.Ink;
    const double Width = (Selected ? Theme.SelectedLineWidth : Theme.LineWidth) * Scale;
    QPen Line = LinePen(Colour, Width, Transition.Kind == ekElse);
    // Replaces the dashes LinePen may have set, so an uncovered else transition is dotted like the
    // others.
    if (Grey) Line.setDashPattern({1.5, 2.5});
    Canvas.setPen(Line);
    Canvas.setBrush(Qt::NoBrush);
    // Both ends must be set; PaintTransitions checks them before it calls.
    const TState& Source = *Transition.Source;
    const QPointF S = Centre(View, Source.X, Source.Y);

    if (Transition.IsLoop()) {
        // The circle leaves the state's centre and comes back to it running
        // anticlockwise; the head sits where it re-enters the state's ring.
        const TModelPoint Offset = Transition.LoopCentre();
        // The sum is made in 64 bits, so a state at an extreme coordinate plus the loop's offset
        // does not overflow before the mapping limits it.
        const QPointF C = Centre(View, std::int64_t{Source.X} + Offset.X, std::int64_t{Source.Y} + Offset.Y);
        const double LoopRadius = View.Length(Transition.Radius);
        Canvas.drawEllipse(C, LoopRadius, LoopRadius);
        // The ring cuts the loop's circle at a chord of length R from the state's centre, which
        // spans 2·asin(R / 2L) degrees for loop radius L: with R = L = 20 that is 60. When R
        // reaches 2L the loop lies within the ring, there is no crossing to mark, and the test
        // also keeps the argument of asin below 1.
        if (R < 2 * LoopRadius) {
            const double Delta = 2 * std::asin(R / (2 * LoopRadius)) * 180.0 / Pi;
            // Seen from the loop's centre, the state's centre is taken to lie at Angle + 135.
            // Bearings grow clockwise and the loop runs anticlockwise, so the point reached just
            // before coming home is Delta further on: Angle 0 and Delta 60 give 195.
            const double Phi = Transition.Angle + 135 + Delta;
            const QPointF Tip = C + Bearing(Phi) * LoopRadius;
            // The tangent for a falling bearing. At Phi = 90, the rightmost point of the circle,
            // it is (0, -1), upwards, as an anticlockwise run requires.
            const QPointF Travel(-std::cos(Radians(Phi)), -std::sin(Radians(Phi)));
            ArrowHead(Canvas, Tip + Travel * (0.5 * Width), Travel, Scale, Colour);
        }
        return;
    }
    const TState& Target = *Transition.Target;
    const QPointF T = Centre(View, Target.X, Target.Y);
    if (std::hypot(T.x() - S.x(), T.y() - S.y()) <= 2 * R) return;  // the states overlap: nothing to show
    // Both transitions of a pair take this branch, and since each bends to its own right they
    // bulge to opposite sides instead of lying on each other.
    if (Target.HasTransitionTo(&Source)) {
        // One of a pair: bent to the right of its travel, as the hit test's
        // shifted line lies.
        const QPointF D = Unit(T - S), Right(-D.y(), D.x());
        // The middle of a quadratic curve lies halfway between the chord and the control point,
        // hence twice the bend. From (0, 0) to (100, 0) at scale 1 the control point is (50, 26),
        // and a curve between the centres would pass through (50, 13); starting and ending on the
        // rings makes it slightly deeper.
        const QPointF Control = (S + T) / 2 + Right * (2 * PairBend * Scale);
        // Each end is set on the ring in the direction of the control point, so the curve leaves
        // and meets the states square to their rings, and the head can point along To - Control.
        const QPointF From = S + Unit(Control - S) * R;
        const QPointF To = T + Unit(Control - T) * R;
        QPainterPath Path(From);
        Path.quadTo(Control, To - Unit(To - Control) * (HeadLength * Scale * 0.6));
        Canvas.drawPath(Path);
        ArrowHead(Canvas, To, To - Control, Scale, Colour);
    } else {
        const QPointF D = Unit(T - S);
        const QPointF From = S + D * R, To = T - D * R;
        Canvas.drawLine(From, To - D * (HeadLength * Scale * 0.6));
        ArrowHead(Canvas, To, D, Scale, Colour);
    }
}

void DrawTransitionLabel(const TTransition& Transition, TModelPoint At, const TMachine& Machine, QPainter& Canvas,
                         const TViewMapping& View, const TTheme& Theme, bool Selected, bool Compact)
{
    if (!Transition.ShowLabel) return;
    DrawText(Canvas, Centre(View, At.X, At.Y), Transition.LabelText(Machine.Alphabet, Compact),
             Theme.LabelPixelSize * View.Scale(), Selected, Selected ? Theme.Accent : Theme.Label,
             Theme.LabelPatch);
}

void DrawState(const TState& State, const TMachine& Machine, QPainter& Canvas, const TViewMapping& View,
               const TTheme& Theme, const QColor* ClassFill, bool Selected, bool StateNumbers)
{
    const double Scale = View.Scale();
    const double R = Theme.StateRadius * Scale;
    const QPointF C = Centre(View, State.X, State.Y);
    // The warning ring marks a state with free symbols, but gives way to the selection's ring
    // while the state is selected.
    const bool Warn = !Selected && State.HasFreeSymbols(Machine.Alphabet);
    const QColor& Ring = Selected ? Theme.Accent : Warn ? Theme.Warn : Theme.Ink;
    const double Width = (Selected ? 3.0 : Warn ? 2.4 : 1.8) * Scale;
    QPen Pen(Ring, Width);
    Canvas.setPen(Pen);
    // A selected state shows the accent fill, otherwise its class colour if ClassFill is not null,
    // otherwise the theme's fill.
    Canvas.setBrush(Selected ? Theme.AccentFill : ClassFill ? *ClassFill : Theme.StateFill);
    Canvas.drawEllipse(C, R, R);
    const double Inner = R - 4.5 * Scale;
    switch (State.Kind) {
    case skAccept:
        Canvas.setBrush(Qt::NoBrush);
        Canvas.setPen(QPen(Ring, 1.6 * Scale));
        Canvas.drawEllipse(C, Inner, Inner);
        break;
    case skAcceptAndEnd: {
        // A ring filled in: accepting, and nothing read after it matters.
        QColor Tint = Ring;
        // At 22 % opacity the class or selection fill drawn before still shows through the tint.
        Tint.setAlphaF(0.22);
        Canvas.setPen(QPen(Ring, 1.6 * Scale));
        Canvas.setBrush(Tint);
        Canvas.drawEllipse(C, Inner, Inner);
        break;
    }
    case skFailAndEnd: {
        // Under a state number the cross is paled so the number stays legible.
        const double A = R * 0.62;
        QColor Cross = Ring;
        if (StateNumbers) Cross.setAlphaF(0.4);
        Canvas.setPen(QPen(Cross, 1.8 * Scale, Qt::SolidLine, Qt::RoundCap));
        // The arms reach 0.62 × √2, about 0.88 of the radius, so the cross ends short of the ring.
        Canvas.drawLine(C + QPointF(-A, -A), C + QPointF(A, A));
        Canvas.drawLine(C + QPointF(-A, A), C + QPointF(A, -A));
        break;
    }
    case skNormal: break;
    }
}

void DrawFirstArrow(const TMachine& Machine, QPainter& Canvas, const TViewMapping& View, const TTheme& Theme)
{
    if (Machine.States.empty()) return;
    const TState& First = *Machine.States.front();
    const double Scale = View.Scale();
    const QPointF C = Centre(View, First.X, First.Y);
    const QPointF Out = Bearing(Machine.FirstStateArrowAngle);
    // The arrow points inwards along Out. With a radius of 20 and an angle of 270, Out is (-1, 0):
    // the tail lies 50 units left of the state's centre and the tip 21.5, clear of the ring.
    const QPointF Tip = C + Out * (Theme.StateRadius * Scale + 1.5 * Scale);
    const QPointF Tail = C + Out * ((Theme.StateRadius + 30.0) * Scale);
    Canvas.setPen(LinePen(Theme.Ink, 2.0 * Scale, false));
    Canvas.drawLine(Tail, Tip + Out * (HeadLength * Scale * 0.6));
    ArrowHead(Canvas, Tip, -Out, Scale, Theme.Ink);
}

// A running hash in which the order of the values counts. Two equal results are taken to mean
// unchanged input, so whatever the labels depend on has to be mixed in.
class TKeyHash {
public:
    void Mix(std::uint64_t V) { Hash = (Hash ^ V) * 1099511628211ull + (Hash >> 29); }
    // Going through 32-bit unsigned values stops a negative Y from filling the upper half and
    // wiping out X: (1, -1) gives 0x00000001FFFFFFFF.
    void Mix(std::int32_t X, std::int32_t Y) { Mix(static_cast<std::uint64_t>(static_cast<std::uint32_t>(X)) << 32 | static_cast<std::uint32_t>(Y)); }
    std::uint64_t Value() const { return Hash; }

private:
    std::uint64_t Hash = 14695981039346656037ull;
};

// What the labels' texts and sizes depend on: the font, the alphabet, each
// transition's symbols, kind and source (an else transition shows what its
// source's others leave), whether it is shown.
std::uint64_t LabelTextKey(const TMachine& Machine, const TTheme& Theme, bool Compact)
{
    TKeyHash Hash;
    Hash.Mix(Theme.LabelPixelSize, Compact);
    for (int W = 0; W < 4; ++W) Hash.Mix(Machine.Alphabet.Word(W));
    Hash.Mix(Machine.Transitions.size());
    for (const TTransition* Transition : Machine.Transitions) {
        // The state's address stands for its identity, so the key has a meaning only within the
        // running program.
        Hash.Mix(reinterpret_cast<std::uintptr_t>(Transition->Source));
        Hash.Mix(static_cast<std::uint64_t>(Transition->Kind) << 1 | Transition->ShowLabel);
        for (int W = 0; W < 4; ++W) Hash.Mix(Transition->Symbols.Word(W));
    }
    return Hash.Value();
}

// What their places depend on besides: the states' radius and places, each
// transition's ends, angle and radius.
std::uint64_t LabelPlaceKey(const TMachine& Machine, const TTheme& Theme, std::uint64_t TextKey)
{
    TKeyHash Hash;
    // Starting from the text key makes a change of text or size change this key as well.
    Hash.Mix(TextKey);
    Hash.Mix(static_cast<std::uint64_t>(std::lround(Theme.StateRadius * 16)));
    Hash.Mix(Machine.States.size());
    for (const auto& State : Machine.States) Hash.Mix(State->X, State->Y);
    for (const TTransition* Transition : Machine.Transitions) {
        if (!Transition->Source || !Transition->Target) {
            // A transition with a missing end still adds a value, and its ends are not followed.
            Hash.Mix(0);
            continue;
        }
        Hash.Mix(Transition->Source->X, Transition->Source->Y);
        Hash.Mix(Transition->Target->X, Transition->Target->Y);
        std::uint64_t Angle;
        static_assert(sizeof Angle == sizeof Transition->Angle);
        // The angle's exact bits are mixed in, so even the smallest turn gives a new key; the
        // assertion stops the build if the two sizes ever differ.
        std::memcpy(&Angle, &Transition->Angle, sizeof Angle);
        Hash.Mix(Angle);
        Hash.Mix(static_cast<std::uint32_t>(Transition->Radius));
    }
    return Hash.Value();
}

// The label boxes' half sizes: the text in the look's font with the patch
// PaintPatchedText lays under it.
std::vector<TLabelExtent> LabelExtents(const TMachine& Machine, const TTheme& Theme, bool Compact,
                                       std::unordered_map<std::string, TLabelExtent>& Known)
{
    // Measured at the theme's own size without the view's scale, and in regular weight although a
    // selected label is drawn bold. The placement thus stays the same under zooming and selecting.
    const QFontMetricsF Metrics(SansFont(Theme.LabelPixelSize, false));
    const double Pad = std::max(1.0, Metrics.height() * 0.18);
    if (Known.size() > 4096) Known.clear();
    // Transitions without a shown label keep a default entry, so that an index here is the same
    // transition's index in the machine.
    std::vector<TLabelExtent> Sizes(Machine.Transitions.size());
    for (std::size_t Index = 0; Index < Machine.Transitions.size(); ++Index) {
        const TTransition* Transition = Machine.Transitions[Index];
        if (!Transition->Source || !Transition->Target || !Transition->ShowLabel) continue;
        const std::string Text = Transition->LabelText(Machine.Alphabet, Compact);
        auto Found = Known.find(Text);
        if (Found == Known.end()) {
            const QString S = QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size()));
            // Halves are rounded up so the box is not smaller than what is drawn: width 30, height
            // 20 and padding 3.6 give 19 and 12.
            const TLabelExtent Extent{static_cast<int>(std::ceil((Metrics.horizontalAdvance(S) + 2 * Pad) / 2)),
                                      static_cast<int>(std::ceil((Metrics.height() + Pad) / 2))};
            Found = Known.emplace(Text, Extent).first;
        }
        Sizes[Index] = Found->second;
    }
    return Sizes;
}

}  // namespace

// Gives one model point per transition, in the order of Machine.Transitions. The caller shares
// ownership, so its list stays intact when a later call replaces the remembered one with a new
// vector.
std::shared_ptr<const std::vector<TModelPoint>> VectorLabelCentres(const TMachine& Machine, const TTheme& Theme,
                                                                   bool Compact)
{
    // One machine is drawn at a time, by the window's thread or the render
    // thread: one remembered placement, the sizes it was made with (a state
    // dragged changes only the places), and the widths of the texts seen.
    static std::mutex Lock;
    static std::uint64_t TextKey = 0, PlaceKey = 0;
    static std::vector<TLabelExtent> Sizes;
    static std::shared_ptr<const std::vector<TModelPoint>> Remembered;
    static std::unordered_map<std::string, TLabelExtent> Known;
    const std::uint64_t Texts = LabelTextKey(Machine, Theme, Compact);
    const std::uint64_t Places = LabelPlaceKey(Machine, Theme, Texts);
    std::lock_guard Guard(Lock);
    // Callers index the result by transition, so the count is compared as well as the key.
    if (Remembered && PlaceKey == Places && Remembered->size() == Machine.Transitions.size()) return Remembered;
    if (TextKey != Texts || Sizes.size() != Machine.Transitions.size()) {
        Sizes = LabelExtents(Machine, Theme, Compact, Known);
        TextKey = Texts;
    }
    Remembered = std::make_shared<const std::vector<TModelPoint>>(
        SlideLabels(Machine, Sizes, static_cast<int>(std::lround(Theme.StateRadius))));
    // Stored only after the placement is made: if that throws, the old key still goes with the old
    // placement.
    PlaceKey = Places;
    return Remembered;
}

void TVectorPainter::PaintTransitions(QPainter& Canvas, const TScene& Scene) const
{
    const TMachine& Machine = Scene.Machine;
    const TViewMapping& View = Scene.View;
    DrawFirstArrow(Machine, Canvas, View, Scene.Theme);
    Canvas.save();
    Canvas.setRenderHint(QPainter::Antialiasing, true);
    // The coverage list goes by index, so one whose length differs from the machine's is ignored
    // and no transition is greyed.
    const std::vector<std::uint8_t>* Covered =
        Scene.Options.CoveredTransitions && Scene.Options.CoveredTransitions->size() == Machine.Transitions.size()
            ? Scene.Options.CoveredTransitions
            : nullptr;
    for (std::size_t Index = 0; Index < Machine.Transitions.size(); ++Index) {
        const TTransition* Transition = Machine.Transitions[Index];
        if (Transition->Source && Transition->Target && Scene.Area.ShowsTransition(*Transition))
            DrawTransition(*Transition, Canvas, View, Scene.Theme, Scene.Selection.Has(Transition),
                           Covered && !(*Covered)[Index]);
    }
    const auto Labels = VectorLabelCentres(Machine, Scene.Theme, Scene.Options.CompactLabels);
    // Labels get a pass of their own after the lines, otherwise a later line would cross an
    // earlier label. The placement covers the whole machine, so Index fits even when part of it is
    // left out of the drawing.
    for (std::size_t Index = 0; Index < Machine.Transitions.size(); ++Index) {
        const TTransition* Transition = Machine.Transitions[Index];
        if (Transition->Source && Transition->Target && Scene.Area.ShowsTransition(*Transition))
            DrawTransitionLabel(*Transition, (*Labels)[Index], Machine, Canvas, View, Scene.Theme,
                                Scene.Selection.Has(Transition), Scene.Options.CompactLabels);
    }
    Canvas.restore();
}

void TVectorPainter::PaintStates(QPainter& Canvas, const TScene& Scene) const
{
    const TMachine& Machine = Scene.Machine;
    Canvas.save();
    Canvas.setRenderHint(QPainter::Antialiasing, true);
    for (std::size_t Index = 0; Index < Machine.States.size(); ++Index) {
        const TState& State = *Machine.States[Index];
        if (!Scene.Area.ShowsState(State)) continue;
        const bool Selected = Scene.Selection.Has(&State);
        DrawState(State, Machine, Canvas, Scene.View, Scene.Theme, StateClassFill(Machine, Scene.Options, Index),
                  Selected, StateNumbered(Machine, Scene.Options, Index));
        // Each number follows its own state, so a state drawn later covers both where they
        // overlap.
        if (StateNumbered(Machine, Scene.Options, Index)) DrawStateNumber(Canvas, Scene.View, State, Index, Selected, Scene.Theme);
    }
    Canvas.restore();
}

void TVectorPainter::PaintStateMarker(QPainter& Canvas, const TScene& Scene, const TState& State, int Frame,
                                      int Angle) const
{
    // The comet circles the larger states of the vector looks further out.
    const double Grow = Scene.Theme.StateRadius / ThemeOf(TLook::Classic).StateRadius;
    // Without art of this name no marker is drawn. Grow is the ratio of the radii: 25 against 20
    // would enlarge the art 1.25 times on top of the view's scale.
    if (const TMachineArt* Art = FindMachineArt("Anim_state"))
        DrawArt(Canvas, *Art, Frame, Scene.View.SurfaceX(State.X), Scene.View.SurfaceY(State.Y), Angle,
                Scene.View.Scale() * Grow);
}

void DrawStateNumber(QPainter& Canvas, const TViewMapping& View, const TState& State, std::size_t Index,
                     bool Selected, const TTheme& Theme)
{
    const bool Classic = Theme.Look == TLook::Classic;
    const double Size = (Classic ? 11.0 : 12.5) * View.Scale();
    // The classic pictures fill some states dark: the number gets a patch.
    QColor Patch = Classic ? Theme.StateFill : QColor(Qt::transparent);
    // In the other looks the patch stays fully transparent, and PaintPatchedText then draws none.
    if (Classic) Patch.setAlphaF(0.85);
    DrawText(Canvas, Centre(View, State.X, State.Y), StateNumberName(Index), Size, true,
             Selected ? Theme.Accent : Theme.Label, Patch);
}
