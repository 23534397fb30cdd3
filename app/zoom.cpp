#include "app/zoom.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "render/primitives.h"

namespace {
// Steps compare with a little slack: a third is not exact in binary.
constexpr double Slack = 1e-9;
}  // namespace

double ZoomStepIn(double Zoom) {
    for (double Step : ZoomSteps)
        if (Step > Zoom + Slack) return Step;
    return MaxZoom;
}

double ZoomStepOut(double Zoom) {
    for (auto Step = ZoomSteps.rbegin(); Step != ZoomSteps.rend(); ++Step)
        if (*Step < Zoom - Slack) return *Step;
    return MinZoom;
}

double ClampZoom(double Zoom) {
    if (!(Zoom == Zoom)) return 1.0;  // NaN
    return std::clamp(Zoom, MinZoom, MaxZoom);
}

int ZoomPercent(double Zoom) {
    return static_cast<int>(std::lround(Zoom * 100.0));
}

int OffsetForZoom(int Size, int Offset, int Anchor, double OldZoom, double NewZoom) {
    // The model point under the anchor, unrounded, before and after.
    const double Centre = Size - Size / 2.0;
    const double Origin = Centre + Offset;
    const double Model = (Anchor - Origin) / OldZoom;
    const double NewOrigin = Anchor - Model * NewZoom;
    const double NewOffset = std::nearbyint(NewOrigin - Centre);
    return static_cast<int>(std::clamp(NewOffset, -4.0 * SurfaceLimit, 4.0 * SurfaceLimit));
}
