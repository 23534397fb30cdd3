// Where a transition lies on the surface: its bearing, the sideways shift of
// a pair of opposite lines, the loop circle, arrow and label anchors, the
// hit test and the path of the animation marker. Model coordinates only.
#include <cmath>
#include <numbers>

#include "model/machine.h"
#include "model/rotation.h"

namespace {

constexpr double RadiansToDegrees = 180.0 / std::numbers::pi;
constexpr int OppositeShift = 10;      // pixels to the right of the direction of travel
constexpr double HitDistance = 5.0;    // pixels either side of a line or loop
constexpr int MarkerStepLength = 20;   // pixels per animation step on a line
constexpr int LoopStepDegrees = 30;    // degrees per animation step on a loop
constexpr int LoopSteps = 12;
constexpr int MinimumLabelDistance = 30;

int Round(double V) { return RoundToPixel(V); }

using I64 = std::int64_t;

// Coordinates come from files as they are; sums are taken in 64 bits and
// saturated so that extreme values never overflow.
int Add(I64 A, I64 B, I64 C = 0) { return SaturateToInt(A + B + C); }

double Distance(double DX, double DY) { return std::sqrt(DX * DX + DY * DY); }

}  // namespace

double LineBearing(std::int32_t SX, std::int32_t SY, std::int32_t TX, std::int32_t TY)
{
    const double DX = double(TX) - SX;
    const double DY = double(SY) - TY;  // upwards positive
    if (DY == 0) {
        if (DX == 0) return 0;
        return DX < 0 ? 270 : 90;
    }
    if (DY > 0) {
        if (DX >= 0) return std::atan(DX / DY) * RadiansToDegrees;
        return 360 - std::atan(-DX / DY) * RadiansToDegrees;
    }
    if (DX >= 0) return 180 - std::atan(DX / -DY) * RadiansToDegrees;
    return 180 + std::atan(DX / DY) * RadiansToDegrees;
}

double TTransition::ComputeAngle() const
{
    if (IsLoop() || !Source || !Target) return Angle;
    return LineBearing(Source->X, Source->Y, Target->X, Target->Y);
}

double TTransition::Length() const
{
    if (!Source || !Target) return 0.0;
    return Distance(double(Source->X) - Target->X, double(Source->Y) - Target->Y);
}

void TTransition::ReverseOffset(int& SX, int& SY) const
{
    SX = SY = 0;
    if (IsLoop() || !Source || !Target) return;
    if (Target->HasTransitionTo(Source)) RotatePoint(OppositeShift, 0, SX, SY, Angle);
}

TModelPoint TTransition::LoopCentre() const
{
    TModelPoint Centre;
    RotatePoint(0, SaturateToInt(-I64{Radius}), Centre.X, Centre.Y, Angle - 45);
    return Centre;
}

void TTransition::ArrowAnchor(int Index, int& X, int& Y) const
{
    const I64 X1 = Source->X, Y1 = Source->Y, X2 = Target->X, Y2 = Target->Y;
    I64 AX, AY;
    switch (Index) {
    case 2:
        AX = X1 - (X1 - X2) / 4;
        AY = Y1 - (Y1 - Y2) / 4;
        break;
    case 3:
        AX = X1 - Round(double(X1 - X2) * 0.75);
        AY = Y1 - Round(double(Y1 - Y2) * 0.75);
        break;
    default:
        AX = X1 - (X1 - X2) / 2;
        AY = Y1 - (Y1 - Y2) / 2;
        break;
    }
    int SX, SY;
    ReverseOffset(SX, SY);
    X = Add(AX, SX);
    Y = Add(AY, SY);
}

void TTransition::LabelAnchor(int& X, int& Y) const
{
    if (IsLoop()) {
        const TModelPoint Centre = LoopCentre();
        int RX, RY;
        RotatePoint(0, SaturateToInt(-I64{Radius}), RX, RY, Angle);
        X = Add(Source->X, Centre.X, RX);
        Y = Add(Source->Y, Centre.Y, RY);
        return;
    }
    int D = Round(Length() * 0.33);
    if (D < MinimumLabelDistance) D = MinimumLabelDistance;
    const double T = Angle / RadiansToDegrees;
    int SX, SY;
    ReverseOffset(SX, SY);
    X = Add(Source->X, Round(D * std::sin(T)), SX);
    Y = Add(Source->Y, -I64{Round(D * std::cos(T))}, SY);
}

bool TTransition::HitTest(int X, int Y) const
{
    if (!Source || !Target) return false;
    if (IsLoop()) {
        const TModelPoint Centre = LoopCentre();
        const int R0 = Round(Distance(Centre.X, Centre.Y));
        const int D = Round(Distance(double(Source->X) + Centre.X - X, double(Source->Y) + Centre.Y - Y));
        return std::abs(double(D) - R0) <= HitDistance;
    }
    const double Len = Length();
    if (Len == 0) return false;  // both ends on one point: nothing to hit
    int SX, SY;
    ReverseOffset(SX, SY);
    const I64 X1 = I64{Source->X} + SX, Y1 = I64{Source->Y} + SY;
    const I64 X2 = I64{Target->X} + SX, Y2 = I64{Target->Y} + SY;
    const double T = (double(Y - Y1) * double(X1 - X2) - double(X - X1) * double(Y1 - Y2)) /
                     (double(Y1 - Y2) * double(Y1 - Y2) + double(X1 - X2) * double(X1 - X2));
    const I64 FX = Round(X + T * double(Y1 - Y2));
    const I64 FY = Round(Y + T * double(X2 - X1));
    const I64 MX = X1 - (X1 - X2) / 2, MY = Y1 - (Y1 - Y2) / 2;
    // Only within the circle that has the segment as its diameter.
    if (Distance(double(X - MX), double(Y - MY)) > Len / 2) return false;
    return Distance(double(X - FX), double(Y - FY)) <= HitDistance;
}

bool TTransition::IsAnimationStepInside(int Step) const
{
    if (IsLoop()) return Step != LoopSteps;
    int MX, MY;
    RotatePoint(0, SaturateToInt(-I64{MarkerStepLength} * Step), MX, MY, Angle);
    return Distance(MX, MY) <= Length();
}

void TTransition::AnimationMarkerPosition(int Step, int& X, int& Y) const
{
    if (IsLoop()) {
        const TModelPoint Centre = LoopCentre();
        int RX, RY;
        RotatePoint(0, SaturateToInt(-I64{Radius}), RX, RY, 135 + Angle - LoopStepDegrees * Step);
        X = Add(Source->X, Centre.X, RX);
        Y = Add(Source->Y, Centre.Y, RY);
        return;
    }
    int MX, MY;
    RotatePoint(0, SaturateToInt(-I64{MarkerStepLength} * Step), MX, MY, Angle);
    if (Distance(MX, MY) > Length()) {
        X = Target->X;
        Y = Target->Y;
        return;
    }
    X = Add(Source->X, MX);
    Y = Add(Source->Y, MY);
}

void TTransition::GetAnimationMarkerPosition(int Step, const std::function<void(int, int)>& OnPosition) const
{
    if (!OnPosition) return;
    int X, Y;
    AnimationMarkerPosition(Step, X, Y);
    OnPosition(X, Y);
}
