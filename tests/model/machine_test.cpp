/*
 * Checks the machine's editing operations and queries on small hand-built machines: snapping,
 * spacing, the order of states, transitions, free symbols and completeness. Set-up mostly goes
 * through PutState, PutTransition and PutElse, which skip the checks of AddState and
 * AddTransition, so a test can create layouts directly and then probe the checked calls. A
 * transition is reachable from both its source state and the machine's own list, and the tests
 * rely on the two agreeing.
 */
#include <gtest/gtest.h>

#include <limits>

#include "model_test_support.h"

namespace {

TEST(SnapTest, HalvesGoToTheEvenGridLine)
{
    const struct { int In, Out; } Cases[] = {
        {30, 40}, {50, 40}, {10, 0}, {-10, 0}, {-30, -40}, {31, 40}, {49, 40}, {0, 0}, {69, 60}, {-51, -60},
    };
    for (auto Case : Cases) EXPECT_EQ(SnapCoordinate(Case.In), Case.Out) << Case.In;
}

TEST(MachineStatesTest, AddStateSnapsAndKeepsDistance)
{
    TMachine Machine(TSymbolSet::FromText("ab"), nullptr);
    Machine.AddState(31, 49, true);
    ASSERT_EQ(Machine.States.size(), 1u);
    EXPECT_EQ(Machine.States[0]->X, 40);
    EXPECT_EQ(Machine.States[0]->Y, 40);
    EXPECT_EQ(Machine.States[0]->Kind, skNormal);

    Machine.AddState(30, 50, true);  // snaps onto the same point
    EXPECT_EQ(Machine.States.size(), 1u);

    // Without snapping the limit itself is visible: (60, 79) has the squared distance 9841, below
    // 10000, and is refused, while (100, 0) and (-60, 80) lie exactly 100 from the origin and are
    // accepted.
    TMachine Free(TSymbolSet::FromText("ab"), nullptr);
    Free.AddState(0, 0, false);
    Free.AddState(99, 0, false);
    Free.AddState(60, 79, false);  // 99.6 away
    EXPECT_EQ(Free.States.size(), 1u);
    Free.AddState(100, 0, false);
    Free.AddState(-60, 80, false);
    EXPECT_EQ(Free.States.size(), 3u);
    // With null no state is left out, so the one at the origin collides; naming that state
    // excludes it from the check.
    EXPECT_TRUE(Free.PositionCollides(0, 0, nullptr));
    EXPECT_FALSE(Free.PositionCollides(0, 0, Free.States[0].get())) << "the others lie exactly 100 away";
}

// The squared distance from a state at the corner of the coordinate range
// to the origin does not fit in 64 bits; it must not wrap into a collision.
TEST(MachineStatesTest, SpacingHoldsAtExtremeCoordinates)
{
    constexpr int Min = std::numeric_limits<int>::min(), Max = std::numeric_limits<int>::max();
    TMachine Machine(TSymbolSet::FromText("ab"), nullptr);
    // PutState skips the spacing check, so the corners are in place whatever that check does.
    PutState(Machine, Min, Min);
    PutState(Machine, Max, Max);
    // From (Min, Min) to the origin the squares add up to 2^63, one more than a signed 64-bit
    // value holds. The last four cases test the limit of 100 near the corners: 99 collides,
    // exactly 100 does not.
    const struct { int X, Y; bool Collides; } Cases[] = {
        {0, 0, false}, {500, 300, false}, {800000000, 800000000, false}, {Min, Max, false},
        {Min + 99, Min, true}, {Min + 60, Min + 80, false}, {Max - 60, Max - 79, true}, {Max, Max - 100, false}};
    for (auto Case : Cases)
        EXPECT_EQ(Machine.PositionCollides(Case.X, Case.Y, nullptr), Case.Collides) << Case.X << "," << Case.Y;
    Machine.AddState(0, 0, false);
    Machine.AddState(31, 49, true);  // snaps to (40, 40), 56.6 from the new state
    ASSERT_EQ(Machine.States.size(), 3u);
    EXPECT_EQ(Machine.States[2]->X, 0);
}

TEST(MachineStatesTest, MakeStateFirstSwapsWithTheFirst)
{
    TMachine Machine(TSymbolSet::FromText("a"), nullptr);
    // These pointers survive the swap and any growth of the list, because the vector moves owning
    // pointers and not the states themselves.
    TState* S[4];
    for (int I = 0; I < 4; ++I) S[I] = PutState(Machine, I * 100, 0);
    Machine.MakeStateFirst(nullptr);  // no state: nothing
    EXPECT_EQ(Machine.States[0].get(), S[0]);
    EXPECT_FALSE(Machine.IsFirstState(nullptr));

    EXPECT_FALSE(Machine.IsFirstState(S[2]));
    // A swap, not a rotation: 0 1 2 3 becomes 2 1 0 3, so the states in between keep their
    // indices.
    Machine.MakeStateFirst(S[2]);
    EXPECT_EQ(Machine.States[0].get(), S[2]);
    EXPECT_EQ(Machine.States[1].get(), S[1]);
    EXPECT_EQ(Machine.States[2].get(), S[0]);
    EXPECT_EQ(Machine.States[3].get(), S[3]);
    EXPECT_TRUE(Machine.IsFirstState(S[2]));
    EXPECT_EQ(Machine.IndexOfState(S[0]), 2);
    EXPECT_EQ(Machine.IndexOfState(nullptr), -1);
}

// Machine must be declared before A and B, since members are initialised in that order and both
// states are placed in it.
class MachineTransitionsTest : public ::testing::Test {
protected:
    TMachine Machine{TSymbolSet::FromText("abc"), nullptr};
    TState* A = PutState(Machine, 0, 0);
    TState* B = PutState(Machine, 200, 0);
};

TEST_F(MachineTransitionsTest, AddTransitionJoinsThePairOnce)
{
    TTransition* Transition = Machine.AddTransition(A, B, "cab", false);
    ASSERT_EQ(Machine.Transitions.size(), 1u);
    EXPECT_EQ(Machine.Transitions[0], Transition);
    EXPECT_EQ(Transition->Source, A);
    EXPECT_EQ(Transition->Target, B);
    EXPECT_EQ(Transition->Symbols.ToText(), "abc");
    EXPECT_EQ(A->Transitions[0].get(), Transition);

    // The limit applies to one direction: A to B is taken, yet B to A is still accepted below. A
    // refused call returns null and leaves the list as it was.
    EXPECT_FALSE(Machine.CanAddTransition(A, B));
    EXPECT_EQ(Machine.AddTransition(A, B, "a", false), nullptr);
    EXPECT_EQ(Machine.Transitions.size(), 1u);

    Machine.AddTransition(B, A, "", true);
    ASSERT_EQ(Machine.Transitions.size(), 2u);
    EXPECT_EQ(Machine.Transitions[1]->Kind, ekElse);

    EXPECT_EQ(Machine.AddTransition(nullptr, A, "a", false), nullptr);
    EXPECT_EQ(Machine.Transitions.size(), 2u);
}

TEST_F(MachineTransitionsTest, TransitionQueries)
{
    EXPECT_FALSE(Machine.SourceHasElse(nullptr));
    TTransition* OnA = PutTransition(Machine, A, A, "a");
    PutTransition(Machine, A, B, "b");
    EXPECT_FALSE(Machine.SourceHasElse(OnA));
    // The symbols of the transition passed in count as free: OnA holds a, the other transition
    // holds b, which leaves a and c.
    EXPECT_EQ(Machine.FreeSymbols(A, OnA).ToText(), "ac");

    TTransition* Else = PutElse(Machine, B, A);
    EXPECT_TRUE(Machine.SourceHasElse(Else));
}

TEST_F(MachineTransitionsTest, FreeSymbolsOfANewTransitionsSource)
{
    EXPECT_TRUE(Machine.FreeSymbols(nullptr, nullptr).IsEmpty());  // no source: nothing offered, no crash
    PutTransition(Machine, A, A, "a");
    EXPECT_EQ(Machine.FreeSymbols(A, nullptr).ToText(), "bc");
    EXPECT_TRUE(A->HasFreeSymbols(Machine.Alphabet));
    PutElse(Machine, A, B);
    // An else transition covers whatever is not listed, so b and c are no longer free.
    EXPECT_FALSE(A->HasFreeSymbols(Machine.Alphabet));
}

TEST(MachineCompleteTest, Completeness)
{
    TMachine Empty(TSymbolSet::FromText("ab"), nullptr);
    EXPECT_FALSE(Empty.IsComplete());

    TMachine EndOnly(TSymbolSet::FromText("ab"), nullptr);
    TState* End = PutState(EndOnly, 0, 0, skAcceptAndEnd);
    EXPECT_FALSE(EndOnly.IsComplete()) << "end states need a transition too";
    PutElse(EndOnly, End, End);
    EXPECT_TRUE(EndOnly.IsComplete());

    TMachine Exact(TSymbolSet::FromText("abc"), nullptr);
    TState* P = PutState(Exact, 0, 0);
    TState* Q = PutState(Exact, 200, 0);
    // Coverage adds up over a state's transitions: P reads a and b here and c through its loop.
    PutTransition(Exact, P, Q, "ab");
    PutTransition(Exact, P, P, "cz");  // z lies outside the alphabet and does not matter
    PutTransition(Exact, Q, Q, "ab");
    EXPECT_FALSE(Exact.IsComplete()) << "Q lacks c";
    PutTransition(Exact, Q, P, "c");
    EXPECT_TRUE(Exact.IsComplete());
}

TEST(MachineLifetimeTest, DestroyingAMachineFreesEverythingAndTheLockLives)
{
    {
        TMachine Machine(TSymbolSet::FromText("a"), nullptr);
        TState* A = PutState(Machine, 0, 0);
        TState* B = PutState(Machine, 200, 0);
        PutTransition(Machine, A, B, "a");
        PutTransition(Machine, B, B, "a");
    }
    // The guard is declared before Next, so Next is created, queried and destroyed while the lock
    // is held.
    TMachineGuard Guard(MachineLock());  // still usable after the machine is gone
    TMachine Next(nullptr);
    EXPECT_TRUE(Next.Alphabet.IsEmpty());
    // Starting at -1 shows that GetCounts really wrote the zeros.
    int States = -1, Transitions = -1;
    Next.GetCounts(States, Transitions);
    EXPECT_EQ(States, 0);
    EXPECT_EQ(Transitions, 0);
}

}  // namespace
