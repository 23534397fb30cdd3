// The Classic look: the graphic library's pictures for the states, the
// arrow heads and the first-state arrow, red and green lines, and labels in
// framed boxes.
#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QPointF>

#include "model/machine.h"
#include "model/selection.h"
#include "render/display_options.h"
#include "render/graphic_library.h"
#include "render/machine_art.h"
#include "render/machine_items.h"
#include "render/machine_painter.h"
#include "render/painter_parts.h"
#include "render/primitives.h"
#include "render/theme.h"
#include "render/view_mapping.h"

namespace {

const QColor Red(255, 0, 0);
const QColor Green(0, 128, 0);
const QColor Blue(0, 0, 255);
const QColor White(255, 255, 255);

constexpr int LabelFontHeight = 16;

// The label font is the same for every label; building it once spares a
// font look-up per label on every redraw.
const QFont& LabelFont()
{
    static const QFont Font = [] {
        QFont F(QStringLiteral("Courier New"));
        F.setPixelSize(LabelFontHeight);
        F.setStyleHint(QFont::TypeWriter);
        return F;
    }();
    return Font;
}

// The label font at a zoom: the text is laid out at the zoomed size, not
// blown up from the 100 % picture.
QFont LabelFont(double Scale)
{
    if (Scale == 1.0) return LabelFont();
    QFont F = LabelFont();
    F.setPixelSize(std::max(1, static_cast<int>(std::lround(LabelFontHeight * Scale))));
    return F;
}

// A pen width at a zoom: whole pixels at 100 %, where lines fill pixel rows
// exactly; at other zooms the width grows with the drawing.
int ScaledWidth(int Width, const TViewMapping& View)
{
    return View.IsUnscaled() ? Width : std::max(1, static_cast<int>(std::lround(View.Length(Width))));
}

const std::string& StateItemName(TStateKind Kind)
{
    static const std::string Names[] = {"State_normal", "State_accept", "State_accept_and_end",
                                        "State_fail_and_end"};
    static const std::string None;
    switch (Kind) {
    case skNormal:
    case skAccept:
    case skAcceptAndEnd:
    case skFailAndEnd:
        return Names[Kind];
    }
    return None;
}

// A label box drawn once and kept: labels repeat across transitions and
// redraws, and laying out text is the dearest part of drawing a machine.
// Used by the main thread only, where all drawing happens.
struct TLabelPicture {
    QImage Picture;  // the whole box, frame included; opaque
    int DX, DY;      // its top-left corner relative to the anchor
};

// The box's rounding puts it half a pixel either way depending on whether the
// anchor is odd or even, so the parity of the anchor is part of the key.
const TLabelPicture& LabelPicture(const std::string& Text, const QColor& TextColour, const QColor& FrameColour,
                                  int FrameWidth, int X, int Y, double Scale)
{
    static std::unordered_map<std::string, TLabelPicture> Cache;
    constexpr std::size_t CacheLimit = 4096;

    const int PX = X & 1, PY = Y & 1;
    std::string Key = Text;
    Key.push_back('\0');
    Key += std::to_string(TextColour.rgb()) + ':' + std::to_string(FrameColour.rgb()) + ':' +
           std::to_string(FrameWidth) + ':' + char('0' + PX) + char('0' + PY);
    if (Scale != 1.0) Key += ':' + std::to_string(Scale);
    if (auto Found = Cache.find(Key); Found != Cache.end()) return Found->second;
    if (Cache.size() >= CacheLimit) Cache.clear();

    static const QImage Probe(1, 1, QImage::Format_RGB32);
    const QFont Font = LabelFont(Scale);
    const QSize Extent = TextExtent(QFontMetrics(Font, &Probe), Text);
    const TLabelBox Box = LabelBox(Extent.width(), Extent.height(), FrameWidth, PX, PY);
    const int Half = std::max(FrameWidth, 1) / 2;
    const QRect Outer(QPoint(Box.Left - Half, Box.Top - Half), QPoint(Box.Right - 1 + Half, Box.Bottom - 1 + Half));

    TLabelPicture Label{QImage(Outer.size(), QImage::Format_RGB32), Outer.left() - PX, Outer.top() - PY};
    Label.Picture.fill(White);
    {
        QPainter Canvas(&Label.Picture);
        Canvas.translate(-Outer.left(), -Outer.top());
        DrawTextLabel(Text, Font, TextColour, White, FrameWidth, FrameColour, PX, PY, Canvas);
    }
    return Cache.emplace(std::move(Key), std::move(Label)).first->second;
}

// The pictures' discs are opaque, so the class's fill is multiplied over
// them: the pale disc takes the fill, the dark marks and the ring stay as
// they are, as if the fill lay under them. It reaches as far as a state of
// the vector looks does, a halo around the smaller picture, so a class
// shows as plainly here as there.
void DrawClassicClassFill(QPainter& Canvas, const TViewMapping& View, const TState& State, const QColor& Fill)
{
    TAntialiasing Smooth(Canvas);
    Canvas.save();
    Canvas.setCompositionMode(QPainter::CompositionMode_Multiply);
    Canvas.setPen(Qt::NoPen);
    Canvas.setBrush(Fill);
    const double Radius = View.Length(static_cast<int>(std::lround(ThemeOf(TLook::Modern).StateRadius)));
    Canvas.drawEllipse(PixelCentre(View.SurfaceX(State.X), View.SurfaceY(State.Y)), Radius, Radius);
    Canvas.restore();
}

}  // namespace

