// Nondeterministic machines: runs over sets of states and the subset
// construction, against a path search that knows nothing of subsets.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "model/dfa.h"
#include "model/machine.h"
#include "model/nfa.h"
#include "model/regular_expression.h"
#include "model/run_table.h"
#include "random_machine.h"
#include "random_nfa.h"

namespace {

// Records the construction's steps as the companion prints them.
class TStepLines : public TSubsetObserver {
public:
    explicit TStepLines(std::vector<std::string> Names) : Names(std::move(Names)) {}
    void Start(const TSubsetStore& Subsets) override { Lines.push_back("start: " + SubsetName(Subsets.Subset(0), Names)); }
    void Step(const TSubsetStep& Step, const TSubsetStore& Subsets) override {
        Lines.push_back("D" + std::to_string(Step.From) + " " + SubsetName(Subsets.Subset(Step.From), Names) + " --" +
                        std::string(1, static_cast<char>(Step.Symbol)) + "--> " +
                        SubsetName(Subsets.Subset(Step.To), Names) + " = D" + std::to_string(Step.To) +
                        (Step.New ? " new" : ""));
    }
    std::vector<std::string> Names;
    std::vector<std::string> Lines;
};

}  // namespace

TEST(NfaTest, EveryRunAgreesWithThePathSearchOnRandomMachines)
{
    std::mt19937 Random(35);
    for (int Round = 0; Round < 300; ++Round) {
        const auto Machine = RandomNfa(Random, 7);
        ASSERT_TRUE(Machine->IsComplete());
        TDeterminised Result;
        ASSERT_TRUE(Determinise(NfaOfMachine(*Machine), Result));
        // A cache of a few bytes forgets its sets at almost every step.
        TNfaRunner Forgetful(NfaOfMachine(*Machine), 64);
        TNfaRunner Runner(NfaOfMachine(*Machine));
        ForEachSentence(Machine->Alphabet.ToText() + "z", 5, [&](const std::string& Sentence) {
            const bool Expected = SomePathAccepts(*Machine, Sentence);
            EXPECT_EQ(Machine->TestSentence(Sentence), Expected) << Round << " '" << Sentence << "'";
            EXPECT_EQ(Runner.Run(Sentence), Expected) << Round << " '" << Sentence << "'";
            EXPECT_EQ(Forgetful.Run(Sentence), Expected) << Round << " '" << Sentence << "'";
            EXPECT_EQ(Result.Dfa.Accepts(Sentence), Expected) << Round << " '" << Sentence << "'";
        });
    }
}

TEST(NfaTest, ADeterministicMachineRunsAsItsEvaluatorDoes)
{
    // End kinds, else transitions, overlapping lists and missing transitions
    // all mean what the evaluator makes of them.
    std::mt19937 Random(36);
    for (int Round = 0; Round < 300; ++Round) {
        const auto Machine = RandomMachine(Random, 6);
        TNfaRunner Runner(NfaOfMachine(*Machine));
        TDeterminised Result;
        ASSERT_TRUE(Determinise(NfaOfMachine(*Machine), Result));
        // (Sentences with symbols outside the alphabet are never run: their
        // transitions may read such symbols.)
        ForEachSentence(Machine->Alphabet.ToText(), 5, [&](const std::string& Sentence) {
            const bool Expected = Machine->States.front()->Accepts(Sentence);
            EXPECT_EQ(Runner.Run(Sentence), Expected) << Round << " '" << Sentence << "'";
            EXPECT_EQ(Result.Dfa.Accepts(Sentence), Expected) << Round << " '" << Sentence << "'";
        });
    }
}

