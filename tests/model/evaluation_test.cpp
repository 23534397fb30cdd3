/*
 * Checks that a sentence gets the same verdict however a machine is run: by TState::Accepts,
 * TMachine::TestSentence, TCompiledMachine or TMachineWalk. Small machines built by hand pin the
 * rules for end states, else transitions and missing transitions; random and large ones then hold
 * the other ways against Accepts as the reference. The compiled form and the walk keep their place
 * between calls of Feed, so a compiled machine needs a Reset before a new sentence is fed to it.
 * TestSentence has a rule of its own: an incomplete machine accepts nothing.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "model/compiled_machine.h"
#include "model_test_support.h"

namespace {

TEST(EvaluationTest, EmptySentenceDependsOnTheFirstStateKind)
{
    const struct { TStateKind Kind; bool Accepted; } Cases[] = {
        {skNormal, false}, {skAccept, true}, {skAcceptAndEnd, true}, {skFailAndEnd, false}};
    for (auto Case : Cases) {
        TMachine Machine(TSymbolSet::FromText("a"), nullptr);
        TState* P = PutState(Machine, 0, 0, Case.Kind);
        // The else loop makes the machine complete. Without it TestSentence would refuse the
        // accept state as well, and the case would say nothing about the kind.
        PutElse(Machine, P, P);
        EXPECT_EQ(Machine.TestSentence(""), Case.Accepted) << Case.Kind;
        EXPECT_EQ(TCompiledMachine(Machine).Run(""), Case.Accepted) << Case.Kind;
    }
}

TEST(EvaluationTest, EndStatesDecideAtOnce)
{
    TMachine Machine(TSymbolSet::FromText("ab"), nullptr);
    TState* P = PutState(Machine, 0, 0, skAcceptAndEnd);
    PutElse(Machine, P, P);
    for (const char* Sentence : {"", "a", "abba"}) EXPECT_TRUE(Machine.TestSentence(Sentence)) << Sentence;
    P->Kind = skFailAndEnd;
    for (const char* Sentence : {"", "a", "abba"}) EXPECT_FALSE(Machine.TestSentence(Sentence)) << Sentence;
    // The else loop put above would match a, but an end state hands out no transition, whether it
    // accepts or fails.
    EXPECT_EQ(P->FindTransition("a"), nullptr);
    P->Kind = skAcceptAndEnd;
    EXPECT_EQ(P->FindTransition("a"), nullptr);
}

TEST(EvaluationTest, EndStateWithSymbolsLeftAcceptsButAcceptStateGoesOn)
{
    TMachine Machine(TSymbolSet::FromText("ab"), nullptr);
    TState* P = PutState(Machine, 0, 0);
    TState* Q = PutState(Machine, 200, 0, skAccept);
    TState* Dead = PutState(Machine, 400, 0);
    TState* End = PutState(Machine, 200, 200, skAcceptAndEnd);
    PutTransition(Machine, P, Q, "a");
    PutTransition(Machine, P, End, "b");
    // After a the walk stands on Q, which accepts, but the b of "ab" leads on to Dead. In "bab"
    // the first b reaches End, and the verdict stands with "ab" unread.
    PutTransition(Machine, Q, Dead, "ab");
    PutElse(Machine, Dead, Dead);
    PutElse(Machine, End, End);
    EXPECT_TRUE(P->Accepts("a"));
    EXPECT_FALSE(P->Accepts("ab")) << "the accept state reads on into a dead end";
    EXPECT_TRUE(P->Accepts("bab"));
    EXPECT_TRUE(TCompiledMachine(P).Run("bab"));
    EXPECT_FALSE(TCompiledMachine(P).Run("ab"));
}

TEST(EvaluationTest, ElseTransitionRules)
{
    TMachine Machine(TSymbolSet::FromText("ab"), nullptr);
    TState* P = PutState(Machine, 0, 0);
    TState* ToElse = PutState(Machine, 200, 0);
    TState* ToA = PutState(Machine, 0, 200);
    TState* Later = PutState(Machine, 200, 200);
    TTransition* Else = PutElse(Machine, P, ToElse);
    TTransition* OnA = PutTransition(Machine, P, ToA, "a");
    EXPECT_EQ(P->FindTransition("a"), OnA) << "a symbol transition beats an earlier else transition";
    EXPECT_EQ(P->FindTransition("b"), Else);
    EXPECT_EQ(P->FindTransition("~"), Else) << "foreign symbols follow the else transition";
    EXPECT_EQ(P->FindTransition(""), nullptr);

    TTransition* LastElse = PutElse(Machine, P, Later);
    EXPECT_EQ(P->FindTransition("b"), LastElse) << "with several else transitions the last one wins";
    // For b this is the first symbol transition, so it now beats both else transitions; for a it
    // comes after OnA and has no effect.
    PutTransition(Machine, P, P, "ab");
    EXPECT_EQ(P->FindTransition("a"), OnA) << "the first symbol transition on a symbol wins";

    // The kinds change after the transitions are put, and each compiled machine is built anew to
    // see them. ~ goes by LastElse to Later; ToElse, still a normal state, would refuse.
    ToA->Kind = skAccept;
    EXPECT_TRUE(TCompiledMachine(P).Run("a"));
    Later->Kind = skAccept;
    EXPECT_TRUE(TCompiledMachine(P).Run("~"));
    EXPECT_TRUE(P->Accepts("~"));

    // Lonely has an accepting kind, so only the missing transition on a can cause the refusal. It
    // also belongs to no machine.
    TState Lonely(0, 0, nullptr);
    Lonely.Kind = skAccept;
    EXPECT_FALSE(Lonely.Accepts("a")) << "a missing transition refuses";
    EXPECT_FALSE(TCompiledMachine(&Lonely).Run("a"));
    EXPECT_FALSE(TCompiledMachine(static_cast<const TState*>(nullptr)).Run(""));
}

// Over {a, b}: P --a--> Q, P --b--> P, Q accepts with an else loop.
class SmallMachineTest : public ::testing::Test {
protected:
    TMachine Machine{TSymbolSet::FromText("ab"), nullptr};
    // Members are initialised in the order of their declaration, so Machine must stand before P
    // and Q. P is put first, which makes it the state sentences start from.
    TState* P = PutState(Machine, 0, 0);
    TState* Q = PutState(Machine, 200, 0, skAccept);
    void SetUp() override
    {
        PutTransition(Machine, P, Q, "a");
        PutTransition(Machine, P, P, "b");
        PutElse(Machine, Q, Q);
    }
};

TEST_F(SmallMachineTest, DecidesTheExampleSentences)
{
    const struct { const char* Sentence; bool Accepted; } Cases[] = {
        {"ab", true}, {"a", true}, {"ba", true}, {"b", false}, {"", false}, {"bbbbab", true}};
    for (auto Case : Cases) {
        EXPECT_EQ(Machine.TestSentence(Case.Sentence), Case.Accepted) << Case.Sentence;
        EXPECT_EQ(TCompiledMachine(Machine).Run(Case.Sentence), Case.Accepted) << Case.Sentence;
    }
}

TEST_F(SmallMachineTest, AnIncompleteMachineAcceptsNothing)
{
    // No transition leads to this state, yet its presence alone turns the verdict on "a" from true
    // to false.
    PutState(Machine, 400, 0);  // no transition: incomplete
    EXPECT_FALSE(Machine.TestSentence("a"));
}

TEST_F(SmallMachineTest, LongSentencesUseNoDeepStack)
{
    // Each b is one more loop on P, so a walk that called itself once per symbol would go 100,000
    // calls deep.
    std::string Sentence(100000, 'b');
    EXPECT_FALSE(P->Accepts(Sentence));
    EXPECT_FALSE(Machine.TestSentence(Sentence));
    Sentence.back() = 'a';
    EXPECT_TRUE(P->Accepts(Sentence));
    EXPECT_TRUE(Machine.TestSentence(Sentence));
    Sentence.assign(10'000'000, 'b');
    Sentence[5'000'000] = 'a';
    EXPECT_TRUE(Machine.TestSentence(Sentence));
}

TEST_F(SmallMachineTest, CompiledFormReadsInChunks)
{
    TCompiledMachine Compiled(Machine);
    // The machine itself has two states, so this count is not the length of its state list.
    EXPECT_EQ(Compiled.StateCount(), 4);
    EXPECT_EQ(Compiled.ClassCount(), 3) << "a, b and everything else";
    Compiled.Feed("bb");
    EXPECT_FALSE(Compiled.Verdict());
    EXPECT_FALSE(Compiled.IsDecided());
    Compiled.Feed("a");
    EXPECT_TRUE(Compiled.Verdict());
    Compiled.Feed("");
    Compiled.Feed("bab");
    EXPECT_TRUE(Compiled.Verdict());
    // Without the Reset the next chunk would go on from Q, whose else loop takes b and ~ alike,
    // and nothing would be refused.
    Compiled.Reset();
    EXPECT_FALSE(Compiled.Verdict());
    Compiled.Feed("b~");
    EXPECT_TRUE(Compiled.IsDecided()) << "P has no transition for ~";
    Compiled.Feed("a");
    EXPECT_FALSE(Compiled.Verdict());
}

// A random machine: overlapping symbol transitions, several or no else
// transitions, every state kind, transitions of unknown kind, and states that
// are missing from the machine's list are all fair game.
std::unique_ptr<TMachine> RandomMachineOver(std::mt19937& Random, int StateCount, const std::string& Symbols)
{
    auto Machine = std::make_unique<TMachine>(TSymbolSet::FromText(Symbols), nullptr);
    auto Pick = [&](int N) { return static_cast<int>(Random() % N); };
    // Seven times in ten the kind is 0 or 1, otherwise any of 0 to 3, so kinds 2 and 3 together
    // fall to about 15 states in 100.
    for (int I = 0; I < StateCount; ++I)
        PutState(*Machine, I * 100, 0, static_cast<TStateKind>(Pick(10) < 7 ? Pick(2) : Pick(4)));
    for (auto& State : Machine->States) {
        const int Count = Pick(6);
        for (int E = 0; E < Count; ++E) {
            TState* Target = Machine->States[Pick(StateCount)].get();
            std::string Label;
            for (int K = Pick(4); K > 0; --K) Label += Symbols[Pick(static_cast<int>(Symbols.size()))];
            // 0 to 6 give a symbol transition, 7 and 8 an else transition; 9 is put as an else
            // transition and then has its kind overwritten with 5.
            const int Kind = Pick(10);
            TTransition* Transition = PutTransition(*Machine, State.get(), Target, Label, Kind < 7 ? ekNormal : ekElse);
            if (Kind == 9) Transition->Kind = static_cast<TTransitionKind>(5);
        }
    }
    return Machine;
}

TEST(CompiledMachineTest, AgreesWithThePlainWalkOnRandomMachines)
{
    std::mt19937 Random(20240611);
    const std::string Symbols = "abcdxyz01";
    // ~ and the byte 0x80 are in no machine's alphabet here. Where char is signed, 0x80 is
    // negative, so a table index taken from it must go through unsigned char.
    const std::string SentenceSymbols = Symbols + "~\x80";
    for (int Round = 0; Round < 400; ++Round) {
        auto Machine = RandomMachineOver(Random, 1 + static_cast<int>(Random() % 12), Symbols);
        const TState& First = *Machine->States.front();
        TCompiledMachine Compiled(*Machine);
        TCompiledMachine Walked(&First, 0);  // no table fits: it walks instead
        ASSERT_FALSE(Walked.UsesTable());
        for (int S = 0; S < 20; ++S) {
            std::string Sentence;
            for (int Length = static_cast<int>(Random() % 40); Length > 0; --Length)
                Sentence += SentenceSymbols[Random() % SentenceSymbols.size()];
            // Accepts gives the reference verdict. TestSentence could not be held to it here: it
            // refuses incomplete machines, and a state drawn with no transitions makes one.
            const bool Expected = First.Accepts(Sentence);
            ASSERT_EQ(Compiled.Run(Sentence), Expected) << "round " << Round << " sentence " << Sentence;
            // The cut lies between 0 and one less than the length, so the first chunk may be
            // empty. The empty sentence is taken apart to avoid a remainder by zero.
            const std::size_t Cut = Sentence.empty() ? 0 : Random() % Sentence.size();
            Compiled.Reset();
            Compiled.Feed(std::string_view(Sentence).substr(0, Cut));
            Compiled.Feed(std::string_view(Sentence).substr(Cut));
            ASSERT_EQ(Compiled.Verdict(), Expected) << "round " << Round << " fed in two chunks";
            ASSERT_EQ(Walked.Run(Sentence), Expected) << "round " << Round << " walked";
            // Walked up to the cut, then compiled where the walk stands.
            TMachineWalk Walk(&First);
            Walk.Feed(std::string_view(Sentence).substr(0, Cut));
            // Resumed starts where the walk stands and reads only the rest: cut at 3, a sentence
            // of 10 symbols leaves it 7. The walk keeps its place and finishes the sentence itself
            // below.
            TCompiledMachine Resumed(*Machine, Walk.Position());
            Resumed.Feed(std::string_view(Sentence).substr(Cut));
            ASSERT_EQ(Resumed.Verdict(), Expected) << "round " << Round << " resumed at " << Cut;
            Walk.Feed(std::string_view(Sentence).substr(Cut));
            ASSERT_EQ(Walk.Verdict(), Expected) << "round " << Round << " walked in two chunks";
        }
    }
}

// Every byte of every state leads to a random state: the table needs all 256
// classes and, with enough states, entries wider than 8 and 16 bits.
std::unique_ptr<TMachine> DenseMachine(std::mt19937& Random, int StateCount)
{
    std::string AllBytes;
    for (int C = 0; C < 256; ++C) AllBytes += static_cast<char>(C);
    auto Machine = std::make_unique<TMachine>(TSymbolSet::FromText(AllBytes), nullptr);
    for (int I = 0; I < StateCount; ++I) PutState(*Machine, I * 100, 0, static_cast<TStateKind>(Random() % 2));
    for (auto& State : Machine->States) {
        std::vector<std::string> Labels(StateCount);
        // Each byte joins the label of exactly one target, so a state is complete and no two of
        // its transitions overlap. With 300 states at least 44 labels stay empty, and those are
        // skipped.
        for (int C = 0; C < 256; ++C) Labels[Random() % StateCount] += static_cast<char>(C);
        for (int T = 0; T < StateCount; ++T)
            if (!Labels[T].empty()) PutTransition(*Machine, State.get(), Machine->States[T].get(), Labels[T]);
    }
    return Machine;
}

// A state whose transition on a comes after Loops loops on b: more
// transitions than a 16-bit index can number.
std::unique_ptr<TMachine> ManyLoopsMachine(int Loops)
{
    auto Machine = std::make_unique<TMachine>(TSymbolSet::FromText("ab"), nullptr);
    TState* P = PutState(*Machine, 0, 0);
    TState* Q = PutState(*Machine, 200, 0, skAccept);
    // The transition on a gets the index Loops: 65535 is the last that fits 16 bits, while 65536
    // cut to 16 bits would be 0, a loop on b.
    for (int I = 0; I < Loops; ++I) PutTransition(*Machine, P, P, "b");
    PutTransition(*Machine, P, Q, "a");
    PutElse(*Machine, Q, Q);
    return Machine;
}

TEST(CompiledMachineTest, LargeMachinesUseWiderTablesAndStillAgree)
{
    std::mt19937 Random(7);
    std::vector<std::unique_ptr<TMachine>> Machines;
    for (int StateCount : {3, 40, 300}) Machines.push_back(DenseMachine(Random, StateCount));
    for (int Loops : {65535, 65536, 70000}) Machines.push_back(ManyLoopsMachine(Loops));
    std::string Random8;
    for (int I = 0; I < 20000; ++I) Random8 += static_cast<char>(Random());
    const std::string Sentences[] = {Random8, "a", "ba", "bbab", "b", "", std::string(5000, 'b') + "a",
                                     std::string(5000, 'b')};
    for (std::size_t M = 0; M < Machines.size(); ++M) {
        TMachine& Machine = *Machines[M];
        TCompiledMachine Compiled(Machine);
        for (const std::string& Sentence : Sentences) {
            const bool Expected = Machine.States[0]->Accepts(Sentence);
            EXPECT_EQ(Compiled.Run(Sentence), Expected) << "machine " << M << " sentence of " << Sentence.size();
            // TestSentence can be compared here because these machines are complete: each state
            // has a transition for every symbol of its alphabet.
            EXPECT_EQ(Machine.TestSentence(Sentence), Expected) << "machine " << M << " sentence of " << Sentence.size();
        }
    }
}

}  // namespace