void DrawClassicState(QPainter& Canvas, const TViewMapping& View, const TGraphicLibrary* Library,
                      const TState& State, const TSymbolSet& Alphabet, bool Selected)
{
    const std::string& Name = StateItemName(State.Kind);
    if (Name.empty()) return;
    int Frame = 0;
    if (Selected)
        Frame = 1;
    else if (State.HasFreeSymbols(Alphabet))
        Frame = 2;  // some symbol leads nowhere from here
    DrawItem(Canvas, View, Library, Name, Frame, View.SurfaceX(State.X), View.SurfaceY(State.Y), 0);
}

void DrawClassicLine(QPainter& Canvas, const TViewMapping& View, const TGraphicLibrary* Library,
                     const TTransition& Transition, bool Selected, bool Uncovered)
{
    const TState* Source = Transition.Source;
    const TState* Target = Transition.Target;
    if (!Source || !Target) return;
    const TTransitionKind Kind = Transition.Kind;
    const double Angle = Transition.Angle;
    TAntialiasing Smooth(Canvas);
    QPen Pen(Selected ? Green : (Uncovered ? UntestedGrey : Red));
    Pen.setWidth(ScaledWidth(Selected ? 3 : 1, View));
    Pen.setStyle(Uncovered ? Qt::DashLine : Kind == ekElse ? Qt::DashDotLine : Qt::SolidLine);
    Pen.setCapStyle(Qt::FlatCap);
    // Most transitions share one pen; changing the painter's pen is not free.
    if (Canvas.pen() != Pen) Canvas.setPen(Pen);

    if (Transition.IsLoop()) {
        const TModelPoint Offset = Transition.LoopCentre();
        const std::int32_t Radius = Transition.Radius;
        const QBrush Brush = Canvas.brush();
        Canvas.setBrush(Qt::NoBrush);
        const QPointF Centre = PixelCentre(View.SurfaceX(std::int64_t{Source->X} + Offset.X),
                                           View.SurfaceY(std::int64_t{Source->Y} + Offset.Y));
        Canvas.drawEllipse(Centre, View.Length(Radius), View.Length(Radius));
        Canvas.setBrush(Brush);
    } else {
        int SX, SY;
        Transition.ReverseOffset(SX, SY);
        const auto At = [&View, SX, SY](const TState& State) {
            return PixelCentre(View.SurfaceX(std::int64_t{State.X} + SX), View.SurfaceY(std::int64_t{State.Y} + SY));
        };
        Canvas.drawLine(At(*Source), At(*Target));
        const TMachineArt* Art = (View.IsUnscaled() && IsRaster(Canvas)) || !Library
                                     ? nullptr
                                     : FindMachineArt("StateEventLineArrow");
        // At 100 % the arrow picture shared by every line at this angle.
        const TArrowPicture Arrow =
            View.IsUnscaled() && Library ? Library->SharedArrow(Selected, Angle) : TArrowPicture{};
        if (Arrow.Bitmap || Art) {
            for (int Index = 1; Index <= 3; ++Index) {
                int AX, AY;
                Transition.ArrowAnchor(Index, AX, AY);
                if (Art)
                    DrawArt(Canvas, *Art, Selected ? 1 : 0, View.SurfaceX(AX), View.SurfaceY(AY), Angle, View.Scale());
                else
                    DrawBitmap(Canvas, Arrow.Bitmap.get(), View.SurfaceX(AX), View.SurfaceY(AY), Arrow.OriginX,
                               Arrow.OriginY);
            }
        }
    }
    // The pen is left solid, in the colour and width of this transition.
    if (Pen.style() != Qt::SolidLine) {
        Pen.setStyle(Qt::SolidLine);
        Canvas.setPen(Pen);
    }
}

