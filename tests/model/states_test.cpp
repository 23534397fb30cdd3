/*
 * Checks what a state does with its outgoing transitions: starting values, the symbols they use
 * up, removal, geometry and label text. The fixture tests share a layout of three states over a, b
 * and c, and each adds the transitions it needs before asking the state or the transition for a
 * result. Angles are in degrees, 0 towards negative Y and 90 towards positive X, and the expected
 * numbers follow from that. The arrow test builds its own states instead, because it has to pass
 * in a picture source that counts its calls.
 */
#include <gtest/gtest.h>

#include <string>

#include "model_test_support.h"

namespace {

class StatesTest : public ::testing::Test {
protected:
    // Must stay above A, B and C: members are initialised in order of declaration, and PutState
    // needs a finished machine.
    TMachine Machine{TSymbolSet::FromText("abc"), nullptr};
    TState* A = PutState(Machine, 0, 0);
    TState* B = PutState(Machine, 200, 0);
    TState* C = PutState(Machine, 0, 200);
};

TEST_F(StatesTest, NewStateAndTransitionHaveTheirInitialValues)
{
    EXPECT_EQ(A->Kind, skNormal);
    EXPECT_TRUE(A->Transitions.empty());
    int X, Y;
    B->GetPosition(X, Y);
    EXPECT_EQ(X, 200);
    EXPECT_EQ(Y, 0);

    TTransition* Loop = A->AddTransition(A);
    EXPECT_EQ(Loop->Radius, 30);
    EXPECT_EQ(Loop->Angle, 0.0);
    EXPECT_TRUE(Loop->ShowLabel);
    EXPECT_EQ(Loop->Kind, ekNormal);
    EXPECT_TRUE(Loop->Symbols.IsEmpty());

    // A line gets the direction of its ends at once.
    EXPECT_DOUBLE_EQ(A->AddTransition(B)->Angle, 90.0);
    EXPECT_DOUBLE_EQ(A->AddTransition(C)->Angle, 180.0);
}

TEST_F(StatesTest, HasTransitionToSeesBothKinds)
{
    PutElse(Machine, A, B);
    EXPECT_TRUE(A->HasTransitionTo(B));
    EXPECT_FALSE(A->HasTransitionTo(C));
    EXPECT_FALSE(B->HasTransitionTo(A));
}

TEST_F(StatesTest, UsedSymbolsLeaveOutElseAndTheExcludedTransition)
{
    // Starts with a stray z, so the empty result shows that the call replaces the set and does not
    // add to it.
    TSymbolSet Used = TSymbolSet::FromText("z");
    A->GetUsedSymbols(nullptr, Used);
    EXPECT_TRUE(Used.IsEmpty());

    TTransition* OnA = PutTransition(Machine, A, B, "a");
    PutTransition(Machine, A, C, "b");
    TTransition* Else = PutElse(Machine, A, A);
    Else->Symbols = TSymbolSet::FromText("c");  // stray symbols on an else transition do not count
    A->GetUsedSymbols(nullptr, Used);
    EXPECT_EQ(Used.ToText(), "ab");
    // Leaving out OnA frees its a, so only b remains of the "ab" that the set held before.
    A->GetUsedSymbols(OnA, Used);
    EXPECT_EQ(Used.ToText(), "b");
}

TEST_F(StatesTest, HasFreeSymbols)
{
    const TSymbolSet Alphabet = Machine.Alphabet;
    EXPECT_TRUE(A->HasFreeSymbols(Alphabet));
    // With no symbols at all there is nothing left to be free, even for a state without
    // transitions.
    EXPECT_FALSE(A->HasFreeSymbols(TSymbolSet()));

    PutTransition(Machine, A, B, "ab");
    EXPECT_TRUE(A->HasFreeSymbols(Alphabet));
    PutTransition(Machine, A, C, "c");
    EXPECT_FALSE(A->HasFreeSymbols(Alphabet)) << "explicit transitions cover the alphabet";

    PutTransition(Machine, B, A, "a");
    PutElse(Machine, B, C);
    EXPECT_FALSE(B->HasFreeSymbols(Alphabet)) << "an else transition exists although b and c are free";
}

TEST_F(StatesTest, DeleteTransitionMovesTheLastIntoTheHole)
{
    TTransition* First = A->AddTransition(A);
    TTransition* Second = A->AddTransition(B);
    TTransition* Third = A->AddTransition(C);
    // First, Second, Third becomes Third, Second: order is not kept, so an index into the list may
    // name another transition after a deletion.
    A->DeleteTransition(First);
    ASSERT_EQ(A->Transitions.size(), 2u);
    EXPECT_EQ(A->Transitions[0].get(), Third);
    EXPECT_EQ(A->Transitions[1].get(), Second);

    TState Other(0, 0, nullptr);
    TTransition* Foreign = Other.AddTransition(&Other);
    A->DeleteTransition(Foreign);  // not in the list: nothing happens
    EXPECT_EQ(A->Transitions.size(), 2u);
    A->DeleteTransition(Second);  // the last slot
    ASSERT_EQ(A->Transitions.size(), 1u);
    EXPECT_EQ(A->Transitions[0].get(), Third);
    A->DeleteAllTransitions();
    EXPECT_TRUE(A->Transitions.empty());
}

TEST_F(StatesTest, AngleAndRadiusChangeOnlyOnLoops)
{
    TTransition* Line = A->AddTransition(B);
    // Both setters leave a line alone: 90 is the direction from A to B, and 30 is the starting
    // radius.
    Line->SetAngle(45);
    Line->SetRadius(60);
    EXPECT_DOUBLE_EQ(Line->Angle, 90.0);
    EXPECT_EQ(Line->Radius, 30);

    TTransition* Loop = A->AddTransition(A);
    Loop->SetAngle(45);
    Loop->SetRadius(60);
    EXPECT_DOUBLE_EQ(Loop->Angle, 45.0);
    EXPECT_EQ(Loop->Radius, 60);
    Loop->UpdateGeometry();  // a loop keeps its angle across recomputation
    EXPECT_DOUBLE_EQ(Loop->Angle, 45.0);
}

// Arrow pictures belong to drawing: adding, loading and moving transitions
// ask the picture source for none, however many there are.
TEST(TransitionArrowTest, TheModelMakesNoArrowPictures)
{
    TCountingPictures Pictures;
    TState A(0, 0, &Pictures), B(100, 100, &Pictures);
    TTransition* Line = A.AddTransition(&B);
    EXPECT_DOUBLE_EQ(Line->Angle, 135.0);
    // B moves from below A to above it, so the direction goes from 135 to 45 once the geometry is
    // recomputed.
    B.SetPosition(100, -100);
    Line->UpdateGeometry();
    EXPECT_DOUBLE_EQ(Line->Angle, 45.0);

    struct : TFileReport {
        void ShowError(const std::string&, const std::string&) override {}
    } Quiet;
    TMachineFileLoad Loaded = LoadMachineFile(VOSTREL_TEST_DATA "/sample_machine.mch", &Pictures, Quiet);
    ASSERT_NE(Loaded.Machine, nullptr);
    // An empty machine would make the count below prove nothing about loading.
    EXPECT_FALSE(Loaded.Machine->Transitions.empty());
    EXPECT_EQ(Pictures.Calls, 0);
}

TEST_F(StatesTest, LabelTextOfAnElseTransitionShowsWhatItTakes)
{
    TTransition* OnCA = PutTransition(Machine, A, B, "ca");
    TTransition* Else = PutElse(Machine, A, C);
    EXPECT_EQ(OnCA->LabelText(Machine.Alphabet), "ac");
    // A takes a and c explicitly, which leaves b of the alphabet for the else transition.
    EXPECT_EQ(Else->LabelText(Machine.Alphabet), "b");
    EXPECT_EQ(PutTransition(Machine, B, A, "")->LabelText(Machine.Alphabet), "");
}

}  // namespace
