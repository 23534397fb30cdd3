// Complement and the four combinations against the evaluator on every short
// sentence, over machines with different alphabets.
#include <gtest/gtest.h>

#include "model/dfa.h"
#include "model/run_table.h"
#include "tests/model/random_machines.h"

namespace {

TEST(SetOperations, CombinationsAgreeWithBothMachinesOnEverySentence)
{
    std::mt19937 Rng(11);
    const char* Alphabets[][2] = {{"ab", "ab"}, {"ab", "bc"}, {"a", "abc"}};
    for (int Round = 0; Round < 60; ++Round) {
        TRandomShape ShapeA, ShapeB;
        ShapeA.Alphabet = Alphabets[Round % 3][0];
        ShapeB.Alphabet = Alphabets[Round % 3][1];
        // The 60 rounds take each alphabet pair with each pair of sizes once: the alphabets repeat
        // every 3 rounds and the sizes every 20, which first meet again after 60. Round 7, for
        // example, takes ab with bc, 3 states and 2.
        ShapeA.States = 1 + Round % 5;
        ShapeB.States = 1 + (Round / 5) % 4;
        auto A = RandomMachine(Rng, ShapeA);
        auto B = RandomMachine(Rng, ShapeB);
        // The result must read both alphabets. A symbol that one machine lacks makes that machine
        // refuse, so for ab and bc a sentence with c in it is refused by A, and the union rests on
        // B alone.
        const std::string Union = (A->Alphabet | B->Alphabet).ToText();
        const struct {
            TSetOperation Operation;
            bool (*Expected)(bool, bool);
        } Operations[] = {
            {TSetOperation::Union, [](bool X, bool Y) { return X || Y; }},
            {TSetOperation::Intersection, [](bool X, bool Y) { return X && Y; }},
            {TSetOperation::Difference, [](bool X, bool Y) { return X && !Y; }},
            {TSetOperation::SymmetricDifference, [](bool X, bool Y) { return X != Y; }},
        };
        for (const auto& Op : Operations) {
            const TDfa Result = CombineMachines(*A, *B, Op.Operation);
            EXPECT_EQ(Result.Symbols, Union);
            // Already minimal: minimising again keeps every state.
            EXPECT_EQ(MinimiseDfa(Result).StateCount(), Result.StateCount());
            ForEachSentence(Union, 5, [&](const std::string& S) {
                EXPECT_EQ(Result.Accepts(S), Op.Expected(EvaluatorAccepts(*A, S), EvaluatorAccepts(*B, S)))
                    << "round " << Round << " operation " << static_cast<int>(Op.Operation) << " on '" << S << "'";
            });
        }
        // The complement keeps A's alphabet, so exactly one of the two accepts each sentence over
        // it.
        const TDfa Complement = ComplementMachine(*A);
        EXPECT_EQ(Complement.Symbols, A->Alphabet.ToText());
        ForEachSentence(Complement.Symbols, 6, [&](const std::string& S) {
            EXPECT_NE(Complement.Accepts(S), EvaluatorAccepts(*A, S)) << "round " << Round << " on '" << S << "'";
        });
    }
}

// Goes the whole way round: machine to table, table to minimal automaton, and that back to a
// machine, which must accept what the first one did.
TEST(SetOperations, MachineOfTheTableRunsAsTheTableAndKeepsStatesApart)
{
    std::mt19937 Rng(5);
    TRandomShape Shape;
    Shape.States = 9;
    Shape.Alphabet = "abc";
    auto Original = RandomMachine(Rng, Shape);
    const TDfa Minimal = MinimiseDfa(DfaOfRunTable(TRunTable(*Original, false)));
    auto Machine = MachineOfDfa(Minimal, nullptr);
    ASSERT_EQ(static_cast<int>(Machine->States.size()), Minimal.StateCount());
    EXPECT_TRUE(Machine->IsComplete());
    for (std::size_t i = 0; i < Machine->States.size(); ++i) {
        const TState& S = *Machine->States[i];
        // States are laid out on multiples of 20 and at least 100 px apart, the same grid and
        // spacing that moving a state with snapping keeps to.
        EXPECT_EQ(S.X % 20, 0);
        EXPECT_EQ(S.Y % 20, 0);
        for (std::size_t j = 0; j < i; ++j)
            EXPECT_FALSE(IsCloserThan(S.X, S.Y, Machine->States[j]->X, Machine->States[j]->Y, 100));
        // One transition per target.
        for (std::size_t e = 0; e < S.Transitions.size(); ++e)
            for (std::size_t f = 0; f < e; ++f) EXPECT_NE(S.Transitions[e]->Target, S.Transitions[f]->Target);
    }
    ForEachSentence("abc", 5, [&](const std::string& S) {
        EXPECT_EQ(EvaluatorAccepts(*Machine, S), EvaluatorAccepts(*Original, S)) << S;
    });
}

}  // namespace
