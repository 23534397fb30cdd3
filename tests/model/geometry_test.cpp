/*
 * Checks the pixel arithmetic behind a drawn machine: turning a point, then the bearing, anchors,
 * hit test, sideways shift and animation path of a transition. Y grows downwards, so a bearing of
 * 0 points up and angles run clockwise. The transition tests share a fixture that gives each test
 * a fresh machine; they place states, join them with transitions and read back the values derived
 * from the positions. The closing test repeats those calls at the limits of int, where mostly the
 * absence of overflow counts.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "model/rotation.h"
#include "model_test_support.h"

namespace {

std::pair<int, int> Turned(int X, int Y, double Angle)
{
    std::pair<int, int> R;
    RotatePoint(X, Y, R.first, R.second, Angle);
    return R;
}

TEST(RotationTest, TurnsClockwiseOnTheScreen)
{
    // (0, -30) lies straight up. Turned by 45 degrees, both coordinates have size 30 * 0.7071 =
    // 21.2, which rounds to (21, -21).
    const struct { int X, Y; double Angle; int RX, RY; } Cases[] = {
        {0, -30, 90, 30, 0}, {10, 0, 180, -10, 0}, {0, -30, 45, 21, -21}, {0, -20, 135, 14, 14},
        {0, -30, 0, 0, -30}, {10, 0, 90, 0, 10}};
    for (auto Case : Cases)
        EXPECT_EQ(Turned(Case.X, Case.Y, Case.Angle), std::make_pair(Case.RX, Case.RY))
            << Case.X << "," << Case.Y << " by " << Case.Angle;
    // Turning back must match a turn by the negated angle to the pixel, rounding included; 17 and
    // 200 give inexact coordinates and -45 covers a negative input.
    for (double Angle : {0.0, 17.0, 90.0, 200.0, -45.0}) {
        int BX, BY;
        RotatePointBack(13, -7, BX, BY, Angle);
        EXPECT_EQ(std::make_pair(BX, BY), Turned(13, -7, -Angle)) << Angle;
    }
}

class GeometryTest : public ::testing::Test {
protected:
    // Machine must stay declared before Origin, whose initialiser already uses it; members are
    // initialised in declaration order.
    TMachine Machine{TSymbolSet::FromText("ab"), nullptr};
    TState* Origin = PutState(Machine, 0, 0);
    // Each call makes a new end state, so lines of one test share only Origin. No line runs back,
    // which would shift both sideways.
    TTransition* Line(int X, int Y) { return PutTransition(Machine, Origin, PutState(Machine, X, Y), "a"); }
};

TEST_F(GeometryTest, BearingOfALine)
{
    // The last case puts the end state exactly on Origin: a line without direction has bearing 0.
    const struct { int X, Y; double Bearing; } Cases[] = {
        {0, -100, 0}, {100, 0, 90}, {0, 100, 180}, {-100, 0, 270}, {100, -100, 45},
        {-100, -100, 315}, {100, 100, 135}, {-100, 100, 225}, {0, 0, 0}};
    for (auto Case : Cases) EXPECT_NEAR(Line(Case.X, Case.Y)->Angle, Case.Bearing, 1e-9) << Case.X << "," << Case.Y;
    EXPECT_NEAR(Line(100, -173)->Angle, 30.03, 0.01);
}

TEST_F(GeometryTest, AnchorsOfAOneWayLine)
{
    TTransition* Transition = Line(100, 0);
    PutTransition(Machine, Origin, Origin, "b");  // loops do not shift lines
    // Ordered by Index - 1: the middle, the quarter point, then the three-quarter point.
    const std::vector<std::pair<int, int>> Expected = {{50, 0}, {25, 0}, {75, 0}};
    for (int Index = 1; Index <= 3; ++Index) {
        std::pair<int, int> Anchor;
        Transition->ArrowAnchor(Index, Anchor.first, Anchor.second);
        EXPECT_EQ(Anchor, Expected[Index - 1]) << Index;
    }
    // The label sits a third of the way along, 100 / 3 = 33. For the line of 60 a third would be
    // only 20, so the minimum of 30 applies.
    int X, Y;
    Transition->LabelAnchor(X, Y);
    EXPECT_EQ(std::make_pair(X, Y), std::make_pair(33, 0));
    Line(0, 60)->LabelAnchor(X, Y);
    EXPECT_EQ(std::make_pair(X, Y), std::make_pair(0, 30)) << "at least 30 pixels from the source";
    // Odd differences: div truncates toward zero, the three-quarter point rounds halves to even.
    TTransition* Odd = Line(-7, 6);
    // The middle is (-3.5, 3) and the quarter point (-1.75, 1.5). Truncation gives -3 and -1,
    // where rounding down would give -4 and -2.
    Odd->ArrowAnchor(1, X, Y);
    EXPECT_EQ(std::make_pair(X, Y), std::make_pair(-3, 3));
    Odd->ArrowAnchor(2, X, Y);
    EXPECT_EQ(std::make_pair(X, Y), std::make_pair(-1, 1));
    Odd->ArrowAnchor(3, X, Y);
    EXPECT_EQ(std::make_pair(X, Y), std::make_pair(-5, 4)) << "5.25 -> 5, 4.5 -> 4";
}

TEST_F(GeometryTest, HitTestOfALine)
{
    TTransition* Transition = Line(100, 0);
    // The reach is 5 pixels to either side, inclusive, and both end points count, but nothing
    // beyond them does.
    const struct { int X, Y; bool Hit; } Cases[] = {
        {50, 5, true}, {50, 6, false}, {50, -5, true}, {101, 0, false}, {100, 0, true}, {0, 0, true}, {-1, 0, false}};
    for (auto Case : Cases) EXPECT_EQ(Transition->HitTest(Case.X, Case.Y), Case.Hit) << Case.X << "," << Case.Y;

    // A second state at the same place, so this is a line of zero length and not a loop.
    TState* Same = PutState(Machine, 0, 0);
    EXPECT_FALSE(PutTransition(Machine, Origin, Same, "a")->HitTest(0, 0)) << "a line of no length is never hit";
}

TEST_F(GeometryTest, OppositeLinesRunSideBySide)
{
    TState* Right = PutState(Machine, 100, 0);
    TTransition* There = PutTransition(Machine, Origin, Right, "a");
    TTransition* Back = PutTransition(Machine, Right, Origin, "a");
    int SX, SY;
    There->ReverseOffset(SX, SY);
    // Each line moves 10 pixels to the right-hand side of its own direction: down for the one
    // going right, up for the one going left.
    EXPECT_EQ(std::make_pair(SX, SY), std::make_pair(0, 10));
    Back->ReverseOffset(SX, SY);
    EXPECT_EQ(std::make_pair(SX, SY), std::make_pair(0, -10));

    // The old middle is now 10 pixels from both lines, outside the reach of 5, so a click between
    // them picks neither.
    EXPECT_FALSE(There->HitTest(50, 0));
    EXPECT_FALSE(Back->HitTest(50, 0));
    EXPECT_TRUE(There->HitTest(50, 10));
    EXPECT_FALSE(Back->HitTest(50, 10));
    EXPECT_TRUE(Back->HitTest(50, -10));

    int X, Y;
    There->ArrowAnchor(1, X, Y);
    EXPECT_EQ(std::make_pair(X, Y), std::make_pair(50, 10));
    There->LabelAnchor(X, Y);
    EXPECT_EQ(std::make_pair(X, Y), std::make_pair(33, 10));
    There->AnimationMarkerPosition(1, X, Y);
    EXPECT_EQ(std::make_pair(X, Y), std::make_pair(20, 0)) << "the reported marker place has no shift";
}

TEST_F(GeometryTest, LoopGeometry)
{
    TState* P = PutState(Machine, 200, 200);
    TTransition* Loop = PutTransition(Machine, P, P, "a");
    // The centre is given relative to the state: 200 - 21 = 179 on both axes, the absolute centre
    // used further down.
    EXPECT_EQ(Loop->LoopCentre(), (TModelPoint{-21, -21}));
    int X, Y;
    Loop->LabelAnchor(X, Y);
    EXPECT_EQ(std::make_pair(X, Y), std::make_pair(179, 149));
    Loop->AnimationMarkerPosition(0, X, Y);
    EXPECT_EQ(std::make_pair(X, Y), std::make_pair(200, 200));
    // The marker starts at the state, (21, 21) from the centre. Three steps of 30 degrees bring it
    // to (21, -21), that is (200, 158); twelve steps make the full circle, so 11 is the last one
    // inside.
    Loop->AnimationMarkerPosition(3, X, Y);  // 90 degrees on, anticlockwise
    EXPECT_EQ(std::make_pair(X, Y), std::make_pair(200, 158));
    EXPECT_TRUE(Loop->IsAnimationStepInside(11));
    EXPECT_FALSE(Loop->IsAnimationStepInside(12));

    // Points 35 and 36 pixels from the circle's centre (179, 179).
    EXPECT_TRUE(Loop->HitTest(179 + 35, 179));
    EXPECT_FALSE(Loop->HitTest(179 + 36, 179));
    // The inner edge of the ring: with a radius of 30 and a reach of 5, distances from 25 to 35
    // hit, and the inside of the circle does not.
    EXPECT_TRUE(Loop->HitTest(179, 179 - 25));
    EXPECT_FALSE(Loop->HitTest(179, 179 - 24));
    int SX, SY;
    Loop->ReverseOffset(SX, SY);
    EXPECT_EQ(std::make_pair(SX, SY), std::make_pair(0, 0));
}

TEST_F(GeometryTest, AnimationPathOfALine)
{
    TTransition* Transition = Line(100, 0);
    // A step is 20 pixels, so step 5 lands on the end and still counts as inside. Later steps are
    // outside, yet their position stays at the end.
    const struct { int Step; bool Inside; int X, Y; } Cases[] = {
        {0, true, 0, 0}, {1, true, 20, 0}, {5, true, 100, 0}, {6, false, 100, 0}, {9, false, 100, 0}};
    for (auto Case : Cases) {
        EXPECT_EQ(Transition->IsAnimationStepInside(Case.Step), Case.Inside) << Case.Step;
        int X, Y;
        Transition->AnimationMarkerPosition(Case.Step, X, Y);
        EXPECT_EQ(std::make_pair(X, Y), std::make_pair(Case.X, Case.Y)) << Case.Step;
    }
    std::vector<std::pair<int, int>> Told;
    Transition->GetAnimationMarkerPosition(2, [&](int X, int Y) { Told.emplace_back(X, Y); });
    // A null callback has to be accepted; the count below shows that only the first call reported
    // a place.
    Transition->GetAnimationMarkerPosition(2, nullptr);
    ASSERT_EQ(Told.size(), 1u);
    EXPECT_EQ(Told[0], std::make_pair(40, 0));
}

// A damaged file may put states at the ends of the 32-bit range and give a
// loop any radius; the geometry must stay defined (the sanitizer build
// turns any overflow into a failure) and keep its results in range.
TEST_F(GeometryTest, ExtremeCoordinatesStayDefined)
{
    constexpr int Min = std::numeric_limits<int>::min(), Max = std::numeric_limits<int>::max();
    TState* Far = PutState(Machine, Max, Min);
    TState* Other = PutState(Machine, Min, Max);
    TTransition* There = PutTransition(Machine, Far, Other, "a");
    TTransition* Back = PutTransition(Machine, Other, Far, "b");
    TTransition* Loop = PutTransition(Machine, Far, Far, "b");
    // The smallest int has no positive counterpart in int, so negating it or taking its absolute
    // value there would overflow.
    Loop->Radius = Min;
    // Results are dropped on purpose here: the calls only have to run without undefined
    // arithmetic.
    for (TTransition* Transition : {There, Back, Loop}) {
        Transition->UpdateGeometry();
        int X, Y;
        for (int Index = 1; Index <= 3; ++Index) Transition->ArrowAnchor(Index, X, Y);
        Transition->LabelAnchor(X, Y);
        Transition->HitTest(0, 0);
        Transition->HitTest(Max, Min);
        for (int Step : {0, 1, 12, 1000000}) {
            Transition->IsAnimationStepInside(Step);
            Transition->AnimationMarkerPosition(Step, X, Y);
        }
    }
    // Far is at the top right and Other at the bottom left, so the line runs down and left at
    // equal rates. Each difference is 2^32 - 1 in size, too large for int.
    EXPECT_NEAR(There->Angle, 225.0, 1e-9);
    int X, Y;
    There->ArrowAnchor(1, X, Y);
    // The ends nearly cancel, (Max + Min) / 2 = -0.5, which leaves little more than the sideways
    // shift of at most 10 pixels.
    EXPECT_LE(std::abs(double(X)), 20.0);
    // Converting a double that does not fit into int is undefined, so large values must be clamped
    // first and NaN needs a result of its own.
    EXPECT_EQ(RoundToPixel(1e30), Max);
    EXPECT_EQ(RoundToPixel(-1e30), Min);
    EXPECT_EQ(RoundToPixel(std::nan("")), 0);
}

}  // namespace
