// The layering every look shares, and the parts of it that look the same in
// each: the marker on a transition and the rings of the states no test
// visits. Later items cover earlier ones.
#include "render/machine_painter.h"

#include <algorithm>
#include <cmath>

#include <QBrush>
#include <QPaintDevice>
#include <QPen>

#include "model/machine.h"
#include "model/selection.h"
#include "render/animation.h"  // TAnimationMarker
#include "render/display_options.h"
#include "render/graphic_library.h"
#include "render/machine_art.h"
#include "render/machine_items.h"
#include "render/painter_parts.h"
#include "render/primitives.h"
#include "render/view_mapping.h"

namespace {

// How far from a state's centre its pictures reach (the animation marker,
// the first-state arrow), and from a line its label and arrow heads, in
// model units.
constexpr std::int64_t StateReach = 64;
// In model units, so the margin grows with the zoom like the drawing. An item that reaches further
// than this from its line would vanish at the surface's edge while part of it should still show.
constexpr std::int64_t LineReach = 48;

// A grey ring around each state no test's run visits.
void PaintCoverageRings(QPainter& Canvas, const TMachinePainter::TScene& Scene)
{
    // The flags go by state index, so a list whose size differs from the machine's states draws no
    // rings rather than marking wrong ones.
    const std::vector<std::uint8_t>* Covered = Scene.Options.CoveredStates;
    const auto& States = Scene.Machine.States;
    if (!Covered || Covered->size() != States.size()) return;
    const TViewMapping& View = Scene.View;
    TAntialiasing Smooth(Canvas);
    // Three model units wide, but at least 1.5 on the surface, so the ring stays visible when
    // zoomed far out.
    const QPen Ring(UntestedGrey, std::max(1.5, View.Length(3)));
    Canvas.setPen(Ring);
    const QBrush Brush = Canvas.brush();
    Canvas.setBrush(Qt::NoBrush);
    // Rounded first, then widened by 5 model units: a StateRadius of 20.4 gives 25 before scaling.
    const double Radius = View.Length(static_cast<int>(std::lround(Scene.Theme.StateRadius)) + 5);
    for (std::size_t Index = 0; Index < States.size(); ++Index) {
        const TState& State = *States[Index];
        if ((*Covered)[Index] || !Scene.Area.ShowsState(State)) continue;
        Canvas.drawEllipse(PixelCentre(View.SurfaceX(State.X), View.SurfaceY(State.Y)), Radius, Radius);
    }
    Canvas.setBrush(Brush);
}

// A ring in the selection's colour around each state a message names.
void PaintNamedRings(QPainter& Canvas, const TMachinePainter::TScene& Scene)
{
    const std::vector<std::uint8_t>& Named = Scene.Options.NamedStates;
    const auto& States = Scene.Machine.States;
    if (Named.size() != States.size()) return;
    const TViewMapping& View = Scene.View;
    TAntialiasing Smooth(Canvas);
    // Saved after Smooth has set its hint and restored before Smooth ends, so the two undo their
    // changes in nested order.
    Canvas.save();
    Canvas.setPen(QPen(Scene.Theme.Accent, std::max(2.0, View.Length(4))));
    Canvas.setBrush(Qt::NoBrush);
    // With 9 against the coverage ring's 5, a state can carry both: widths 3 and 4 cover 3.5 to
    // 6.5 and 7 to 11 units beyond the radius, until the minimum pen widths take over at small
    // zooms.
    const double Radius = View.Length(static_cast<int>(std::lround(Scene.Theme.StateRadius)) + 9);
    for (std::size_t Index = 0; Index < States.size(); ++Index) {
        const TState& State = *States[Index];
        if (!Named[Index] || !Scene.Area.ShowsState(State)) continue;
        Canvas.drawEllipse(PixelCentre(View.SurfaceX(State.X), View.SurfaceY(State.Y)), Radius, Radius);
    }
    Canvas.restore();
}

}  // namespace

// Works out the model rectangle behind the surface. The early return leaves All set, so culling is
// off for anything but an untransformed image; with a transform, surface pixels would no longer
// match what View computes.
TVisibleArea::TVisibleArea(const QPainter& Canvas, const TViewMapping& View)
{
    const QPaintDevice* Device = Canvas.device();
    if (!Device || Device->devType() != QInternal::Image || !Canvas.transform().isIdentity()) return;
    // The device counts physical pixels while painting uses logical ones. Rounding up keeps a
    // partly covered last pixel: 1001 pixels at ratio 2 give 501.
    const double Ratio = Device->devicePixelRatioF();
    const int Width = static_cast<int>(std::ceil(Device->width() / Ratio));
    const int Height = static_cast<int>(std::ceil(Device->height() / Ratio));
    All = false;
    Left = View.ModelX(0);
    Right = View.ModelX(Width);
    Top = View.ModelY(0);
    Bottom = View.ModelY(Height);
}

bool TVisibleArea::ShowsState(const TState& State) const { return Shows(State.X, State.Y, StateReach); }

bool TVisibleArea::ShowsTransition(const TTransition& Transition) const
{
    // Both ends are read below, so a transition missing either one counts as out of sight.
    if (!Transition.Source || !Transition.Target) return false;
    // A loop lies within two radii of its state.
    const std::int64_t Reach = Transition.IsLoop() ? 2 * std::int64_t{Transition.Radius} + LineReach : LineReach;
    // Tests the box spanned by both ends, grown by Reach: 48 for a line, 108 for a loop of radius
    // 30. A slanting line may pass although it misses the surface, which costs a needless drawing
    // but loses nothing.
    return Shows(Transition.Source->X, Transition.Source->Y, Transition.Target->X, Transition.Target->Y, Reach);
}

