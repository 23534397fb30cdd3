// Zooming and fitting the view: the controller's side of the View menu.
#include <algorithm>
#include <climits>
#include <cmath>

#include "app/appcontrol.h"
#include "app/zoom.h"
#include "model/machine.h"

namespace {
// Room around the states' centres when fitting: a state's picture and a
// loop or label beside it.
constexpr double FitMargin = 60.0;
}  // namespace

void TApplicationControl::SetZoom(double NewZoom, int AnchorX, int AnchorY) {
    if (Anim.Running) return;  // the view belongs to the marker meanwhile
    NewZoom = ClampZoom(NewZoom);
    const double OldZoom = Zoom.load();
    if (NewZoom == OldZoom) return;
    OffsetX.store(OffsetForZoom(ViewWidth, OffsetX.load(), AnchorX, OldZoom, NewZoom));
    OffsetY.store(OffsetForZoom(ViewHeight, OffsetY.load(), AnchorY, OldZoom, NewZoom));
    Zoom.store(NewZoom);
}

void TApplicationControl::FitMachine(double MaxZoom) {
    if (!Machine || Machine->States.empty() || Anim.Running || ViewWidth <= 0 || ViewHeight <= 0) return;
    double Left = INT_MAX, Top = INT_MAX, Right = INT_MIN, Bottom = INT_MIN;
    for (const auto& State : Machine->States) {
        Left = std::min(Left, static_cast<double>(State->X));
        Right = std::max(Right, static_cast<double>(State->X));
        Top = std::min(Top, static_cast<double>(State->Y));
        Bottom = std::max(Bottom, static_cast<double>(State->Y));
    }
    const double Width = Right - Left + 2 * FitMargin, Height = Bottom - Top + 2 * FitMargin;
    const double NewZoom = std::clamp(std::min(ViewWidth / Width, ViewHeight / Height), MinZoom, MaxZoom);
    Zoom.store(NewZoom);
    // The machine's middle at the view's centre.
    OffsetX.store(static_cast<int>(std::nearbyint(-(Left + Right) / 2 * NewZoom)));
    OffsetY.store(static_cast<int>(std::nearbyint(-(Top + Bottom) / 2 * NewZoom)));
}
