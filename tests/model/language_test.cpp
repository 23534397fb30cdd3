// Equivalence and minimisation against brute force: every sentence up to a
// length long enough to tell any two states of the machines apart.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>

#include "model/equivalence.h"
#include "model/minimization.h"
#include "model/run_table.h"
#include "tests/model/random_machines.h"

namespace {

// The table states of a machine: its own plus the two sinks.
int TableStates(const TMachine& M) { return static_cast<int>(M.States.size()) + 2; }

// The shortlex-least sentence exactly one machine accepts, found by trying
// every sentence in order; none when the languages agree. Two machines of n
// and m table states that differ already differ on a sentence shorter than
// n + m - 1.
std::optional<std::string> BruteForceDifference(const TMachine& A, const TMachine& B)
{
    std::optional<std::string> Found;
    ForEachSentence((A.Alphabet | B.Alphabet).ToText(), TableStates(A) + TableStates(B) - 2, [&](const std::string& S) {
        if (!Found && EvaluatorAccepts(A, S) != EvaluatorAccepts(B, S)) Found = S;
    });
    return Found;
}

// The number of distinct futures of sentences (Myhill-Nerode). Futures are
// told apart by the suffixes shorter than n - 1 for n table states; sentences
// with equal futures have equal futures after any symbol, so only the first
// sentence of each future is extended.
int BruteForceMinimalStates(const TMachine& M)
{
    const std::string Symbols = M.Alphabet.ToText();
    auto FutureOf = [&](const std::string& Prefix) {
        std::vector<bool> Future;
        ForEachSentence(Symbols, TableStates(M) - 2, [&](const std::string& Suffix) { Future.push_back(EvaluatorAccepts(M, Prefix + Suffix)); });
        return Future;
    };
    std::set<std::vector<bool>> Futures{FutureOf("")};
    std::vector<std::string> Queue{""};
    for (std::size_t Head = 0; Head < Queue.size(); ++Head)
        for (char C : Symbols)
            if (Futures.insert(FutureOf(Queue[Head] + C)).second) Queue.push_back(Queue[Head] + C);
    return static_cast<int>(Futures.size());
}

void ExpectSameAsBruteForce(const TMachine& A, const TMachine& B)
{
    TLanguageComparison Fast = CompareLanguages(A, B);
    std::optional<std::string> Slow = BruteForceDifference(A, B);
    ASSERT_EQ(Fast.Equivalent, !Slow.has_value());
    if (Slow) {
        EXPECT_EQ(Fast.Counterexample, *Slow);
        EXPECT_EQ(Fast.AcceptedByFirst, EvaluatorAccepts(A, *Slow));
    }
}

struct TPairCase {
    const char* Name;
    TRandomShape First;
    std::string SecondAlphabet;  // "" = the first one's
    int Rounds;
};

TEST(Equivalence, AgreesWithBruteForce)
{
    const TPairCase Cases[] = {
        {"one symbol", {.States = 4, .Alphabet = "a"}, "", 60},
        {"two symbols", {.States = 3, .Alphabet = "ab"}, "", 80},
        {"without end kinds", {.States = 3, .Alphabet = "ab", .EndKinds = false}, "", 40},
        {"overlapping labels", {.States = 3, .Alphabet = "ab", .Overlaps = true}, "", 40},
        {"incomplete", {.States = 3, .Alphabet = "ab", .Incomplete = true}, "", 40},
        {"other alphabet", {.States = 3, .Alphabet = "ab"}, "bc", 60},
        {"sub-alphabet", {.States = 3, .Alphabet = "ab"}, "a", 40},
    };
    std::mt19937 Rng(11);
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TRandomShape Second = Case.First;
        if (!Case.SecondAlphabet.empty()) Second.Alphabet = Case.SecondAlphabet;
        for (int Round = 0; Round < Case.Rounds; ++Round) {
            auto A = RandomMachine(Rng, Case.First);
            // Random partners, equivalent rewrites, and rewrites with one
            // target moved, which often differ only on long sentences.
            auto B = RandomMachine(Rng, Second);
            ExpectSameAsBruteForce(*A, *B);
            ExpectSameAsBruteForce(*B, *A);
            TSketch Variant = EquivalentVariant(Rng, TSketch::Of(*A));
            auto C = Variant.Build();
            EXPECT_TRUE(CompareLanguages(*A, *C).Equivalent);
            ExpectSameAsBruteForce(*A, *C);
            auto& Node = Variant.Nodes[Rng() % Variant.Nodes.size()];
            if (!Node.Edges.empty()) Node.Edges[Rng() % Node.Edges.size()].Target = static_cast<int>(Rng() % Variant.Nodes.size());
            ExpectSameAsBruteForce(*A, *Variant.Build());
        }
    }
}