void DrawClassicLabel(QPainter& Canvas, const TViewMapping& View, const TTransition& Transition,
                      const TSymbolSet& Alphabet, bool Selected, bool Compact)
{
    if (!Transition.ShowLabel || !Transition.Source || !Transition.Target) return;
    const bool Else = Transition.Kind == ekElse;
    const QColor& TextColour = (Else != Selected) ? Red : Blue;
    const QColor& FrameColour = Selected ? Green : (Else ? Blue : Red);
    const int FrameWidth = ScaledWidth(Selected ? 3 : 1, View);
    int LX, LY;
    Transition.LabelAnchor(LX, LY);
    const int X = View.SurfaceX(LX), Y = View.SurfaceY(LY);
    const TLabelPicture& Label = LabelPicture(Transition.LabelText(Alphabet, Compact), TextColour, FrameColour,
                                              FrameWidth, X, Y, View.Scale());
    Canvas.drawImage(QPoint(X + Label.DX, Y + Label.DY), Label.Picture);
}

void TClassicPainter::PaintTransitions(QPainter& Canvas, const TScene& Scene) const
{
    const TMachine& Machine = Scene.Machine;
    const TViewMapping& View = Scene.View;
    if (!Machine.States.empty()) {
        const TState& First = *Machine.States.front();
        DrawItem(Canvas, View, Library, "Starting_state", 0, View.SurfaceX(First.X), View.SurfaceY(First.Y),
                 Machine.FirstStateArrowAngle);
    }
    const auto& Transitions = Machine.Transitions;
    {
        // Smooth lines and circles; pictures and text are placed on whole
        // pixels and gain nothing from it, but would be blended more slowly.
        TAntialiasing Smooth(Canvas);
        const std::vector<std::uint8_t>* Covered = Scene.Options.CoveredTransitions;
        const bool Coverage = Covered && Covered->size() == Transitions.size();
        for (std::size_t Index = 0; Index < Transitions.size(); ++Index)
            if (Scene.Area.ShowsTransition(*Transitions[Index]))
                DrawClassicLine(Canvas, View, Library, *Transitions[Index], Scene.Selection.Has(Transitions[Index]),
                         Coverage && !(*Covered)[Index]);
    }
    for (const TTransition* Transition : Transitions)
        if (Scene.Area.ShowsTransition(*Transition))
            DrawClassicLabel(Canvas, View, *Transition, Machine.Alphabet, Scene.Selection.Has(Transition),
                      Scene.Options.CompactLabels);
}

void TClassicPainter::PaintStates(QPainter& Canvas, const TScene& Scene) const
{
    const TMachine& Machine = Scene.Machine;
    for (std::size_t Index = 0; Index < Machine.States.size(); ++Index) {
        const TState& State = *Machine.States[Index];
        if (!Scene.Area.ShowsState(State)) continue;
        const bool Selected = Scene.Selection.Has(&State);
        DrawClassicState(Canvas, Scene.View, Library, State, Machine.Alphabet, Selected);
        if (const QColor* Fill = StateClassFill(Machine, Scene.Options, Index))
            DrawClassicClassFill(Canvas, Scene.View, State, *Fill);
        if (StateNumbered(Machine, Scene.Options, Index)) DrawStateNumber(Canvas, Scene.View, State, Index, Selected, Scene.Theme);
    }
}

void TClassicPainter::PaintStateMarker(QPainter& Canvas, const TScene& Scene, const TState& State, int Frame,
                                       int Angle) const
{
    DrawItem(Canvas, Scene.View, Library, "Anim_state", Frame, Scene.View.SurfaceX(State.X),
             Scene.View.SurfaceY(State.Y), Angle);
}
