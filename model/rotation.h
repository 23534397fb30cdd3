// Turning a point about the origin, in degrees clockwise on the screen.
// Shared by the transition geometry and the picture rotation.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

// A real value as a whole pixel: nearest, halves to even. Values beyond the
// 32-bit range (only a hostile file's coordinates get there) saturate, and
// NaN reads as 0, so no conversion is ever undefined.
inline int RoundToPixel(double V)
{
    if (!(V == V)) return 0;
    const double R = std::nearbyint(V);
    if (R <= double(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    if (R >= double(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    return static_cast<int>(R);
}

// A 64-bit sum or difference of coordinates brought back into 32 bits.
inline int SaturateToInt(std::int64_t V)
{
    if (V < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    if (V > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    return static_cast<int>(V);
}

// The point (X, Y) turned by +Angle about (0, 0), rounded to whole pixels.
void RotatePoint(int X, int Y, int& RX, int& RY, double Angle);
// The point (X, Y) turned by -Angle about (0, 0), rounded to whole pixels.
void RotatePointBack(int X, int Y, int& RX, int& RY, double Angle);
