// The first sentences a machine accepts or refuses, and the size of its
// language, against the evaluator over every sentence in shortlex order.
#include "model/language_words.h"

#include <gtest/gtest.h>

#include "base/platform.h"
#include "model/run_table.h"
#include "random_machine.h"

namespace {

// Over {a, b}: P -a-> Q, P -b-> P, Q accepting with an else loop: the
// sentences holding an a.
std::unique_ptr<TMachine> ContainsA() {
    auto M = std::make_unique<TMachine>(TSymbolSet::FromText("ab"), nullptr);
    TState* P = PutState(*M, 0, 0);
    TState* Q = PutState(*M, 100, 0, skAccept);
    PutTransition(*M, P, Q, "a");
    PutTransition(*M, P, P, "b");
    PutElse(*M, Q, Q);
    return M;
}

using TWords = std::vector<std::string>;

TEST(LanguageWords, FirstSentencesInShortlexOrder) {
    auto M = ContainsA();
    EXPECT_EQ(FirstSentences(*M, 6), (TWords{"a", "aa", "ab", "ba", "aaa", "aab"}));
    EXPECT_EQ(FirstSentences(*M, 4, false), (TWords{"", "b", "bb", "bbb"}));
    EXPECT_TRUE(FirstSentences(*M, 0).empty());
    EXPECT_EQ(LanguageSize(*M).Kind, TLanguageKind::Infinite);
    EXPECT_EQ(LanguageSize(*M, false).Kind, TLanguageKind::Infinite);

    // Accept-and-end accepts whatever follows; fail-and-end refuses it.
    M->States[1]->Kind = skAcceptAndEnd;
    EXPECT_EQ(FirstSentences(*M, 3), (TWords{"a", "aa", "ab"}));
    M->States[1]->Kind = skFailAndEnd;
    EXPECT_TRUE(FirstSentences(*M, 3).empty());
    EXPECT_EQ(LanguageSize(*M).Kind, TLanguageKind::Empty);
}

TEST(LanguageWords, FiniteLanguagesAreCounted) {
    // Sentences of exactly three symbols over {a, b, c}: 27.
    TMachine M(TSymbolSet::FromText("abc"), nullptr);
    std::vector<TState*> S;
    for (int i = 0; i < 5; ++i) S.push_back(PutState(M, i * 100, 0));
    S[3]->Kind = skAccept;
    for (int i = 0; i < 4; ++i) PutElse(M, S[i], S[i + 1]);
    PutElse(M, S[4], S[4]);
    TLanguageSize Size = LanguageSize(M);
    EXPECT_EQ(Size.Kind, TLanguageKind::Finite);
    EXPECT_EQ(Size.Count, 27u);
    EXPECT_FALSE(Size.CountSaturated);
    TWords All = FirstSentences(M, 100);
    ASSERT_EQ(All.size(), 27u);
    EXPECT_EQ(All.front(), "aaa");
    EXPECT_EQ(All.back(), "ccc");

    // 256 symbols and 9 steps: 2^72 sentences, more than a count can hold.
    TMachine Wide(TSymbolSet::Range(0, 255), nullptr);
    std::vector<TState*> W;
    for (int i = 0; i < 11; ++i) W.push_back(PutState(Wide, i * 100, 0));
    W[9]->Kind = skAccept;
    for (int i = 0; i < 10; ++i) PutElse(Wide, W[i], W[i + 1]);
    PutElse(Wide, W[10], W[10]);
    Size = LanguageSize(Wide);
    EXPECT_EQ(Size.Kind, TLanguageKind::Finite);
    EXPECT_TRUE(Size.CountSaturated);
    EXPECT_EQ(FirstSentences(Wide, 2), (TWords{std::string(9, '\0'), std::string(8, '\0') + '\1'}));
}

TEST(LanguageWords, MachineWithoutStatesRefusesEverything) {
    TMachine M(TSymbolSet::FromText("a"), nullptr);
    EXPECT_EQ(LanguageSize(M).Kind, TLanguageKind::Empty);
    EXPECT_EQ(FirstSentences(M, 3, false), (TWords{"", "a", "aa"}));
}

TEST(LanguageWords, SparseLengthsFarOut) {
    // (a^50)*: one sentence every 50 symbols.
    TMachine M(TSymbolSet::FromText("a"), nullptr);
    std::vector<TState*> S;
    for (int i = 0; i < 50; ++i) S.push_back(PutState(M, i * 100, 0));
    S[0]->Kind = skAccept;
    for (int i = 0; i < 50; ++i) PutTransition(M, S[i], S[(i + 1) % 50], "a");
    EXPECT_EQ(FirstSentences(M, 4), (TWords{"", std::string(50, 'a'), std::string(100, 'a'), std::string(150, 'a')}));
}

// A cloud of N states (i goes to 2i and 2i + 1 mod N on a and b) whose last
// state leaves on c into a chain of N states, the chain's last accepting:
// every sentence is longer than N, and every prefix length reaches the whole
// cloud.
std::unique_ptr<TMachine> CloudAndChain(int N) {
    auto M = std::make_unique<TMachine>(TSymbolSet::FromText("abc"), nullptr);
    std::vector<TState*> Cloud, Chain;
    for (int i = 0; i < N; ++i) Cloud.push_back(PutState(*M, (i % 100) * 100, (i / 100) * 100));
    for (int i = 0; i < N; ++i) Chain.push_back(PutState(*M, i * 100, -1000, i == N - 1 ? skAccept : skNormal));
    TState* Refuse = PutState(*M, 0, -2000, skFailAndEnd);
    PutElse(*M, Refuse, Refuse);
    for (int i = 0; i < N; ++i) {
        PutTransition(*M, Cloud[i], Cloud[(2 * i) % N], "a");
        PutTransition(*M, Cloud[i], Cloud[(2 * i + 1) % N], "b");
        PutTransition(*M, Cloud[i], i == N - 1 ? Chain[0] : Refuse, "c");
        PutElse(*M, Chain[i], i == N - 1 ? Refuse : Chain[i + 1]);
    }
    return M;
}

TEST(LanguageWords, LongSentencesThroughAWideMachineTakeLittleMemory) {
    const int N = 4096;
    const auto M = CloudAndChain(N);
    const bool Measured = Platform::ResetPeakResident();
    const TWords Got = FirstSentences(*M, 3);
    if (Measured) {
        EXPECT_LT(Platform::PeakResidentBytes(), std::uint64_t{64} << 20);
    }
    // b^12 is the only way to the cloud's last state in 12 symbols.
    const std::string Way = std::string(12, 'b') + "c" + std::string(N - 2, 'a');
    EXPECT_EQ(Got, (TWords{Way + "a", Way + "b", Way + "c"}));
}

TEST(LanguageWords, AnotherThreadFollowsAndStops) {
    const auto M = ContainsA();
    const TRunTable Table(*M, false);
    TWordsControl Control;
    std::uint64_t Visited = 0;
    EnumerateSentences(Table, true, 5, [&](std::string_view) { return ++Visited < 5; }, &Control);
    EXPECT_EQ(Control.Found.load(), 5u);
    EXPECT_EQ(Control.Length.load(), 3u);  // a, aa, ab, ba, then aaa
    Control.Cancel = true;
    Visited = 0;
    EnumerateSentences(Table, true, 5, [&](std::string_view) { return ++Visited < 5; }, &Control);
    EXPECT_EQ(Visited, 0u);
}

// What the first Count wanted sentences must be, given all wanted sentences
// of at most Longest symbols (Brute).
void ExpectFirstSentences(const TWords& Got, const TWords& Brute, std::size_t Count, std::size_t Longest) {
    const std::size_t Short = std::min(Count, Brute.size());
    ASSERT_GE(Got.size(), Short);
    EXPECT_EQ(TWords(Got.begin(), Got.begin() + Short), TWords(Brute.begin(), Brute.begin() + Short));
    ASSERT_LE(Got.size(), Count);
    for (std::size_t i = Short; i < Got.size(); ++i) EXPECT_GT(Got[i].size(), Longest) << Got[i];
}

TEST(LanguageWords, AgreesWithBruteForceOnRandomMachines) {
    std::mt19937 Random(777);
    for (int Round = 0; Round < 300; ++Round) {
        SCOPED_TRACE(Round);
        // Brute force grows as symbols^(2 x states): 3 symbols or 4 states.
        auto Machine = Round % 2 ? RandomMachine(Random, 3, 3) : RandomMachine(Random, 4, 2);
        const TMachine& M = *Machine;
        // The run table has n = states + 2; a language is infinite exactly
        // when it holds a sentence of n to 2n - 1 symbols, and a finite one
        // holds none of n or more.
        const int n = static_cast<int>(M.States.size()) + 2;
        TWords Accepted, Refused;
        bool LongAccepted = false, LongRefused = false;
        ForEachSentence(M.Alphabet.ToText(), 2 * n - 1, [&](const std::string& Sentence) {
            const bool Yes = M.States.front()->Accepts(Sentence);
            (Yes ? Accepted : Refused).push_back(Sentence);
            if (static_cast<int>(Sentence.size()) >= n) (Yes ? LongAccepted : LongRefused) = true;
        });
        for (bool Wanted : {true, false}) {
            SCOPED_TRACE(Wanted ? "accepted" : "refused");
            const TWords& Brute = Wanted ? Accepted : Refused;
            const bool Infinite = Wanted ? LongAccepted : LongRefused;
            TLanguageSize Size = LanguageSize(M, Wanted);
            if (Brute.empty())
                EXPECT_EQ(Size.Kind, TLanguageKind::Empty);
            else if (Infinite)
                EXPECT_EQ(Size.Kind, TLanguageKind::Infinite);
            else {
                EXPECT_EQ(Size.Kind, TLanguageKind::Finite);
                EXPECT_EQ(Size.Count, Brute.size());
            }
            const std::size_t Count = 1 + Random() % 40;
            ExpectFirstSentences(FirstSentences(M, Count, Wanted), Brute, Count, 2 * n - 1);
        }
    }
}

}  // namespace
