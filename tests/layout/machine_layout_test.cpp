// Laid-out machines keep everything but positions, angles and loop radii, and
// follow the editor's rules: grid, spacing, first state leftmost with dot,
// labels off the states, loops of the editor's radius turned away from the
// lines at their state. Dense and scattered machines hand Graphviz a bounded
// graph, and laying out again and again holds no more memory.
#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <random>
#include <string>
#include <vector>

#include "layout/graphviz_placement.h"
#include "layout/machine_layout.h"
#include "tests/model/random_machines.h"

namespace {

// Everything a layout must leave alone, by index (a loop's radius becomes
// the editor's).
struct TShape {
    std::string Alphabet;
    std::vector<int> Kinds;
    struct TLine {
        int Source, Target, Kind;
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
                               Event->Symbols.ToText(), Event->ShowLabel});
    return Shape;
}

double Apart(double A, double B)
{
    const double D = std::fmod(std::fabs(A - B), 360.0);
    return std::min(D, 360.0 - D);
}

// Every rule, with a message naming the first state or transition breaking it.
// On a dense machine a label may find no clear room within the rules' reach.
void ExpectLaidOut(const TMachine& Machine, TLayoutEngine Engine, const std::string& Case, bool LabelsClear = true)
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
        for (std::size_t i = 0; i < States.size() && LabelsClear; ++i)
            ASSERT_FALSE(IsCloserThan(LX, LY, States[i]->X, States[i]->Y, LabelClearance))
                << Case << " label of transition " << k << " on state " << i;
        if (!Event.IsLoop()) continue;
        ASSERT_EQ(Event.Radius, NewLoopRadius) << Case << " loop " << k;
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
        // Loops of any radius a file may hold: too large to show, or tiny.
        for (TTransition* Event : Machine->Transitions)
            if (Event->IsLoop()) Event->SetRadius(Round % 2 ? 5000 : 1);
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

// Lines from each state on Symbols random targets, as a dense machine has.
TLayoutInput RandomLines(int States, int Symbols, unsigned Seed)
{
    std::mt19937 Random(Seed);
    TLayoutInput Input;
    Input.StateCount = States;
    for (int S = 0; S < States; ++S)
        for (int C = 0; C < Symbols; ++C) Input.Transitions.push_back({S, int(Random() % unsigned(States))});
    return Input;
}

// The machine of .*(aa|bb|...|zz): a start, a state per letter just read and
// one per letter read twice; every state reads every letter.
TLayoutInput DoubledLetters()
{
    TLayoutInput Input;
    Input.StateCount = 53;
    for (int S = 0; S < 53; ++S)
        for (int C = 0; C < 26; ++C) Input.Transitions.push_back({S, S > 0 && (S - 1) % 26 == C ? 27 + C : 1 + C});
    return Input;
}

// The ranking lines dot is handed have no cycle (dot would turn lines of a
// cycle itself, and loses memory doing so) and reach every state from the
// first one, which stays the only source.
void ExpectRanksFromTheFirst(const TGraphvizGraph& Graph, const std::string& Case)
{
    std::vector<std::vector<int>> Out(Graph.StateCount);
    std::vector<int> InDegree(Graph.StateCount, 0);
    for (const TGraphvizLine& Line : Graph.Lines)
        if (Line.Ranks) Out[Line.Tail].push_back(Line.Head), ++InDegree[Line.Head];
    EXPECT_EQ(InDegree[0], 0) << Case;
    std::vector<int> Ready{0};
    int Ranked = 0;
    while (!Ready.empty()) {
        const int S = Ready.back();
        Ready.pop_back();
        ++Ranked;
        for (int T : Out[S])
            if (--InDegree[T] == 0) Ready.push_back(T);
    }
    EXPECT_EQ(Ranked, Graph.StateCount) << Case << ": a cycle, or states the first does not reach";
}

TEST(MachineLayout, DotIsHandedLinesWithoutCyclesAndSmallMachinesAsTheyAre)
{
    std::mt19937 Random(31);
    for (int Round = 0; Round < 40; ++Round) {
        TRandomShape Shape;
        Shape.States = 1 + int(Random() % 30);
        Shape.Alphabet = std::string("abc").substr(0, 1 + Random() % 3);
        Shape.Incomplete = Round % 2;
        auto Machine = RandomMachine(Random, Shape);
        const TLayoutInput Input = LayoutInputOf(*Machine);
        const TGraphvizGraph Graph = PlanGraphvizLayout(Input, TLayoutEngine::Dot);
        const std::string Case = "round " + std::to_string(Round);
        ExpectRanksFromTheFirst(Graph, Case);
        // Each pair of states once, whichever way dot is shown it.
        std::set<std::pair<int, int>> Pairs, Shown;
        for (const auto& Line : Input.Transitions)
            if (Line.Source != Line.Target) Pairs.emplace(std::minmax(Line.Source, Line.Target));
        for (const TGraphvizLine& Line : Graph.Lines)
            if (!Line.Hidden) Shown.emplace(std::minmax(Line.Tail, Line.Head));
        EXPECT_EQ(Shown, Pairs) << Case;
        EXPECT_FALSE(Graph.RanksByDistance) << Case;
        EXPECT_TRUE(Graph.Limits.empty()) << Case;
    }
}

