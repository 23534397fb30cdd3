// Classes of equal future and the sentence telling two states apart, against
// every short sentence run from each state.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "model/run_table.h"
#include "model/state_classes.h"
#include "tests/model/random_machines.h"

namespace {

// Whether the table accepts Sentence starting at State.
bool AcceptsFrom(const TRunTable& Table, int State, const std::string& Sentence)
{
    // Sentence may use only the table's symbols; for others find gives npos, which is no column.
    for (unsigned char C : Sentence) State = Table.Next(State, static_cast<int>(Table.Symbols().find(char(C))));
    return Table.IsAccepting(State);
}

TEST(StateClasses, AgreeWithEveryShortSentenceOnRandomMachines)
{
    std::mt19937 Random(808);
    for (int Round = 0; Round < 60; ++Round) {
        TRandomShape Shape;
        Shape.States = 1 + int(Random() % 7);
        Shape.Alphabet = Round % 2 ? "ab" : "abc";
        auto Machine = RandomMachine(Random, Shape);
        const TRunTable Table(*Machine, false);
        const std::vector<int> Classes = StateClasses(Table);
        const int N = Table.StateCount();
        // Every sentence up to N - 1 symbols, shortlex; per state its answers.
        std::vector<std::string> Sentences{""};
        // The vector grows while it is read, hence the index. Only sentences shorter than N - 1
        // are lengthened, which ends the loop, and that length is enough: two of N states that
        // differ at all differ on a sentence of at most N - 2 symbols.
        for (std::size_t I = 0; I < Sentences.size(); ++I)
            if (static_cast<int>(Sentences[I].size()) < N - 1)
                for (char C : Table.Symbols()) Sentences.push_back(Sentences[I] + C);
        std::vector<std::string> Answers(N);
        for (int A = 0; A < N; ++A)
            for (const std::string& S : Sentences) Answers[A] += AcceptsFrom(Table, A, S) ? '1' : '0';
        for (int A = 0; A < N; ++A)
            for (int B = 0; B < N; ++B) {
                const auto Telling = TellingSentence(Table, A, B);
                // Sentences run from short to long, so the first differing answer belongs to a
                // shortest telling sentence. With a and b, answers starting 011 and 010 first
                // differ at index 2, the sentence b.
                const auto [AtA, AtB] = std::mismatch(Answers[A].begin(), Answers[A].end(), Answers[B].begin());
                const bool Differ = AtA != Answers[A].end();
                ASSERT_EQ(Classes[A] == Classes[B], !Differ) << Round << ": " << A << " " << B;
                ASSERT_EQ(Telling.has_value(), Differ) << Round << ": " << A << " " << B;
                if (!Telling) continue;
                // Only the length is compared: another sentence just as short would do as well.
                EXPECT_EQ(Telling->size(), Sentences[AtA - Answers[A].begin()].size()) << Round;
                EXPECT_NE(AcceptsFrom(Table, A, *Telling), AcceptsFrom(Table, B, *Telling)) << Round;
            }
    }
}

}  // namespace
