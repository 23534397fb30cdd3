// The one way between model coordinates and the drawing surface. Drawing,
// hit testing, the grid and the view that follows the animation all take
// the same value, so a click always lands on what was drawn under it.
//
// A surface pixel is origin + round(scale x model coordinate); at 100 % that
// is a plain sum, the same pixels as the program has always drawn.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "render/primitives.h"

class TViewMapping {
public:
    constexpr TViewMapping() = default;
    // The model's origin at (OriginX, OriginY) on the surface, at Scale.
    constexpr TViewMapping(int OriginX, int OriginY, double Scale = 1.0) : X0(OriginX), Y0(OriginY), Zoom(Scale) {}

    // A Width x Height view scrolled by (OffsetX, OffsetY) surface pixels:
    // the model's origin lies at the centre plus the offset, the half pixel
    // of an odd size rounded to even.
    static TViewMapping ForView(int Width, int Height, int OffsetX, int OffsetY, double Scale = 1.0) {
        return {Centre(Width, OffsetX), Centre(Height, OffsetY), Scale};
    }

    // Surface pixel of a model coordinate (sums in 64 bits, kept within the
    // surface limit, so a file's extreme coordinates never overflow).
    int SurfaceX(std::int64_t ModelX) const { return SurfacePosition(Scaled(ModelX), X0); }
    int SurfaceY(std::int64_t ModelY) const { return SurfacePosition(Scaled(ModelY), Y0); }

    // Model coordinate under a surface pixel.
    int ModelX(int SurfaceX) const { return Unscaled(std::int64_t{SurfaceX} - X0); }
    int ModelY(int SurfaceY) const { return Unscaled(std::int64_t{SurfaceY} - Y0); }

    // A length on the surface: a radius, a pen's width, a font's size.
    double Length(double ModelLength) const { return ModelLength * Zoom; }

    int OriginX() const { return X0; }
    int OriginY() const { return Y0; }
    double Scale() const { return Zoom; }
    bool IsUnscaled() const { return Zoom == 1.0; }

private:
    static int Centre(int Size, int Offset) {
        return static_cast<int>(std::nearbyint(Size - Size / 2.0 + static_cast<double>(Offset)));
    }
    // Within the surface limit either way: a coordinate far off the surface
    // only needs to stay far off.
    std::int64_t Scaled(std::int64_t V) const {
        if (Zoom == 1.0) return V;
        const double S = std::nearbyint(static_cast<double>(V) * Zoom);
        return static_cast<std::int64_t>(std::clamp(S, -4.0 * SurfaceLimit, 4.0 * SurfaceLimit));
    }
    int Unscaled(std::int64_t D) const {
        const double V = Zoom == 1.0 ? static_cast<double>(D) : std::nearbyint(static_cast<double>(D) / Zoom);
        return static_cast<int>(std::clamp(V, static_cast<double>(INT32_MIN), static_cast<double>(INT32_MAX)));
    }

    int X0 = 0;
    int Y0 = 0;
    double Zoom = 1.0;
};
