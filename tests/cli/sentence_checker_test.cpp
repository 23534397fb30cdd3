#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "cli/sentence_test.h"
#include "../model/model_test_support.h"

namespace {

// A cycle over {a} whose first state alone accepts: the sentences of a
// length divisible by StateCount are accepted.
std::unique_ptr<TMachine> Cycle(int StateCount)
{
    auto Machine = std::make_unique<TMachine>(TSymbolSet::FromText("a"), nullptr);
    for (int I = 0; I < StateCount; ++I) PutState(*Machine, I * 100, 0);
    Machine->States.front()->Kind = skAccept;
    for (int I = 0; I < StateCount; ++I)
        PutTransition(*Machine, Machine->States[I].get(), Machine->States[(I + 1) % StateCount].get(), "a");
    return Machine;
}

TSentenceVerdict Check(TSentenceChecker& Checker, const std::string& Sentence)
{
    Checker.Begin();
    Checker.Feed(Sentence);
    return Checker.End();
}

TEST(SentenceCheckerTest, ShortSentencesAreWalkedAndOnlyLongInputBuildsTheTable)
{
    TSentenceChecker Checker(Cycle(1000));  // compiling pays after 256 000 symbols
    EXPECT_EQ(Check(Checker, "a"), TSentenceVerdict::Refused);
    EXPECT_EQ(Check(Checker, std::string(1000, 'a')), TSentenceVerdict::Accepted);
    EXPECT_EQ(Check(Checker, "ab"), TSentenceVerdict::Invalid);
    EXPECT_FALSE(Checker.IsCompiled());

    // One sentence reaches the limit in its middle and goes on in the table
    // from the state the walk stands on.
    Checker.Begin();
    Checker.Feed(std::string(300, 'a'));
    EXPECT_FALSE(Checker.IsCompiled());
    Checker.Feed(std::string(254700, 'a'));
    EXPECT_TRUE(Checker.IsCompiled());
    EXPECT_EQ(Checker.End(), TSentenceVerdict::Accepted);
    EXPECT_EQ(Check(Checker, ""), TSentenceVerdict::Accepted);
    EXPECT_EQ(Check(Checker, std::string(999, 'a')), TSentenceVerdict::Refused);
    EXPECT_EQ(Check(Checker, std::string(3000, 'a')), TSentenceVerdict::Accepted);
    EXPECT_EQ(Check(Checker, "a~"), TSentenceVerdict::Invalid);
}

// Random machines with few states, so the switch to the table comes early and
// at every kind of place: the verdicts must be those of the plain walk.
TEST(SentenceCheckerTest, AgreesWithThePlainWalkBeforeAndAfterCompiling)
{
    std::mt19937 Random(99);
    const std::string Symbols = "abc";
    auto Pick = [&](int N) { return static_cast<int>(Random() % N); };
    int CompiledRounds = 0;
    for (int Round = 0; Round < 60; ++Round) {
        const int StateCount = 1 + Pick(4);
        auto Machine = std::make_unique<TMachine>(TSymbolSet::FromText(Symbols), nullptr);
        for (int I = 0; I < StateCount; ++I)
            PutState(*Machine, I * 100, 0, static_cast<TStateKind>(Pick(20) != 0 ? Pick(2) : Pick(4)));
        // Mostly complete, so that the walk runs long enough to be switched.
        for (auto& State : Machine->States) {
            if (Pick(8) != 0) PutElse(*Machine, State.get(), Machine->States[Pick(StateCount)].get());
            for (int E = Pick(4); E > 0; --E) {
                std::string Label;
                for (int K = 1 + Pick(2); K > 0; --K) Label += Symbols[Pick(3)];
                PutTransition(*Machine, State.get(), Machine->States[Pick(StateCount)].get(), Label,
                         Pick(5) == 0 ? ekElse : ekNormal);
            }
        }

        std::vector<std::string> Sentences;
        std::vector<TSentenceVerdict> Expected;
        for (int S = 0; S < 40; ++S) {
            std::string Sentence;
            for (int Length = Pick(S % 4 == 0 ? 2000 : 60); Length > 0; --Length) Sentence += Symbols[Pick(3)];
            if (S % 7 == 3 && !Sentence.empty()) Sentence[Pick(static_cast<int>(Sentence.size()))] = '~';
            Sentences.push_back(Sentence);
            if (Sentence.find('~') != std::string::npos)
                Expected.push_back(TSentenceVerdict::Invalid);
            else
                Expected.push_back(Machine->States.front()->Accepts(Sentence) ? TSentenceVerdict::Accepted
                                                                               : TSentenceVerdict::Refused);
        }

        TSentenceChecker Checker(std::move(Machine));
        for (std::size_t S = 0; S < Sentences.size(); ++S) {
            Checker.Begin();
            for (std::string_view Rest = Sentences[S]; !Rest.empty();) {
                const std::size_t Piece = std::min<std::size_t>(Rest.size(), 1 + Pick(300));
                Checker.Feed(Rest.substr(0, Piece));
                Rest.remove_prefix(Piece);
            }
            ASSERT_EQ(Checker.End(), Expected[S]) << "round " << Round << " sentence " << S;
        }
        CompiledRounds += Checker.IsCompiled();
    }
    EXPECT_GE(CompiledRounds, 50) << "most rounds reach the table";
}

}  // namespace
