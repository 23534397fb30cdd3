/*
 * Holds the table form of a machine to the behaviour of the machine itself. Random machines are
 * turned into tables over their alphabet plus one foreign symbol, and both the verdicts and the
 * single steps are compared with the machine's own. Two small hand-built machines then pin down
 * the sinks, foreign symbols and a machine without states.
 */
#include "model/run_table.h"

#include <gtest/gtest.h>

#include "tests/model/random_machines.h"

namespace {

// Every step of every short sentence agrees with FindTransition and the verdict
// with the evaluator; "z" lies outside every alphabet used.
TEST(RunTable, AgreesWithTheEvaluatorOnEveryShortSentence)
{
    const TRandomShape Shapes[] = {
        {.States = 1, .Alphabet = "a"},
        {.States = 3, .Alphabet = "ab"},
        {.States = 5, .Alphabet = "abc", .Overlaps = true},
        {.States = 4, .Alphabet = "ab", .Incomplete = true},
        {.States = 6, .Alphabet = "b", .EndKinds = false},
    };
    std::mt19937 Rng(7);
    for (const auto& Shape : Shapes) {
        for (int Round = 0; Round < 40; ++Round) {
            auto Machine = RandomMachine(Rng, Shape);
            const std::string Columns = Shape.Alphabet + "z";
            TRunTable Table(*Machine, Columns);
            // The two extra states are the accept sink and the refuse sink.
            ASSERT_EQ(Table.StateCount(), Shape.States + 2);
            ForEachSentence(Columns, 5, [&](const std::string& Sentence) {
                ASSERT_EQ(Table.Accepts(Sentence), EvaluatorAccepts(*Machine, Sentence)) << Sentence;
            });
            for (int s = 0; s < Shape.States; ++s) {
                const TState& S = *Machine->States[s];
                for (int j = 0; j < Table.SymbolCount(); ++j) {
                    unsigned char C = Table.Symbol(j);
                    const TTransition* E = Machine->Alphabet.Contains(C) ? S.FindTransitionFor(C) : nullptr;
                    // Steps are compared by the transition's index in the machine's list; -1
                    // stands for no transition, which is also what "z" must give.
                    int Expected = -1;
                    for (std::size_t i = 0; i < Machine->Transitions.size(); ++i)
                        if (Machine->Transitions[i] == E) Expected = static_cast<int>(i);
                    EXPECT_EQ(Table.Transition(s, j), Expected) << "state " << s << " symbol " << C;
                }
            }
        }
    }
}

TEST(RunTable, SinksAndColumns)
{
    TMachine Machine(TSymbolSet::FromText("ab"), nullptr);
    // P ends the run with acceptance, so the table steps from it to the accept sink although P has
    // a transition to itself, and no transition is reported for that step.
    TState* P = PutState(Machine, 0, 0, skAcceptAndEnd);
    PutElse(Machine, P, P);
    TRunTable Table(Machine, "abz", false);
    EXPECT_EQ(Table.Next(0, 0), Table.AcceptSink());
    EXPECT_EQ(Table.Next(Table.AcceptSink(), 1), Table.AcceptSink());
    EXPECT_EQ(Table.Next(Table.AcceptSink(), 2), Table.RefuseSink());  // outside the alphabet
    EXPECT_EQ(Table.Transition(0, 0), -1);
    EXPECT_TRUE(Table.Accepts("ab"));
    EXPECT_FALSE(Table.Accepts("abz"));
    EXPECT_FALSE(Table.Accepts("q"));  // not a column at all

    TMachine Empty(TSymbolSet::FromText("a"), nullptr);
    TRunTable EmptyTable(Empty);
    EXPECT_EQ(EmptyTable.Start(), EmptyTable.RefuseSink());
    EXPECT_FALSE(EmptyTable.Accepts(""));
}

}  // namespace
