/*
 * Turns integer points about the origin by an angle in degrees, one function undoing the other up
 * to rounding.
 */
#include "model/rotation.h"

#include <cmath>
#include <numbers>

namespace {

double Radians(double Degrees) { return Degrees * std::numbers::pi / 180.0; }

}  // namespace

void RotatePoint(int X, int Y, int& RX, int& RY, double Angle)
{
    const double T = Radians(Angle);
    const double C = std::cos(T), S = std::sin(T);
    RX = RoundToPixel(X * C - Y * S);
    RY = RoundToPixel(X * S + Y * C);
}

void RotatePointBack(int X, int Y, int& RX, int& RY, double Angle)
{
    const double T = Radians(Angle);
    const double C = std::cos(T), S = std::sin(T);
    // The transposed matrix, which for a rotation is its inverse.
    RX = RoundToPixel(X * C + Y * S);
    RY = RoundToPixel(-X * S + Y * C);
}