TEST(Equivalence, ReportsTheEmptySentenceAndSymbolsOutsideAnAlphabet)
{
    TMachine A(TSymbolSet::FromText("a"), nullptr), B(TSymbolSet::FromText("ab"), nullptr);
    TState* P = PutState(A, 0, 0, skAcceptAndEnd);
    TState* Q = PutState(B, 0, 0, skAcceptAndEnd);
    PutElse(A, P, P);
    PutElse(B, Q, Q);
    // Both accept everything over their own alphabets; "b" is refused by A.
    TLanguageComparison R = CompareLanguages(A, B);
    EXPECT_FALSE(R.Equivalent);
    EXPECT_EQ(R.Counterexample, "b");
    EXPECT_FALSE(R.AcceptedByFirst);

    Q->Kind = skNormal;
    R = CompareLanguages(A, B);
    EXPECT_FALSE(R.Equivalent);
    EXPECT_EQ(R.Counterexample, "");
    EXPECT_TRUE(R.AcceptedByFirst);

    EXPECT_THROW(CompareLanguages(TRunTable(A, "a"), TRunTable(B, "ab")), std::invalid_argument);
}

TEST(Minimization, IsMinimalKeepsTheLanguageAndIsIdempotent)
{
    const TRandomShape Shapes[] = {
        {.States = 5, .Alphabet = "ab"},
        {.States = 4, .Alphabet = "abc"},
        {.States = 6, .Alphabet = "a"},
        {.States = 5, .Alphabet = "ab", .EndKinds = false},
        {.States = 4, .Alphabet = "ab", .Overlaps = true},
        {.States = 4, .Alphabet = "ab", .Incomplete = true},
    };
    std::mt19937 Rng(5);
    for (const auto& Shape : Shapes) {
        for (int Round = 0; Round < 40; ++Round) {
            auto In = RandomMachine(Rng, Shape);
            // Duplicated states make sure there is something to merge.
            if (Round % 2) In = EquivalentVariant(Rng, TSketch::Of(*In)).Build();
            auto Out = MinimizeMachine(*In);
            ASSERT_EQ(static_cast<int>(Out->States.size()), BruteForceMinimalStates(*In));
            EXPECT_FALSE(BruteForceDifference(*In, *Out).has_value());
            EXPECT_TRUE(Out->IsComplete());
            EXPECT_EQ(Out->Alphabet, In->Alphabet);
            EXPECT_EQ(Out->States[0]->X, In->States[0]->X);
            EXPECT_EQ(Out->States[0]->Y, In->States[0]->Y);
            EXPECT_TRUE(TSketch::Of(*MinimizeMachine(*Out)) == TSketch::Of(*Out));
        }
    }
}

