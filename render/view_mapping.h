// The one way between model coordinates and the drawing surface. Drawing,
// hit testing, the grid and the view that follows the animation all take
// the same value, so a click always lands on what was drawn under it.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "render/primitives.h"

class TViewMapping {
public:
    constexpr TViewMapping() = default;
    // The model's origin at (OriginX, OriginY) on the surface.
    constexpr TViewMapping(int OriginX, int OriginY) : X0(OriginX), Y0(OriginY) {}

    // A Width x Height view scrolled by (OffsetX, OffsetY): the model's
    // origin lies at the centre plus the offset, the half pixel of an odd
    // size rounded to even.
    static TViewMapping ForView(int Width, int Height, int OffsetX, int OffsetY) {
        return {Centre(Width, OffsetX), Centre(Height, OffsetY)};
    }

    // Surface pixel of a model coordinate (sums in 64 bits, kept within the
    // surface limit, so a file's extreme coordinates never overflow).
    int SurfaceX(std::int64_t ModelX) const { return SurfacePosition(ModelX, X0); }
    int SurfaceY(std::int64_t ModelY) const { return SurfacePosition(ModelY, Y0); }

    // Model coordinate under a surface pixel.
    int ModelX(int SurfaceX) const { return Difference(SurfaceX, X0); }
    int ModelY(int SurfaceY) const { return Difference(SurfaceY, Y0); }

    int OriginX() const { return X0; }
    int OriginY() const { return Y0; }

private:
    static int Centre(int Size, int Offset) {
        return static_cast<int>(std::nearbyint(Size - Size / 2.0 + static_cast<double>(Offset)));
    }

    static int Difference(int A, int B) {
        const std::int64_t D = std::int64_t{A} - B;
        return static_cast<int>(std::clamp<std::int64_t>(D, INT32_MIN, INT32_MAX));
    }

    int X0 = 0;
    int Y0 = 0;
};
