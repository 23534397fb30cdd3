// The vector looks' labels: at their anchors where that is free, slid along
// their own line or round their own loop where a state or an earlier label
// lies there.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

#include "model/label_placement.h"
#include "model_test_support.h"

namespace {

constexpr int Radius = 22;
constexpr TLabelExtent Extent{12, 9};

TModelPoint Anchor(const TTransition* Transition)
{
    int X, Y;
    Transition->LabelAnchor(X, Y);
    return {X, Y};
}

bool BoxMeetsState(TModelPoint Label, const TState& State)
{
    const double X = std::clamp<double>(State.X, Label.X - Extent.HalfWidth, Label.X + Extent.HalfWidth);
    const double Y = std::clamp<double>(State.Y, Label.Y - Extent.HalfHeight, Label.Y + Extent.HalfHeight);
    return std::hypot(X - State.X, Y - State.Y) < Radius;
}

bool BoxesMeet(TModelPoint A, TModelPoint B)
{
    return std::abs(A.X - B.X) < 2 * Extent.HalfWidth && std::abs(A.Y - B.Y) < 2 * Extent.HalfHeight;
}

std::vector<TModelPoint> Slide(const TMachine& Machine)
{
    return SlideLabels(Machine, std::vector<TLabelExtent>(Machine.Transitions.size(), Extent), Radius);
}

TEST(LabelPlacement, FreeLabelsStayAtTheirAnchors)
{
    TMachine Machine(TSymbolSet::FromText("ab"), nullptr);
    TState* A = PutState(Machine, 0, 0);
    TState* B = PutState(Machine, 300, 0);
    TState* C = PutState(Machine, 0, 300);
    const std::vector<TTransition*> Lines = {PutTransition(Machine, A, B, "a"), PutTransition(Machine, B, A, "b"),
                                             PutTransition(Machine, A, C, "b"), PutTransition(Machine, C, C, "ab")};
    const std::vector<TModelPoint> Centres = Slide(Machine);
    for (std::size_t K = 0; K < Lines.size(); ++K) EXPECT_EQ(Centres[K], Anchor(Lines[K])) << K;
}

// A state drawn where the label would sit, and a second line whose anchor
// falls on the first one's label: each moves along its own line to a spot
// clear of both, the first label keeping its anchor.
TEST(LabelPlacement, ALabelOnAStateOrALabelSlidesAlongItsLine)
{
    TMachine Machine(TSymbolSet::FromText("ab"), nullptr);
    TState* A = PutState(Machine, 0, 0);
    TState* B = PutState(Machine, 400, 0);
    TState* C = PutState(Machine, 400, 20);
    TState* D = PutState(Machine, 0, 400);
    TState* OnLabel = PutState(Machine, 10, 135);  // on A to D's anchor (0, 132)
    TTransition* First = PutTransition(Machine, A, B, "a");
    TTransition* Second = PutTransition(Machine, A, C, "b");
    TTransition* Blocked = PutTransition(Machine, A, D, "a");
    ASSERT_TRUE(BoxesMeet(Anchor(First), Anchor(Second)));
    ASSERT_TRUE(BoxMeetsState(Anchor(Blocked), *OnLabel));
    const std::vector<TModelPoint> Centres = Slide(Machine);
    EXPECT_EQ(Centres[0], Anchor(First));
    EXPECT_FALSE(BoxesMeet(Centres[1], Centres[0]));
    EXPECT_FALSE(BoxMeetsState(Centres[2], *OnLabel));
    for (std::size_t K = 0; K < 3; ++K)
        for (const auto& State : Machine.States) EXPECT_FALSE(BoxMeetsState(Centres[K], *State)) << K;
    // Still on its own line, between its ends.
    const double T = double(Centres[1].X) / C->X;
    EXPECT_GT(T, 0);
    EXPECT_LT(T, 1);
    EXPECT_LE(std::abs(Centres[1].Y - T * C->Y), 1.0);
    EXPECT_EQ(Centres[2].X, 0);
    EXPECT_GT(Centres[2].Y, 0);
    EXPECT_LT(Centres[2].Y, D->Y);
}

TEST(LabelPlacement, ALoopsLabelTurnsRoundItsCircle)
{
    TMachine Machine(TSymbolSet::FromText("a"), nullptr);
    TState* A = PutState(Machine, 0, 0);
    TTransition* Loop = PutTransition(Machine, A, A, "a");
    Loop->Angle = 45;  // circle straight up, the label at its top right
    const TModelPoint Spot = Anchor(Loop);
    const TState* Neighbour = PutState(Machine, Spot.X + 8, Spot.Y - 12);
    const std::vector<TModelPoint> Centres = Slide(Machine);
    EXPECT_FALSE(BoxMeetsState(Centres[0], *Neighbour));
    EXPECT_FALSE(BoxMeetsState(Centres[0], *A));
    const TModelPoint Centre = Loop->LoopCentre();
    EXPECT_NEAR(std::hypot(Centres[0].X - Centre.X, Centres[0].Y - Centre.Y), Loop->Radius, 1.5);
}

// A hidden label takes no room; coordinates at the ends of the range give
// anchors and do not hang.
TEST(LabelPlacement, HiddenLabelsAndExtremeCoordinates)
{
    TMachine Machine(TSymbolSet::FromText("ab"), nullptr);
    TState* A = PutState(Machine, 0, 0);
    TState* B = PutState(Machine, 300, 0);
    TTransition* Hidden = PutTransition(Machine, A, B, "a");
    Hidden->ShowLabel = false;
    TTransition* Shown = PutTransition(Machine, B, A, "b");
    TState* Far = PutState(Machine, INT_MAX, INT_MIN);
    TState* Other = PutState(Machine, INT_MIN, INT_MAX);
    PutTransition(Machine, Far, Other, "a");
    PutTransition(Machine, Far, Far, "b")->Radius = INT_MAX;
    const std::vector<TModelPoint> Centres = Slide(Machine);
    EXPECT_EQ(Centres[1], Anchor(Shown));
    EXPECT_EQ(Centres[2], Anchor(Machine.Transitions[2]));
}

}  // namespace