TEST(MachineLayout, DenseMachinesHandDotABoundedGraphAndStillFollowTheRules)
{
    // Before, dot was handed every line of these and ran for minutes to
    // hours: its own ranks strung the states out in a long row, and a line
    // spanning k ranks costs it k nodes.
    const std::pair<std::string, TLayoutInput> Cases[] = {
        {"50 x 26", RandomLines(50, 26, 1)},
        {"100 x 26", RandomLines(100, 26, 2)},
        {"300 x 255", RandomLines(300, 255, 3)},
        {"doubled letters", DoubledLetters()},
    };
    for (const auto& [Case, Input] : Cases) {
        const TGraphvizGraph Graph = PlanGraphvizLayout(Input, TLayoutEngine::Automatic);
        ASSERT_EQ(Graph.Engine, TLayoutEngine::Dot) << Case;
        EXPECT_TRUE(Graph.RanksByDistance) << Case;
        EXPECT_FALSE(Graph.Limits.empty()) << Case;
        ExpectRanksFromTheFirst(Graph, Case);
        EXPECT_LE(Graph.Lines.size(), std::size_t(Input.StateCount - 1) + DotSpanBudget) << Case;
    }
    // A whole one, through the editor's rules.
    std::mt19937 Random(8);
    TRandomShape Shape;
    Shape.States = 100;
    Shape.Alphabet = "abcdefghijklmnopqrstuvwxyz";
    auto Machine = RandomMachine(Random, Shape);
    const TLayoutResult Result = LayOutMachine(*Machine, TLayoutEngine::Automatic);
    ASSERT_EQ(Result.Outcome, TLayoutOutcome::Done) << Result.Problem;
    ExpectLaidOut(*Machine, TLayoutEngine::Automatic, "100 states over a-z", false);
}

TEST(MachineLayout, ScatteredStatesAreJoinedForSfdpAndHugeOnesThinned)
{
    // States with loops alone: sfdp laid each out apart and then packed them,
    // which took minutes for thousands.
    TMachine Machine(TSymbolSet::FromText("a"), nullptr);
    for (int i = 0; i < 3000; ++i) {
        PutState(Machine, 0, 0);
        TTransition* Loop = PutTransition(Machine, Machine.States[i].get(), Machine.States[i].get(), "a");
        Loop->SetRadius(400);
    }
    const TGraphvizGraph Joined = PlanGraphvizLayout(LayoutInputOf(Machine), TLayoutEngine::Automatic);
    ASSERT_EQ(Joined.Engine, TLayoutEngine::Sfdp);
    EXPECT_EQ(Joined.Lines.size(), 2999u);  // a tree over the parts
    ASSERT_EQ(LayOutMachine(Machine, TLayoutEngine::Automatic).Outcome, TLayoutOutcome::Done);
    ExpectLaidOut(Machine, TLayoutEngine::Automatic, "3000 loops");
    // Beyond its budget sfdp gets a spanning forest and as many others as fit.
    const TGraphvizGraph Thinned = PlanGraphvizLayout(RandomLines(2000, 200, 4), TLayoutEngine::Automatic);
    EXPECT_EQ(Thinned.Lines.size(), SfdpLineBudget);
    // neato's work grows with the square of the states: sfdp takes over.
    EXPECT_EQ(PlanGraphvizLayout(RandomLines(NeatoMostStates + 1, 2, 5), TLayoutEngine::Neato).Engine,
              TLayoutEngine::Sfdp);
    EXPECT_EQ(PlanGraphvizLayout(RandomLines(NeatoMostStates, 2, 5), TLayoutEngine::Neato).Engine,
              TLayoutEngine::Neato);
}

TEST(MachineLayout, LayingOutAgainAndAgainHoldsNoMoreMemory)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers keep freed memory aside; their own leak check covers this";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    GTEST_SKIP() << "the sanitizers keep freed memory aside; their own leak check covers this";
#endif
#endif
    std::mt19937 Random(11);
    TRandomShape Shape;
    Shape.States = 25;
    Shape.Alphabet = "abc";
    auto Machine = RandomMachine(Random, Shape);
    // The first layouts fill the library's and the allocator's caches.
    for (int i = 0; i < 10; ++i) ASSERT_EQ(LayOutMachine(*Machine, TLayoutEngine::Dot).Outcome, TLayoutOutcome::Done);
    const std::size_t Before = mallinfo2().uordblks;
    for (int i = 0; i < 60; ++i) ASSERT_EQ(LayOutMachine(*Machine, TLayoutEngine::Dot).Outcome, TLayoutOutcome::Done);
    // Lines dot turned itself to break cycles lost some 10 KB a layout.
    EXPECT_LT(mallinfo2().uordblks, Before + 64 * 1024);
}

}  // namespace