TEST(NfaTest, LongSentencesStreamInPieces)
{
    // (a|b)*a(a|b)(a|b): the third symbol from the end is a.
    TMachine Machine(TSymbolSet::FromText("ab"), nullptr);
    Machine.Nondeterministic = true;
    TState* S[4];
    for (int i = 0; i < 4; ++i) S[i] = PutState(Machine, 100 * i, 0, i == 3 ? skAccept : skNormal);
    PutTransition(Machine, S[0], S[0], "ab");
    PutTransition(Machine, S[0], S[1], "a");
    PutTransition(Machine, S[1], S[2], "ab");
    PutTransition(Machine, S[2], S[3], "ab");
    std::string Sentence;
    std::mt19937 Random(7);
    for (int i = 0; i < 100000; ++i) Sentence.push_back(Random() % 2 ? 'a' : 'b');
    TNfaRunner Runner(NfaOfMachine(Machine));
    Runner.Reset();
    for (std::size_t At = 0; At < Sentence.size(); At += 777) Runner.Feed(std::string_view(Sentence).substr(At, 777));
    EXPECT_EQ(Runner.Verdict(), Sentence[Sentence.size() - 3] == 'a');
    EXPECT_LE(Runner.CachedStates(), 9u);  // the empty set and the eight of the subset machine
    // A symbol outside the alphabet ends every path.
    Runner.Feed("z");
    EXPECT_TRUE(Runner.IsDecided());
    EXPECT_FALSE(Runner.Verdict());
}

TEST(NfaTest, SubsetConstructionStepsAndNames)
{
    // q0 -a-> q0, q0 -a-> q1, q1 -ε-> q2, q2 -b-> q0; q2 accepts. q3 is
    // never reached. The second state is named.
    TMachine Machine(TSymbolSet::FromText("ab"), nullptr);
    Machine.Nondeterministic = true;
    TState* Q0 = PutState(Machine, 0, 0);
    TState* Q1 = PutState(Machine, 100, 0);
    TState* Q2 = PutState(Machine, 200, 0, skAccept);
    TState* Q3 = PutState(Machine, 300, 0, skAccept);
    Q1->Name = "mid";
    PutTransition(Machine, Q0, Q0, "a");
    PutTransition(Machine, Q0, Q1, "a");
    PutTransition(Machine, Q1, Q2, "", ekEpsilon);
    PutTransition(Machine, Q2, Q0, "b");
    PutTransition(Machine, Q3, Q0, "ab");
    TStepLines Steps(StateLabels(Machine));
    TDeterminised Result;
    ASSERT_TRUE(Determinise(NfaOfMachine(Machine), Result, &Steps));
    const std::vector<std::string> Expected = {
        "start: {q0}",
        "D0 {q0} --a--> {q0,mid,q2} = D1 new",
        "D0 {q0} --b--> {} = D2 new",
        "D1 {q0,mid,q2} --a--> {q0,mid,q2} = D1",
        "D1 {q0,mid,q2} --b--> {q0} = D0",
        "D2 {} --a--> {} = D2",
        "D2 {} --b--> {} = D2",
    };
    EXPECT_EQ(Steps.Lines, Expected);
    const auto Deterministic = MachineOfDeterminised(Result, StateLabels(Machine), nullptr);
    ASSERT_EQ(Deterministic->States.size(), 3u);
    EXPECT_FALSE(Deterministic->Nondeterministic);
    EXPECT_TRUE(Deterministic->IsComplete());
    EXPECT_EQ(Deterministic->States[1]->Name, "{q0,mid,q2}");
    EXPECT_EQ(Deterministic->States[1]->Kind, skAccept);
    EXPECT_EQ(Deterministic->States[2]->Name, "{}");
}

TEST(NfaTest, TheBoundOnSubsetsIsKept)
{
    // The n-th symbol from the end: 2^(n+1) subsets.
    TMachine Machine(TSymbolSet::FromText("ab"), nullptr);
    Machine.Nondeterministic = true;
    std::vector<TState*> S;
    for (int i = 0; i <= 9; ++i) S.push_back(PutState(Machine, 100 * i, 0, i == 9 ? skAccept : skNormal));
    PutTransition(Machine, S[0], S[0], "ab");
    PutTransition(Machine, S[0], S[1], "a");
    for (int i = 1; i < 9; ++i) PutTransition(Machine, S[i], S[i + 1], "ab");
    TDeterminised Result;
    ASSERT_TRUE(Determinise(NfaOfMachine(Machine), Result));
    EXPECT_EQ(Result.Dfa.StateCount(), 512);
    EXPECT_EQ(MinimiseDfa(Result.Dfa).StateCount(), 512);
    EXPECT_FALSE(Determinise(NfaOfMachine(Machine), Result, nullptr, 100));
    EXPECT_LE(Result.Subsets.Count(), 101u);
}