void DrawTransitionMarker(QPainter& Canvas, const TViewMapping& View, const TGraphicLibrary* Library,
                          const TTransition& Transition, int Frame, int Step)
{
    if (!Transition.Source || !Transition.Target) return;
    int X, Y;
    Transition.AnimationMarkerPosition(Step, X, Y);
    double MarkerAngle = Transition.Angle;
    int SX = 0, SY = 0;
    if (Transition.IsLoop()) {
        // Faces along the circle in the direction of travel.
        MarkerAngle = 135 + Transition.Angle - 30.0 * Step - 90;
    } else {
        // Only a line is shifted; for a loop both offsets stay 0.
        Transition.ReverseOffset(SX, SY);
    }
    DrawItem(Canvas, View, Library, "Anim_event", Frame, View.SurfaceX(std::int64_t{X} + SX),
             View.SurfaceY(std::int64_t{Y} + SY), MarkerAngle);
}

bool IsRaster(const QPainter& Canvas)
{
    return Canvas.device() && Canvas.device()->devType() == QInternal::Image;
}

void DrawArt(QPainter& Canvas, const TMachineArt& Art, int Frame, int X, int Y, double Angle, double Scale)
{
    // A frame outside the art's range draws nothing, on either kind of device.
    if (Frame < 0 || Frame >= Art.Frames) return;
    if (!IsRaster(Canvas)) {
        PaintMachineArt(Canvas, Art, Frame, X, Y, Angle, Scale);
        return;
    }
    const TArtPicture& Picture = ArtPicture(Art, Frame, Scale, Angle);
    DrawBitmap(Canvas, &Picture.Picture, X, Y, Picture.OriginX, Picture.OriginY);
}

void DrawItem(QPainter& Canvas, const TViewMapping& View, const TGraphicLibrary* Library, const std::string& Name,
              int Frame, int X, int Y, double Angle)
{
    // Both conditions must hold for the library picture. Otherwise the art is looked up by the
    // same name, and a name without art draws nothing.
    if (View.IsUnscaled() && IsRaster(Canvas)) {
        DrawGraphicItem(Canvas, Library, Name, Frame, X, Y, Angle);
    } else if (const TMachineArt* Art = Library ? FindMachineArt(Name) : nullptr) {
        DrawArt(Canvas, *Art, Frame, X, Y, Angle, View.Scale());
    }
}

const QColor* StateClassFill(const TMachine& Machine, const TDisplayOptions& Options, std::size_t Index)
{
    const std::vector<int>& Slots = Options.StateClassFills;
    // A negative slot means no fill. The size check comes first, as it makes indexing with a valid
    // state index sound.
    if (Slots.size() != Machine.States.size() || Slots[Index] < 0) return nullptr;
    const std::vector<QColor>& Fills = ClassFills(Options.Look);
    // More classes than colours reuse them from the start: slot 9 of 8 fills takes fill 1. The
    // pointer leads into the look's own list, so the caller must not delete it.
    return &Fills[static_cast<std::size_t>(Slots[Index]) % Fills.size()];
}

bool StateNumbered(const TMachine& Machine, const TDisplayOptions& Options, std::size_t Index)
{
    if (Options.StateNumbers) return true;
    const std::vector<std::uint8_t>& Named = Options.NamedStates;
    return Named.size() == Machine.States.size() && Named[Index] != 0;
}

void TMachinePainter::Paint(QPainter& Canvas, const TMachine& Machine, const TViewMapping& View,
                            const TDisplayOptions& Options, const TSelection* Selection,
                            const TAnimationMarker* Marker) const
{
    // Gives the scene's reference something to bind to when no selection is passed.
    static const TSelection NoSelection;
    // Held until Paint returns, so the looks' overrides run under the lock and can read the
    // machine throughout.
    TMachineGuard Guard(MachineLock());
    const TVisibleArea Area(Canvas, View);
    // Holds references only, some to locals of this call, so an override must not keep the scene.
    const TScene Scene{Machine, View, Options, Selection ? *Selection : NoSelection, ThemeOf(Options.Look), Area};

    PaintTransitions(Canvas, Scene);
    if (Marker && Marker->Transition)
        DrawTransitionMarker(Canvas, View, Library, *Marker->Transition, Marker->TransitionFrame,
                             Marker->TransitionStep);
    PaintStates(Canvas, Scene);
    PaintCoverageRings(Canvas, Scene);
    PaintNamedRings(Canvas, Scene);
    // Comes last so that no ring covers it. A marker may name a transition, a state, both or
    // neither.
    if (Marker && Marker->State) PaintStateMarker(Canvas, Scene, *Marker->State, Marker->StateFrame, Marker->StateAngle);
}

std::unique_ptr<TMachinePainter> MakePainter(TLook Look, const TGraphicLibrary* Library)
{
    // Every look other than Classic gets the vector painter. The painter keeps the bare Library
    // pointer, so the library must outlive it.
    if (Look == TLook::Classic) return std::make_unique<TClassicPainter>(Library);
    return std::make_unique<TVectorPainter>(Library);
}

void PaintMachine(QPainter& Canvas, const TMachine& Machine, const TViewMapping& View, const TDisplayOptions& Options,
                  const TGraphicLibrary* Library, const TSelection* Selection, const TAnimationMarker* Marker)
{
    // Chooses as MakePainter does, so a new look's painter has to be added in both. The painter
    // lives on the stack for this one drawing.
    if (Options.Look == TLook::Classic)
        TClassicPainter(Library).Paint(Canvas, Machine, View, Options, Selection, Marker);
    else
        TVectorPainter(Library).Paint(Canvas, Machine, View, Options, Selection, Marker);
}
