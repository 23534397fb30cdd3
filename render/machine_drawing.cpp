// Drawing one machine onto the surface: the first-state arrow, the
// transitions with their labels, the animation markers and the states. The
// order of TMachine::Draw is the layering: later items cover earlier ones.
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
#include "render/machine_art.h"
#include "render/modern_drawing.h"
#include "render/theme.h"
#include "render/primitives.h"
#include "render/view_mapping.h"

namespace {

const QColor Red(255, 0, 0);
const QColor Green(0, 128, 0);
const QColor Blue(0, 0, 255);
const QColor White(255, 255, 255);
// What no test's run reaches, on every look's background.
const QColor UntestedGrey(150, 150, 150);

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

bool IsRaster(const QPainter& Canvas)
{
    return Canvas.device() && Canvas.device()->devType() == QInternal::Image;
}

// The art of a picture: as vectors on a vector device (an exported SVG or
// PDF stays sharp at any size), from the cache of pictures on the surface.
void DrawArt(QPainter& Canvas, const TMachineArt& Art, int Frame, int X, int Y, double Angle, double Scale)
{
    if (Frame < 0 || Frame >= Art.Frames) return;
    if (!IsRaster(Canvas)) {
        PaintMachineArt(Canvas, Art, Frame, X, Y, Angle, Scale);
        return;
    }
    const TArtPicture& Picture = ArtPicture(Art, Frame, Scale, Angle);
    DrawBitmap(Canvas, &Picture.Picture, X, Y, Picture.OriginX, Picture.OriginY);
}

// A library picture on the surface at 100 %; at any other zoom, or on a
// vector device, its art at the size drawn, so that it stays sharp.
void DrawItem(QPainter& Canvas, const TViewMapping& View, const TPictureSource* Library, const std::string& Name,
              int Frame, int X, int Y, double Angle)
{
    if (View.IsUnscaled() && IsRaster(Canvas)) {
        DrawGraphicItem(Canvas, Library, Name, Frame, X, Y, Angle);
    } else if (const TMachineArt* Art = Library ? FindMachineArt(Name) : nullptr) {
        DrawArt(Canvas, *Art, Frame, X, Y, Angle, View.Scale());
    }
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

// Lines and circles are drawn antialiased through pixel centres, so a
// straight line of width 1 or 3 covers exactly 1 or 3 whole pixel rows.
QPointF PixelCentre(int X, int Y) { return QPointF(X + 0.5, Y + 0.5); }

// Restores the painter's antialiasing hint when a drawing step ends.
class TAntialiasing {
public:
    explicit TAntialiasing(QPainter& Canvas) : Canvas(Canvas), Was(Canvas.testRenderHint(QPainter::Antialiasing))
    {
        if (!Was) Canvas.setRenderHint(QPainter::Antialiasing, true);
    }
    ~TAntialiasing()
    {
        if (!Was) Canvas.setRenderHint(QPainter::Antialiasing, false);
    }
    TAntialiasing(const TAntialiasing&) = delete;
    TAntialiasing& operator=(const TAntialiasing&) = delete;

private:
    QPainter& Canvas;
    bool Was;
};

// The part of the model a drawing onto the window's surface can show, so that
// a machine far bigger than the view costs only what is in sight. Other
// devices (pictures for export, painters with a transform) get everything.
class TVisibleArea {
public:
    TVisibleArea(const QPainter& Canvas, const TViewMapping& View)
    {
        const QPaintDevice* Device = Canvas.device();
        if (!Device || Device->devType() != QInternal::Image || !Canvas.transform().isIdentity()) return;
        const double Ratio = Device->devicePixelRatioF();
        const int Width = static_cast<int>(std::ceil(Device->width() / Ratio));
        const int Height = static_cast<int>(std::ceil(Device->height() / Ratio));
        All = false;
        Left = View.ModelX(0);
        Right = View.ModelX(Width);
        Top = View.ModelY(0);
        Bottom = View.ModelY(Height);
    }
    // Whether the box around (X, Y) reaching Reach model units either way
    // meets the surface.
    bool Shows(std::int64_t X, std::int64_t Y, std::int64_t Reach) const
    {
        return Shows(X, Y, X, Y, Reach);
    }
    bool Shows(std::int64_t X1, std::int64_t Y1, std::int64_t X2, std::int64_t Y2, std::int64_t Reach) const
    {
        return All || (std::max(X1, X2) + Reach >= Left && std::min(X1, X2) - Reach <= Right &&
                       std::max(Y1, Y2) + Reach >= Top && std::min(Y1, Y2) - Reach <= Bottom);
    }

private:
    bool All = true;
    std::int64_t Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// How far from a state's centre its pictures reach (the animation marker,
// the first-state arrow), and from a line its label and arrow heads, in
// model units.
constexpr std::int64_t StateReach = 64;
constexpr std::int64_t LineReach = 48;

bool ShowsTransition(const TVisibleArea& Area, const TTransition& Transition)
{
    if (!Transition.Source || !Transition.Target) return false;
    // A loop lies within two radii of its state.
    const std::int64_t Reach = Transition.IsLoop() ? 2 * std::int64_t{Transition.Radius} + LineReach : LineReach;
    return Area.Shows(Transition.Source->X, Transition.Source->Y, Transition.Target->X, Transition.Target->Y, Reach);
}

// The pictures' discs are opaque, so the class's fill is multiplied over the
// inside of the ring: the pale disc takes the fill, the dark marks and the
// ring stay as they are, as if the fill lay under them.
void DrawClassicClassFill(QPainter& Canvas, const TViewMapping& View, const TState& State, const QColor& Fill)
{
    TAntialiasing Smooth(Canvas);
    Canvas.save();
    Canvas.setCompositionMode(QPainter::CompositionMode_Multiply);
    Canvas.setPen(Qt::NoPen);
    Canvas.setBrush(Fill);
    const double Radius = View.Length(13);  // the ring's inner edge in the pictures
    Canvas.drawEllipse(PixelCentre(View.SurfaceX(State.X), View.SurfaceY(State.Y)), Radius, Radius);
    Canvas.restore();
}

}  // namespace

void TMachine::Draw(QPainter& Canvas, const TViewMapping& View) const
{
    TMachineGuard Guard(MachineLock());
    const TVisibleArea Area(Canvas, View);
    const TTheme& Theme = ThemeOf(LookFromNumber(Look));
    const bool Vector = Theme.Look != TLook::Classic;
    const TModernCulling Culling{[&Area](const TState& State) { return Area.Shows(State.X, State.Y, StateReach); },
                                 [&Area](const TTransition& Transition) { return ShowsTransition(Area, Transition); }};

    if (Vector) {
        DrawModernFirstArrow(*this, Canvas, View, Theme);
        DrawModernTransitions(*this, Canvas, View, Theme, Culling);
    } else {
        if (!States.empty()) {
            const TState& First = *States.front();
            DrawItem(Canvas, View, GraphicLibrary, "Starting_state", 0, View.SurfaceX(First.X),
                     View.SurfaceY(First.Y), FirstStateArrowAngle);
        }
        {
            // Smooth lines and circles; pictures and text are placed on whole
            // pixels and gain nothing from it, but would be blended more slowly.
            TAntialiasing Smooth(Canvas);
            const bool Coverage = CoveredTransitions && CoveredTransitions->size() == Transitions.size();
            for (std::size_t Index = 0; Index < Transitions.size(); ++Index)
                if (ShowsTransition(Area, *Transitions[Index]))
                    Transitions[Index]->DrawLine(Canvas, View, Coverage && !(*CoveredTransitions)[Index]);
        }
        for (const TTransition* Transition : Transitions)
            if (ShowsTransition(Area, *Transition)) Transition->DrawLabel(Canvas, View, Alphabet, CompactLabels);
    }

    // Each animation field is read once: the render thread may be writing it.
    const bool ShowMarker = Animating.load();
    if (ShowMarker) {
        if (const TTransition* Current = AnimationCurrent.Transition())
            Current->DrawAnimationMarker(Canvas, View, Anim.TransitionFrame.load(), Anim.TransitionStep.load());
    }
    if (Vector) {
        DrawModernStates(*this, Canvas, View, Theme, Culling);
    } else {
        for (std::size_t Index = 0; Index < States.size(); ++Index) {
            const TState& State = *States[Index];
            if (!Area.Shows(State.X, State.Y, StateReach)) continue;
            State.Draw(Canvas, View, Alphabet);
            if (const QColor* Fill = StateClassFill(*this, Index, Theme.Look))
                DrawClassicClassFill(Canvas, View, State, *Fill);
            if (StateNumbers) DrawStateNumber(Canvas, View, State, Index, Theme);
        }
    }
    if (CoveredStates && CoveredStates->size() == States.size()) {
        // A grey ring around each state no test's run visits.
        TAntialiasing Smooth(Canvas);
        const QPen Ring(UntestedGrey, std::max(1.5, View.Length(3)));
        Canvas.setPen(Ring);
        const QBrush Brush = Canvas.brush();
        Canvas.setBrush(Qt::NoBrush);
        const double Radius = View.Length(static_cast<int>(std::lround(Theme.StateRadius)) + 5);
        for (std::size_t Index = 0; Index < States.size(); ++Index) {
            const TState& State = *States[Index];
            if ((*CoveredStates)[Index] || !Area.Shows(State.X, State.Y, StateReach)) continue;
            Canvas.drawEllipse(PixelCentre(View.SurfaceX(State.X), View.SurfaceY(State.Y)), Radius, Radius);
        }
        Canvas.setBrush(Brush);
    }
    if (ShowMarker) {
        if (const TState* Current = AnimationCurrent.State()) {
            // The comet circles the larger states of the vector looks further out.
            const double Grow = Theme.StateRadius / ThemeOf(TLook::Classic).StateRadius;
            const int X = View.SurfaceX(Current->X), Y = View.SurfaceY(Current->Y);
            if (Vector) {
                if (const TMachineArt* Art = FindMachineArt("Anim_state"))
                    DrawArt(Canvas, *Art, Anim.StateFrame.load(), X, Y, Anim.StateAngle.load(), View.Scale() * Grow);
            } else {
                DrawItem(Canvas, View, GraphicLibrary, "Anim_state", Anim.StateFrame.load(), X, Y,
                         Anim.StateAngle.load());
            }
        }
    }
}

void TState::Draw(QPainter& Canvas, const TViewMapping& View, const TSymbolSet& Alphabet) const
{
    const std::string& Name = StateItemName(Kind);
    if (Name.empty()) return;
    int Frame = 0;
    if (Selected)
        Frame = 1;
    else if (HasFreeSymbols(Alphabet))
        Frame = 2;  // some symbol leads nowhere from here
    DrawItem(Canvas, View, GraphicLibrary, Name, Frame, View.SurfaceX(X), View.SurfaceY(Y), 0);
}

void TTransition::DrawLine(QPainter& Canvas, const TViewMapping& View, bool Uncovered) const
{
    if (!Source || !Target) return;
    TAntialiasing Smooth(Canvas);
    QPen Pen(Selected ? Green : (Uncovered ? UntestedGrey : Red));
    Pen.setWidth(ScaledWidth(Selected ? 3 : 1, View));
    Pen.setStyle(Uncovered ? Qt::DashLine : Kind == ekElse ? Qt::DashDotLine : Qt::SolidLine);
    Pen.setCapStyle(Qt::FlatCap);
    // Most transitions share one pen; changing the painter's pen is not free.
    if (Canvas.pen() != Pen) Canvas.setPen(Pen);

    if (IsLoop()) {
        const TModelPoint Offset = LoopCentre();
        const QBrush Brush = Canvas.brush();
        Canvas.setBrush(Qt::NoBrush);
        const QPointF Centre = PixelCentre(View.SurfaceX(std::int64_t{Source->X} + Offset.X),
                                           View.SurfaceY(std::int64_t{Source->Y} + Offset.Y));
        Canvas.drawEllipse(Centre, View.Length(Radius), View.Length(Radius));
        Canvas.setBrush(Brush);
    } else {
        int SX, SY;
        ReverseOffset(SX, SY);
        const auto At = [&View, SX, SY](const TState& State) {
            return PixelCentre(View.SurfaceX(std::int64_t{State.X} + SX), View.SurfaceY(std::int64_t{State.Y} + SY));
        };
        Canvas.drawLine(At(*Source), At(*Target));
        const TMachineArt* Art = (View.IsUnscaled() && IsRaster(Canvas)) || !GraphicLibrary
                                     ? nullptr
                                     : FindMachineArt("StateEventLineArrow");
        // At 100 % the arrow picture shared by every line at this angle.
        const TArrowPicture Arrow =
            View.IsUnscaled() && GraphicLibrary ? GraphicLibrary->SharedArrow(Selected, Angle) : TArrowPicture{};
        if (Arrow.Bitmap || Art) {
            for (int Index = 1; Index <= 3; ++Index) {
                int AX, AY;
                ArrowAnchor(Index, AX, AY);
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

void TTransition::DrawLabel(QPainter& Canvas, const TViewMapping& View, const TSymbolSet& Alphabet,
                            bool Compact) const
{
    if (!ShowLabel || !Source || !Target) return;
    const bool Else = Kind == ekElse;
    const QColor& TextColour = (Else != Selected) ? Red : Blue;
    const QColor& FrameColour = Selected ? Green : (Else ? Blue : Red);
    const int FrameWidth = ScaledWidth(Selected ? 3 : 1, View);
    int LX, LY;
    LabelAnchor(LX, LY);
    const int X = View.SurfaceX(LX), Y = View.SurfaceY(LY);
    const TLabelPicture& Label =
        LabelPicture(LabelText(Alphabet, Compact), TextColour, FrameColour, FrameWidth, X, Y, View.Scale());
    Canvas.drawImage(QPoint(X + Label.DX, Y + Label.DY), Label.Picture);
}

void TTransition::DrawAnimationMarker(QPainter& Canvas, const TViewMapping& View, int Frame, int Step) const
{
    if (!Source || !Target) return;
    int X, Y;
    AnimationMarkerPosition(Step, X, Y);
    double MarkerAngle = Angle;
    int SX = 0, SY = 0;
    if (IsLoop()) {
        // Faces along the circle in the direction of travel.
        MarkerAngle = 135 + Angle - 30.0 * Step - 90;
    } else {
        ReverseOffset(SX, SY);
    }
    DrawItem(Canvas, View, GraphicLibrary, "Anim_event", Frame, View.SurfaceX(std::int64_t{X} + SX),
                    View.SurfaceY(std::int64_t{Y} + SY), MarkerAngle);
}