TEST(NfaTest, MinimisingAndCombiningMatchTheDeterministicResults)
{
    // The determinised machine minimises to the machine of an expression of
    // the same language; set operations on determinised machines decide as
    // the path search does on both.
    TMachine Machine(TSymbolSet::FromText("ab"), nullptr);
    Machine.Nondeterministic = true;
    // (ab|a)*: q0 accepts, q0 -a-> q1, q1 -b-> q0, q1 -ε-> q0.
    TState* Q0 = PutState(Machine, 0, 0, skAccept);
    TState* Q1 = PutState(Machine, 100, 0);
    PutTransition(Machine, Q0, Q1, "a");
    PutTransition(Machine, Q1, Q0, "b");
    PutTransition(Machine, Q1, Q0, "", ekEpsilon);
    TDfa Language;
    ASSERT_TRUE(LanguageDfa(Machine, Language));
    const TDfa Expression = std::get<TDfa>(DfaOfExpression("(ab|a)*", {.Alphabet = std::string("ab")}));
    EXPECT_EQ(MinimiseDfa(Language).StateCount(), Expression.StateCount());
    const TDfa Difference = CombineDfas(Language, Expression, TSetOperation::SymmetricDifference);
    for (std::uint8_t Accepting : Difference.Accepting) EXPECT_EQ(Accepting, 0);

    std::mt19937 Random(37);
    for (int Round = 0; Round < 60; ++Round) {
        const auto A = RandomNfa(Random, 5, 2), B = RandomNfa(Random, 5, 2);
        A->Alphabet = B->Alphabet = TSymbolSet::FromText("ab");
        TDfa DA, DB;
        ASSERT_TRUE(LanguageDfa(*A, DA));
        ASSERT_TRUE(LanguageDfa(*B, DB));
        const TDfa Union = CombineDfas(DA, DB, TSetOperation::Union);
        const TDfa Minus = CombineDfas(DA, DB, TSetOperation::Difference);
        ForEachSentence("ab", 5, [&](const std::string& Sentence) {
            const bool InA = SomePathAccepts(*A, Sentence), InB = SomePathAccepts(*B, Sentence);
            EXPECT_EQ(Union.Accepts(Sentence), InA || InB) << Round << " '" << Sentence << "'";
            EXPECT_EQ(Minus.Accepts(Sentence), InA && !InB) << Round << " '" << Sentence << "'";
        });
    }
}

TEST(NfaTest, EndKindsOfADeterministicMachineKeepTheirSubsetOnEverySymbol)
{
    TMachine Machine(TSymbolSet::FromText("ab"), nullptr);
    TState* Q0 = PutState(Machine, 0, 0);
    TState* Q1 = PutState(Machine, 100, 0, skAcceptAndEnd);
    TState* Q2 = PutState(Machine, 200, 0, skFailAndEnd);
    PutTransition(Machine, Q0, Q1, "a");
    PutElse(Machine, Q0, Q2);
    PutTransition(Machine, Q1, Q0, "ab");  // never taken: the run ends in q1
    TStepLines Steps(StateLabels(Machine));
    TDeterminised Result;
    ASSERT_TRUE(Determinise(NfaOfMachine(Machine), Result, &Steps));
    const std::vector<std::string> Expected = {
        "start: {q0}",
        "D0 {q0} --a--> {q1} = D1 new",
        "D0 {q0} --b--> {q2} = D2 new",
        "D1 {q1} --a--> {q1} = D1",
        "D1 {q1} --b--> {q1} = D1",
        "D2 {q2} --a--> {q2} = D2",
        "D2 {q2} --b--> {q2} = D2",
    };
    EXPECT_EQ(Steps.Lines, Expected);
}
