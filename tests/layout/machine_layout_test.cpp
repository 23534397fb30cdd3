// Laid-out machines keep everything but positions and angles, and follow the
// editor's rules: grid, spacing, first state leftmost with dot, labels off
// the states, loops turned away from the lines at their state.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "layout/machine_layout.h"
#include "tests/model/random_machines.h"

namespace {

// Everything a layout must leave alone, by index.
struct TShape {
    std::string Alphabet;
    std::vector<int> Kinds;
    struct TLine {
        int Source, Target, Kind, Radius;
        std::string Symbols;
        bool ShowLabel;
        bool operator==(const TLine&) const = default;
    };
    std::vector<TLine> Lines;
    bool operator==(const TShape&) const = default;
};

TShape ShapeOf(const TMachine& Machine)
{
    TShape Shape;
    Shape.Alphabet = Machine.Alphabet.ToText();
    for (const auto& State : Machine.States) Shape.Kinds.push_back(State->Kind);
    for (const TTransition* Event : Machine.Transitions)
        Shape.Lines.push_back({Machine.IndexOfState(Event->Source), Machine.IndexOfState(Event->Target), Event->Kind,
                               Event->Radius, Event->Symbols.ToText(), Event->ShowLabel});
    return Shape;
}

double Apart(double A, double B)
{
    const double D = std::fmod(std::fabs(A - B), 360.0);
    return std::min(D, 360.0 - D);
}

// Every rule, with a message naming the first state or transition breaking it.
void ExpectLaidOut(const TMachine& Machine, TLayoutEngine Engine, const std::string& Case)
{
    const auto& States = Machine.States;
    for (std::size_t i = 0; i < States.size(); ++i) {
        ASSERT_EQ(States[i]->X % 20, 0) << Case << " state " << i;
        ASSERT_EQ(States[i]->Y % 20, 0) << Case << " state " << i;
        for (std::size_t j = i + 1; j < States.size(); ++j)
            ASSERT_FALSE(IsCloserThan(States[i]->X, States[i]->Y, States[j]->X, States[j]->Y, 100))
                << Case << " states " << i << " and " << j;
        if (ResolveEngine(Engine, int(States.size())) == TLayoutEngine::Dot && i > 0) {
            ASSERT_LT(States[0]->X, States[i]->X) << Case << " state " << i << " left of the first";
        }
    }
    for (std::size_t k = 0; k < Machine.Transitions.size(); ++k) {
        const TTransition& Event = *Machine.Transitions[k];
        if (!Event.IsLoop()) {
            ASSERT_DOUBLE_EQ(Event.Angle, Event.ComputeAngle()) << Case << " transition " << k;
        }
        int LX, LY;
        Event.LabelAnchor(LX, LY);
        for (std::size_t i = 0; i < States.size(); ++i)
            ASSERT_FALSE(IsCloserThan(LX, LY, States[i]->X, States[i]->Y, LabelClearance))
                << Case << " label of transition " << k << " on state " << i;
        if (!Event.IsLoop()) continue;
        // The loop's circle points into the widest free arc of its state.
        std::vector<double> Bearings;
        for (const TTransition* Other : Machine.Transitions) {
            if (Other->IsLoop()) continue;
            if (Other->Source == Event.Source)
                Bearings.push_back(LineBearing(Other->Source->X, Other->Source->Y, Other->Target->X, Other->Target->Y));
            if (Other->Target == Event.Source)
                Bearings.push_back(LineBearing(Other->Target->X, Other->Target->Y, Other->Source->X, Other->Source->Y));
        }
        if (Event.Source == States[0].get()) Bearings.push_back(Machine.FirstStateArrowAngle);
        if (Bearings.empty()) continue;
        std::sort(Bearings.begin(), Bearings.end());
        double Widest = Bearings.front() + 360 - Bearings.back();
        for (std::size_t b = 1; b < Bearings.size(); ++b) Widest = std::max(Widest, Bearings[b] - Bearings[b - 1]);
        int LoopsHere = 0;
        for (const TTransition* Other : Machine.Transitions) LoopsHere += Other->IsLoop() && Other->Source == Event.Source;
        const double Needed = std::min(50.0, Widest / (LoopsHere + 1)) - 1.0;
        for (double B : Bearings)
            ASSERT_GE(Apart(B, Event.Angle - 45), Needed) << Case << " loop " << k << " towards a line";
    }
}

TEST(MachineLayout, RandomMachinesKeepTheirShapeAndFollowTheRules)
{
    std::mt19937 Random(2417);
    const TLayoutEngine Engines[] = {TLayoutEngine::Automatic, TLayoutEngine::Dot, TLayoutEngine::Neato,
                                     TLayoutEngine::Sfdp};
    for (int Round = 0; Round < 48; ++Round) {
        TRandomShape Shape;
        Shape.States = 1 + int(Random() % (Round % 2 ? 12 : 40));
        Shape.Alphabet = std::string("abcd").substr(0, 1 + Random() % 4);
        Shape.Overlaps = Shape.Incomplete = Round % 2;  // some states send nothing somewhere
        auto Machine = RandomMachine(Random, Shape);
        // Some start piled on one point, as a reader without positions leaves them.
        if (Round % 3 == 0) {
            for (auto& State : Machine->States) State->SetPosition(0, 0);
        }
        const TLayoutEngine Engine = Engines[Round % 4];
        const TShape Before = ShapeOf(*Machine);
        const TLayoutResult Result = LayOutMachine(*Machine, Engine);
        const std::string Case = "round " + std::to_string(Round);
        ASSERT_EQ(Result.Outcome, TLayoutOutcome::Done) << Case << ": " << Result.Problem;
        EXPECT_EQ(ShapeOf(*Machine), Before) << Case;
        ExpectLaidOut(*Machine, Engine, Case);
    }
}

TEST(MachineLayout, LargeMachinesTakeSfdpAndStillFollowTheRules)
{
    std::mt19937 Random(77);
    TRandomShape Shape;
    Shape.States = 600;
    Shape.Alphabet = "ab";
    auto Machine = RandomMachine(Random, Shape);
    ASSERT_EQ(ResolveEngine(TLayoutEngine::Automatic, 600), TLayoutEngine::Sfdp);
    ASSERT_EQ(ResolveEngine(TLayoutEngine::Automatic, 300), TLayoutEngine::Dot);
    ASSERT_EQ(LayOutMachine(*Machine, TLayoutEngine::Automatic).Outcome, TLayoutOutcome::Done);
    ExpectLaidOut(*Machine, TLayoutEngine::Automatic, "600 states");
}

TEST(MachineLayout, AChainReadsLeftToRightWithTheArrowFromTheLeftAndTheLoopAway)
{
    TMachine Machine(TSymbolSet::FromText("ab"), nullptr);
    for (int i = 0; i < 4; ++i) PutState(Machine, 0, 0);
    for (int i = 0; i < 3; ++i) PutTransition(Machine, Machine.States[i].get(), Machine.States[i + 1].get(), "a");
    TTransition* Loop = PutTransition(Machine, Machine.States[3].get(), Machine.States[3].get(), "b");
    PutTransition(Machine, Machine.States[2].get(), Machine.States[1].get(), "b");  // a pair, bent apart when drawn
    ASSERT_EQ(LayOutMachine(Machine, TLayoutEngine::Dot).Outcome, TLayoutOutcome::Done);
    for (int i = 0; i < 3; ++i) EXPECT_LT(Machine.States[i]->X, Machine.States[i + 1]->X) << i;
    EXPECT_EQ(Machine.FirstStateArrowAngle, 270);
    // The last state's only line comes from the left: its loop goes elsewhere.
    EXPECT_GE(Apart(Loop->Angle - 45, 270), 50);
    ExpectLaidOut(Machine, TLayoutEngine::Dot, "chain");
}

// Machines whose states dot put so that a straight line ran through a state
// it does not join (as lines to a rank further on pass states between).
TEST(MachineLayout, NoLineRunsThroughAStateItDoesNotJoin)
{
    const std::vector<std::vector<std::pair<int, int>>> Cases = {
        {{3, 0}, {1, 3}, {0, 1}, {1, 0}},
        {{2, 3}, {0, 1}, {0, 2}, {1, 0}, {1, 2}, {4, 0}},
        {{0, 1}, {0, 5}, {5, 4}, {1, 3}, {2, 5}, {1, 2}},
    };
    for (std::size_t c = 0; c < Cases.size(); ++c) {
        TMachine Machine(TSymbolSet::FromText("a"), nullptr);
        int Count = 0;
        for (auto [From, To] : Cases[c]) Count = std::max({Count, From + 1, To + 1});
        for (int i = 0; i < Count; ++i) PutState(Machine, 0, 0);
        for (auto [From, To] : Cases[c]) PutTransition(Machine, Machine.States[From].get(), Machine.States[To].get(), "a");
        ASSERT_EQ(LayOutMachine(Machine, TLayoutEngine::Dot).Outcome, TLayoutOutcome::Done);
        const std::string Case = "case " + std::to_string(c);
        ExpectLaidOut(Machine, TLayoutEngine::Dot, Case);
        for (const TTransition* Event : Machine.Transitions) {
            const double SX = Event->Source->X, SY = Event->Source->Y, DX = Event->Target->X - SX,
                         DY = Event->Target->Y - SY;
            for (const auto& State : Machine.States) {
                if (State.get() == Event->Source || State.get() == Event->Target) continue;
                const double T = std::clamp(((State->X - SX) * DX + (State->Y - SY) * DY) / (DX * DX + DY * DY), 0.0, 1.0);
                EXPECT_GE(std::hypot(SX + T * DX - State->X, SY + T * DY - State->Y), 30.0)
                    << Case << ": " << Machine.IndexOfState(Event->Source) << " to "
                    << Machine.IndexOfState(Event->Target) << " through " << Machine.IndexOfState(State.get());
            }
        }
    }
}

TEST(MachineLayout, CancellingLeavesTheMachineAsItWas)
{
    std::mt19937 Random(5);
    auto Machine = RandomMachine(Random, TRandomShape{});
    std::vector<std::pair<int, int>> Before;
    for (auto& State : Machine->States) Before.emplace_back(State->X, State->Y);
    for (int StopAt : {0, 60, 80, 95, 100}) {
        const TLayoutResult Result =
            LayOutMachine(*Machine, TLayoutEngine::Dot, [&](int Done, int) { return Done < StopAt; });
        EXPECT_EQ(Result.Outcome, TLayoutOutcome::Cancelled) << StopAt;
        for (std::size_t i = 0; i < Machine->States.size(); ++i)
            EXPECT_EQ(std::make_pair(Machine->States[i]->X, Machine->States[i]->Y), Before[i]) << StopAt;
    }
}

TEST(MachineLayout, EmptyAndSingleStateMachines)
{
    TMachine Empty(TSymbolSet::FromText("a"), nullptr);
    EXPECT_EQ(LayOutMachine(Empty, TLayoutEngine::Automatic).Outcome, TLayoutOutcome::Done);
    TMachine One(TSymbolSet::FromText("a"), nullptr);
    PutState(One, 13, -7);
    TTransition* Loop = PutTransition(One, One.States[0].get(), One.States[0].get(), "a");
    for (TLayoutEngine Engine : {TLayoutEngine::Dot, TLayoutEngine::Neato, TLayoutEngine::Sfdp}) {
        ASSERT_EQ(LayOutMachine(One, Engine).Outcome, TLayoutOutcome::Done);
        ExpectLaidOut(One, Engine, "one state");
        EXPECT_EQ(int(Loop->Angle) % 360, 45);  // circle straight up, the arrow on the left
    }
}

}  // namespace
