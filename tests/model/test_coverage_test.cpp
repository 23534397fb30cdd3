// Running test suites: verdicts, pass and fail, which transitions and states
// the runs reach, and the least sentence that takes each transition.
#include "model/test_coverage.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "model/run_table.h"
#include "random_machine.h"

namespace {

using enum TExpectedVerdict;

TTestSuite Suite(std::vector<std::pair<TExpectedVerdict, std::string>> Tests) {
    TTestSuite S;
    for (auto& [Expected, Sentence] : Tests) S.Tests.push_back({Expected, Sentence, 0, {}});
    return S;
}

// Over {a, b, c}: P -a-> Q, P -b-> P, P -else-> R (so c); Q accepting with an
// else loop; R accept-and-end with a loop on a; U unreachable, with a
// transition to P. P's second transition on a comes after the first and never
// wins; P's transition on z lies outside the alphabet.
class SmallMachine : public ::testing::Test {
protected:
    void SetUp() override {
        P = PutState(M, 0, 0);
        TState* Q = PutState(M, 100, 0, skAccept);
        TState* R = PutState(M, 200, 0, skAcceptAndEnd);
        TState* U = PutState(M, 300, 0);
        PutElse(M, P, R);          // 0
        PutTransition(M, P, Q, "a");    // 1
        PutTransition(M, P, P, "b");    // 2
        PutElse(M, Q, Q);          // 3
        PutTransition(M, R, R, "a");    // 4: leaves an accept-and-end state
        PutTransition(M, U, P, "abc");  // 5: leaves an unreachable state
        PutTransition(M, P, U, "ab");   // 6: a and b are taken by 1 and 2
        PutTransition(M, P, U, "z");    // 7: only a byte outside the alphabet
    }
    TMachine M{TSymbolSet::FromText("abc"), nullptr};
    TState* P = nullptr;
};

TEST_F(SmallMachine, VerdictsPassesAndCoverage) {
    TSuiteRun Run = RunTestSuite(M, Suite({{Accepted, "ba"},
                                          {Refused, "b"},
                                          {Refused, "bba"},   // fails: accepted
                                          {Accepted, "az"},   // fails: invalid
                                          {Undecided, "c"},   // run, but covers nothing
                                          {Refused, ""}}));
    const auto A = TRunVerdict::Accepted, R = TRunVerdict::Refused, I = TRunVerdict::Invalid;
    EXPECT_EQ(Run.Verdicts, (std::vector<TRunVerdict>{A, R, A, I, A, R}));
    EXPECT_EQ(Run.Passed, 3);
    EXPECT_EQ(Run.Failed, 2);
    EXPECT_EQ(Run.TransitionTaken, (std::vector<std::uint8_t>{0, 1, 1, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Run.StateVisited, (std::vector<std::uint8_t>{1, 1, 0, 0}));

    // Runs stop at an accept-and-end state: "caa" covers 0 but never 4.
    Run = RunTestSuite(M, Suite({{Accepted, "caa"}, {Accepted, "aab"}}));
    EXPECT_EQ(Run.TransitionTaken, (std::vector<std::uint8_t>{1, 1, 0, 1, 0, 0, 0, 0}));
    EXPECT_EQ(Run.StateVisited, (std::vector<std::uint8_t>{1, 1, 1, 0}));

    // Nothing run, nothing visited: not even the first state.
    Run = RunTestSuite(M, Suite({{Accepted, "z"}, {Undecided, "a"}}));
    EXPECT_EQ(Run.StateVisited, (std::vector<std::uint8_t>{0, 0, 0, 0}));
}

TEST_F(SmallMachine, LeastSentenceTakingEachTransition) {
    TTransitionSentences Sentences(M);
    ASSERT_EQ(Sentences.TransitionCount(), 8);
    const std::vector<std::optional<std::string>> Expected = {"c", "a", "b", "aa", std::nullopt, std::nullopt,
                                                              std::nullopt, std::nullopt};
    for (int t = 0; t < 8; ++t) {
        SCOPED_TRACE(t);
        EXPECT_EQ(Sentences.CanBeTaken(t), Expected[t].has_value());
        EXPECT_EQ(Sentences.SentenceFor(t), Expected[t].value_or(""));
    }
    EXPECT_TRUE(Sentences.Reaches(0));
    EXPECT_EQ(Sentences.SentenceTo(0), "");
    EXPECT_EQ(Sentences.SentenceTo(2), "c");
    EXPECT_FALSE(Sentences.Reaches(3));
}

TEST(TestCoverage, MachineWithoutStates) {
    TMachine Empty(TSymbolSet::FromText("a"), nullptr);
    TSuiteRun Run = RunTestSuite(Empty, Suite({{Refused, ""}, {Accepted, "a"}, {Refused, "b"}}));
    EXPECT_EQ(Run.Verdicts, (std::vector<TRunVerdict>{TRunVerdict::Refused, TRunVerdict::Refused, TRunVerdict::Invalid}));
    EXPECT_EQ(Run.Passed, 1);
    EXPECT_EQ(Run.Failed, 2);
    EXPECT_TRUE(Run.StateVisited.empty());
    EXPECT_EQ(TTransitionSentences(Empty).TransitionCount(), 0);
}

// The transitions found from the states' own lists are those the run table
// records by looking each one up, whatever the order of the machine's list.
TEST(TestCoverage, CoverageTableAgreesWithRunTable) {
    std::mt19937 Random(5);
    for (int Round = 0; Round < 200; ++Round) {
        SCOPED_TRACE(Round);
        auto Machine = RandomMachine(Random, 8);
        if (Round % 3 == 0 && Machine->Transitions.size() > 1) Machine->Transitions.pop_back();  // one left out of the list
        const TRunTable Recorded(*Machine);
        const TCoverageTable Coverage(*Machine);
        ASSERT_EQ(Coverage.Table().StateCount(), Recorded.StateCount());
        for (int s = 0; s < Recorded.StateCount(); ++s)
            for (int j = 0; j < Recorded.SymbolCount(); ++j) {
                EXPECT_EQ(Coverage.Transition(s, j), Recorded.Transition(s, j)) << s << " " << j;
                EXPECT_EQ(Coverage.Table().Next(s, j), Recorded.Next(s, j));
            }
    }
}

// Against the evaluator's walk and every sentence in shortlex order.
TEST(TestCoverage, AgreesWithBruteForceOnRandomMachines) {
    std::mt19937 Random(20240611);
    for (int Round = 0; Round < 400; ++Round) {
        SCOPED_TRACE(Round);
        auto Machine = RandomMachine(Random, 6);
        const TMachine& M = *Machine;
        const std::string Symbols = M.Alphabet.ToText();
        const int N = static_cast<int>(M.States.size());
        const int E = static_cast<int>(M.Transitions.size());

        // A suite of random sentences, a few holding a foreign byte.
        TTestSuite S;
        const int Tests = static_cast<int>(Random() % 6);
        for (int i = 0; i < Tests; ++i) {
            std::string Sentence;
            for (int Length = static_cast<int>(Random() % 7); Length > 0; --Length)
                Sentence += Random() % 15 ? Symbols[Random() % Symbols.size()] : 'z';
            S.Tests.push_back({static_cast<TExpectedVerdict>(Random() % 3), Sentence, 0, {}});
        }
        TSuiteRun Run = RunTestSuite(M, S);

        int Passed = 0, Failed = 0;
        std::vector<std::uint8_t> Taken(E, 0), Visited(N, 0);
        for (std::size_t i = 0; i < S.Tests.size(); ++i) {
            const TTestCase& T = S.Tests[i];
            TRunVerdict Want = TRunVerdict::Invalid;
            if (T.Sentence.find('z') == std::string::npos)
                Want = M.States.front()->Accepts(T.Sentence) ? TRunVerdict::Accepted : TRunVerdict::Refused;
            EXPECT_EQ(Run.Verdicts[i], Want) << T.Sentence;
            if (!T.IsDecided()) continue;
            (IsPass(T.Expected, Want) ? Passed : Failed)++;
            if (Want == TRunVerdict::Invalid) continue;
            std::vector<int> TakenHere, VisitedHere;
            WalkSentence(M, T.Sentence, TakenHere, VisitedHere);
            for (int t : TakenHere) Taken[t] = 1;
            for (int s : VisitedHere) Visited[s] = 1;
        }
        EXPECT_EQ(Run.Passed, Passed);
        EXPECT_EQ(Run.Failed, Failed);
        EXPECT_EQ(Run.TransitionTaken, Taken);
        EXPECT_EQ(Run.StateVisited, Visited);

        // A transition any run takes is taken by a sentence of at most N
        // symbols: the least sentence reaching its source, and one more.
        std::map<int, std::string> Least;
        ForEachSentence(Symbols, N, [&](const std::string& Sentence) {
            std::vector<int> TakenHere, VisitedHere;
            WalkSentence(M, Sentence, TakenHere, VisitedHere);
            for (int t : TakenHere) Least.emplace(t, Sentence);
        });
        TTransitionSentences Sentences(M);
        ASSERT_EQ(Sentences.TransitionCount(), E);
        for (int t = 0; t < E; ++t) {
            SCOPED_TRACE(t);
            EXPECT_EQ(Sentences.CanBeTaken(t), Least.count(t) == 1);
            EXPECT_EQ(Sentences.SentenceFor(t), Least.count(t) ? Least[t] : "");
        }
    }
}

}  // namespace