// Moore's refinement, simple and slow: classes of equal futures found by
// splitting on (class, classes of the successors) until nothing changes,
// numbered like EquivalentStateClasses (by first reachable member).
std::vector<std::int32_t> MooreClasses(const TRunTable& Table)
{
    const int N = Table.StateCount(), K = Table.SymbolCount();
    std::vector<std::int32_t> Reach(N, 0), Stack{Table.Start()};
    Reach[Table.Start()] = 1;
    while (!Stack.empty()) {
        int S = Stack.back();
        Stack.pop_back();
        for (int j = 0; j < K; ++j)
            if (!Reach[Table.Next(S, j)]) Reach[Table.Next(S, j)] = 1, Stack.push_back(Table.Next(S, j));
    }
    std::vector<std::int32_t> Class(N);
    for (int s = 0; s < N; ++s) Class[s] = Table.IsAccepting(s);
    for (std::size_t Count = 0;;) {
        std::map<std::vector<std::int32_t>, std::int32_t> Ids;
        std::vector<std::int32_t> Next(N, -1);
        for (int s = 0; s < N; ++s) {
            if (!Reach[s]) continue;
            std::vector<std::int32_t> Signature{Class[s]};
            for (int j = 0; j < K; ++j) Signature.push_back(Class[Table.Next(s, j)]);
            Next[s] = Ids.emplace(Signature, static_cast<std::int32_t>(Ids.size())).first->second;
        }
        Class.swap(Next);
        if (Ids.size() == Count) break;
        Count = Ids.size();
    }
    return Class;
}

// Large enough for the refinement's long lists to be sorted by radix.
TEST(Minimization, LargeMachinesAgreeWithMooreRefinement)
{
    const TRandomShape Shapes[] = {
        {.States = 40000, .Alphabet = "ab"},
        {.States = 4000, .Alphabet = "abcdefghijklmnopqrstuvwxyz"},
        {.States = 20000, .Alphabet = "ab", .EndKinds = false, .Else = false},
    };
    std::mt19937 Rng(3);
    for (const auto& Shape : Shapes) {
        auto M = RandomMachine(Rng, Shape);
        // Duplicates give classes of several states.
        M = EquivalentVariant(Rng, TSketch::Of(*M)).Build();
        TRunTable Table(*M, false);
        std::vector<std::int32_t> Fast = EquivalentStateClasses(Table);
        std::vector<std::int32_t> Slow = MooreClasses(Table);
        std::map<std::int32_t, std::int32_t> Renumber;
        for (std::size_t s = 0; s < Slow.size(); ++s)
            if (Slow[s] >= 0) Slow[s] = Renumber.emplace(Slow[s], static_cast<std::int32_t>(Renumber.size())).first->second;
        EXPECT_EQ(Fast, Slow);
        EXPECT_TRUE(CompareLanguages(*M, *MinimizeMachine(*M)).Equivalent);
    }
}

// p and r have the same future, q is unreachable: r merges into p, which
// keeps its place; the else transition of p stays an else transition.
TEST(Minimization, MergesIntoTheFirstMemberAndKeepsElseLabelsShort)
{
    TMachine In(TSymbolSet::FromText("abcd"), nullptr);
    TState* P = PutState(In, 0, 0);
    TState* Q = PutState(In, 300, 0);
    TState* R = PutState(In, 0, 300);
    TState* F = PutState(In, 300, 300, skAccept);
    PutTransition(In, P, F, "a");
    PutElse(In, P, R);
    PutTransition(In, Q, P, "abcd");
    PutTransition(In, R, F, "a");
    PutTransition(In, R, P, "bcd");
    PutTransition(In, F, F, "abcd")->Angle = 135;
    In.FirstStateArrowAngle = 45;

    auto Out = MinimizeMachine(In);
    TSketch Expected{"abcd",
                     {{0, 0, skNormal, {{1, "a", false}, {0, "", true}}},
                      {300, 300, skAccept, {{1, "abcd", false}}}}};
    EXPECT_TRUE(TSketch::Of(*Out) == Expected);
    EXPECT_EQ(Out->Transitions.size(), 3u);
    EXPECT_EQ(Out->States[1]->Transitions[0]->Angle, 135);  // the loop keeps its rotation
    EXPECT_EQ(Out->FirstStateArrowAngle, 45);
}

}  // namespace
