/*
 * Pins down how a click becomes a selection, and how moving and deleting change the machine
 * underneath. A click looks for a state within the pick radius and, failing that, for a
 * transition; the selection also remembers the state selected before, so two clicks give both ends
 * of a new transition. States own their transitions while the machine keeps a list of them, so the
 * deletion tests look at both.
 */
#include <gtest/gtest.h>

#include <limits>

#include "model/selection.h"
#include "model_test_support.h"

namespace {

// B lies 200 px from A along X and C 200 px along Y, well beyond the minimum spacing of 100.
// Machine must stay declared before the states, since members are initialised in that order and
// the states are put into it.
class SelectionTest : public ::testing::Test {
protected:
    TMachine Machine{TSymbolSet::FromText("abc"), nullptr};
    TState* A = PutState(Machine, 0, 0);
    TState* B = PutState(Machine, 200, 0);
    TState* C = PutState(Machine, 0, 200);
    TSelection Selection;

    bool PickAt(int X, int Y) { return Selection.PickAt(Machine, X, Y, PickRadius); }
    static constexpr int PickRadius = 15;
};

TEST_F(SelectionTest, StatesArePickedStrictlyWithin15Pixels)
{
    // The comparison is strict: (9, 11) has squared distance 81 + 121 = 202, under 225, and hits,
    // while (9, 12) gives exactly 225 and misses.
    const struct { int X, Y; bool Hit; } Cases[] = {
        {14, 0, true}, {15, 0, false}, {0, -14, true}, {9, 11, true}, {9, 12, false}, {-11, -11, false}};
    for (auto Case : Cases)
        EXPECT_EQ(Machine.StateAt(Case.X, Case.Y, PickRadius) == A, Case.Hit) << Case.X << "," << Case.Y;
}

// A file may hold a state at the very corner of the coordinate range; the
// squared distance to an ordinary click then exceeds 64 bits.
TEST(SelectionFarTest, StatesAtExtremeCoordinatesArePickedOnlyNearby)
{
    constexpr int Min = std::numeric_limits<int>::min(), Max = std::numeric_limits<int>::max();
    TMachine Machine{TSymbolSet::FromText("ab"), nullptr};
    TState* Corner = PutState(Machine, Min, Min);
    TState* Opposite = PutState(Machine, Max, Max);
    // Near a corner the same rule holds as elsewhere: an offset of (14, 0) hits, and (9, 12) is
    // exactly 15 away and misses.
    const struct { int X, Y; const TState* Hit; } Cases[] = {
        {500, 300, nullptr}, {800000000, 800000000, nullptr}, {0, 0, nullptr}, {Max, Min, nullptr},
        {Min + 14, Min, Corner}, {Min + 9, Min + 12, nullptr}, {Max - 9, Max - 11, Opposite},
        {Max, Max - 15, nullptr}, {-800000000, -800000000, nullptr}};
    for (auto Case : Cases)
        EXPECT_EQ(Machine.StateAt(Case.X, Case.Y, 15), Case.Hit) << Case.X << "," << Case.Y;
}

TEST(SelectionFarTest, TransitionsBetweenExtremeCoordinatesAreHitOnlyOnTheLine)
{
    constexpr int Min = std::numeric_limits<int>::min(), Max = std::numeric_limits<int>::max();
    TMachine Machine{TSymbolSet::FromText("ab"), nullptr};
    TState* Left = PutState(Machine, Min, Min);
    TState* Right = PutState(Machine, Max, Min);
    TState* Low = PutState(Machine, Min, Max);
    TTransition* Top = PutTransition(Machine, Left, Right, "a");
    TTransition* Side = PutTransition(Machine, Left, Low, "a");
    TTransition* Loop = PutTransition(Machine, Right, Right, "b");
    // Top runs along Y = Min and still counts 5 px off the line but not 6. The clicks at ordinary
    // coordinates lie far from every line and must find nothing.
    const struct { int X, Y; const TTransition* Hit; } Cases[] = {
        {0, Min, Top}, {0, Min + 5, Top}, {0, Min + 6, nullptr}, {Min, 0, Side}, {500, 300, nullptr},
        {800000000, 800000000, nullptr}, {Max - 21, Min + 9, Loop}, {Max - 21, Min + 20, nullptr}};
    for (auto Case : Cases)
        EXPECT_EQ(Machine.TransitionAt(Case.X, Case.Y), Case.Hit) << Case.X << "," << Case.Y;
    EXPECT_FALSE(Loop->HitTest(500, 300));
}

TEST_F(SelectionTest, ClickMissingAStateTriesTheTransitions)
{
    TTransition* Line = PutTransition(Machine, A, B, "a");
    // (14, 0) lies on the state and on the line: the state wins.
    EXPECT_TRUE(PickAt(14, 0));
    EXPECT_EQ(Selection.State, A);
    EXPECT_EQ(Selection.Transition, nullptr);
    EXPECT_TRUE(Selection.Has(A));

    // Exactly 15 px from A is a miss, so the line is taken instead. PickAt returns false all the
    // same: its result tells only whether a state was hit.
    EXPECT_FALSE(PickAt(15, 0));
    EXPECT_EQ(Selection.State, nullptr);
    EXPECT_EQ(Selection.Previous, A);
    EXPECT_EQ(Selection.Transition, Line);
    EXPECT_TRUE(Selection.Has(Line));
    EXPECT_FALSE(Selection.Has(A));

    // No state was selected before this click, so Previous becomes null instead of keeping A from
    // two clicks ago.
    EXPECT_FALSE(PickAt(100, 100));
    EXPECT_EQ(Selection.Transition, nullptr);
    EXPECT_FALSE(Selection.Has(Line));
    EXPECT_EQ(Selection.Previous, nullptr);
}

TEST_F(SelectionTest, TwoClicksPrepareANewTransition)
{
    PickAt(0, 0);
    PickAt(200, 0);
    EXPECT_EQ(Selection.Previous, A);
    EXPECT_EQ(Selection.State, B);
    EXPECT_FALSE(Selection.Has(A));
    EXPECT_TRUE(Selection.Has(B));
    EXPECT_TRUE(Machine.CanAddTransition(Selection.Previous, Selection.State));
}

TEST_F(SelectionTest, OlderTransitionWinsWhereHitAreasOverlap)
{
    TState* D = PutState(Machine, 200, 4);
    // (100, 2) lies on the line from A to D and 2 px from the line from A to B, so both would be
    // hit and the order in the machine's list decides.
    TTransition* Older = PutTransition(Machine, A, B, "a");
    PutTransition(Machine, A, D, "b");
    EXPECT_EQ(Machine.TransitionAt(100, 2), Older);
}

TEST_F(SelectionTest, MovingRespectsSpacingAndSnapping)
{
    Machine.MoveState(nullptr, 500, 500, false);  // no state
    EXPECT_EQ(A->X, 0);

    // A refused move leaves the state where it was. Spacing is counted between the centres, and
    // exactly 100 px is allowed, as the snapped move to (100, 0) below shows.
    Machine.MoveState(A, 101, 0, false);  // 99 from B
    EXPECT_EQ(A->X, 0);
    Machine.MoveState(A, 100, -5, false);
    EXPECT_EQ(A->X, 100);
    EXPECT_EQ(A->Y, -5);
    // The snapped point is what is tested: 111 snaps to 120 (80 from B), 91 to 100 (100 from B).
    Machine.MoveState(A, 111, 0, true);
    EXPECT_EQ(A->X, 100);
    Machine.MoveState(A, 91, 9, true);
    EXPECT_EQ(A->X, 100);
    EXPECT_EQ(A->Y, 0);
    // Snapping rounds to the nearest multiple of 20 below zero as well: -31 / 20 = -1.55 gives
    // -40, and -49 / 20 = -2.45 gives -40 too.
    Machine.MoveState(A, -31, -49, true);
    EXPECT_EQ(A->X, -40);
    EXPECT_EQ(A->Y, -40);
}

TEST_F(SelectionTest, MovingUpdatesOnlyTheTransitionsThatTouchTheState)
{
    TState* D = PutState(Machine, 200, 200);
    TTransition* Out = PutTransition(Machine, A, B, "a");
    TTransition* In = PutTransition(Machine, C, A, "a");
    TTransition* Loop = PutTransition(Machine, A, A, "b");
    TTransition* Elsewhere = PutTransition(Machine, B, D, "a");
    Loop->SetAngle(30);
    Elsewhere->Angle = 7.0;  // stale on purpose: recomputing it would show
    Machine.MoveState(A, 300, -100, false);
    // Angles are in degrees, with Y growing downwards: from A at (300, -100) to B at (200, 0) runs
    // left and down, 225, and from C at (0, 200) to A runs right and up, 45. The loop keeps the
    // angle it was given.
    EXPECT_DOUBLE_EQ(Out->Angle, 225.0);
    EXPECT_DOUBLE_EQ(In->Angle, 45.0);
    EXPECT_DOUBLE_EQ(Loop->Angle, 30.0);
    EXPECT_DOUBLE_EQ(Elsewhere->Angle, 7.0);
}

TEST_F(SelectionTest, DeletingAStateTakesEveryTransitionThatTouchesIt)
{
    PutTransition(Machine, A, B, "a");
    PutTransition(Machine, A, A, "b");
    TTransition* CToB = PutTransition(Machine, C, B, "a");
    PutTransition(Machine, B, A, "a");
    PutTransition(Machine, C, A, "b");
    TTransition* BLoop = PutTransition(Machine, B, B, "bc");
    Machine.DeleteState(A);

    // Four of the six transitions start or end at A. C moves from the last slot into A's, so
    // indices into States do not survive a deletion.
    ASSERT_EQ(Machine.States.size(), 2u);
    EXPECT_EQ(Machine.States[0].get(), C) << "the last state fills the first slot";
    EXPECT_EQ(Machine.States[1].get(), B);
    ASSERT_EQ(Machine.Transitions.size(), 2u);
    for (TTransition* Transition : {CToB, BLoop})
        EXPECT_NE(std::find(Machine.Transitions.begin(), Machine.Transitions.end(), Transition), Machine.Transitions.end());
    ASSERT_EQ(B->Transitions.size(), 1u);
    EXPECT_EQ(B->Transitions[0].get(), BLoop);
    ASSERT_EQ(C->Transitions.size(), 1u);
    EXPECT_EQ(C->Transitions[0].get(), CToB);
    EXPECT_FALSE(Machine.IsComplete());
}

TEST_F(SelectionTest, DeletingATransitionTakesItFromBothLists)
{
    TTransition* Line = PutTransition(Machine, A, B, "a");
    PutTransition(Machine, B, A, "b");
    PickAt(0, 0);
    PickAt(100, 10);  // on A -> B, shifted 10 px to its right
    ASSERT_EQ(Selection.Transition, Line);
    EXPECT_EQ(Selection.Previous, A);
    Machine.DeleteTransition(Line);
    EXPECT_EQ(Machine.Transitions.size(), 1u);
    EXPECT_TRUE(A->Transitions.empty());
    Machine.DeleteTransition(nullptr);  // nothing given: nothing happens
    Machine.DeleteState(nullptr);
    EXPECT_EQ(Machine.States.size(), 3u);
}

TEST_F(SelectionTest, SelectingKeepsTheLastStateAsPrevious)
{
    TTransition* Line = PutTransition(Machine, A, B, "a");
    Selection.SelectState(A);
    Selection.SelectTransition(Line);
    EXPECT_EQ(Selection.State, nullptr);
    EXPECT_EQ(Selection.Previous, A);
    EXPECT_TRUE(Selection.Has(Line));

    Selection.SelectState(B);
    EXPECT_EQ(Selection.Transition, nullptr) << "a state takes the place of the transition";
    Selection.ClearState();
    EXPECT_EQ(Selection.Previous, B);
    EXPECT_EQ(Selection.State, nullptr);

    Selection.SelectTransition(Line);
    Selection.ClearState();
    EXPECT_EQ(Selection.Transition, Line) << "clearing the state leaves the transition";
    Selection.Clear();
    EXPECT_TRUE(Selection.IsEmpty());
    EXPECT_EQ(Selection.Previous, nullptr);
    // State is null here, yet asking for null gives false: an empty selection does not count as
    // holding it. The cast picks the overload for states rather than the one for transitions.
    EXPECT_FALSE(Selection.Has(static_cast<const TState*>(nullptr)));
}

// A line's direction is laid out anew as it gains or loses the selection.
TEST_F(SelectionTest, ATransitionGainingOrLosingTheSelectionTakesItsDirectionAnew)
{
    TTransition* Line = PutTransition(Machine, A, B, "a");
    // 7.0 is a marker that is not the line's true direction: still finding it means the angle was
    // left alone, and finding ComputeAngle's value means it was laid out anew.
    Line->Angle = 7.0;
    Selection.SelectTransition(Line);
    EXPECT_DOUBLE_EQ(Line->Angle, Line->ComputeAngle());
    Line->Angle = 7.0;
    Selection.SelectTransition(Line);  // already selected: untouched
    EXPECT_DOUBLE_EQ(Line->Angle, 7.0);
    Selection.SelectState(A);
    EXPECT_DOUBLE_EQ(Line->Angle, Line->ComputeAngle());
    Selection.SelectTransition(Line);
    Line->Angle = 7.0;
    Selection.Forget();  // the objects may be gone: none is touched
    EXPECT_DOUBLE_EQ(Line->Angle, 7.0);
}

TEST_F(SelectionTest, RemoveTransitionsTakesEachPresentTransitionOnce)
{
    TTransition* E[5];
    for (int I = 0; I < 5; ++I) E[I] = PutTransition(Machine, Machine.States[I % 3].get(), Machine.States[(I + 1) % 3].get(), "a");
    TState Other(0, 0, nullptr);
    TTransition* Foreign = Other.AddTransition(&Other);
    // The slots of E[0], E[3] and E[4] become free; E[2] fills slot 0 and E[1] stays in slot 1.
    // The repeated E[0] and the foreign transition must not remove anything else.
    Machine.RemoveTransitions({E[0], E[0], Foreign, E[4], E[3]});
    ASSERT_EQ(Machine.Transitions.size(), 2u);
    EXPECT_EQ(Machine.Transitions[0], E[2]) << "the last survivor moved into the first hole";
    EXPECT_EQ(Machine.Transitions[1], E[1]);
    EXPECT_EQ(A->Transitions.size(), 2u) << "nothing is destroyed";
    Machine.RemoveTransitions({});
    Machine.RemoveTransitions(Machine.Transitions);  // the machine's own list is taken as a copy
    EXPECT_TRUE(Machine.Transitions.empty());
}

}  // namespace
