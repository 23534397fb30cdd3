// Machine -> expression -> machine gives the same language, on hundreds of
// random machines, and the written expressions are short.
#include <gtest/gtest.h>

#include <random>

#include "model/regular_expression.h"

namespace {

TDfa RandomDfa(std::mt19937& Rng, int States, const std::string& Symbols) {
    TDfa Dfa;
    Dfa.Symbols = Symbols;
    for (int s = 0; s < States; ++s) {
        Dfa.Accepting.push_back(Rng() % 3 == 0);
        // Next holds a row per state with a column per symbol: over "ab", state 2 on b is entry 2
        // * 2 + 1 = 5.
        for (std::size_t j = 0; j < Symbols.size(); ++j) Dfa.Next.push_back(static_cast<std::int32_t>(Rng() % States));
    }
    return Dfa;
}

TDfa ReadBack(const std::string& Expression, const std::string& Symbols, bool PlusUnion) {
    TExpressionOptions Options;
    // Alphabet and notation must be those the text was written with: . and [^a] depend on the
    // alphabet, and with PlusUnion a + no longer means repetition.
    Options.Alphabet = Symbols;
    Options.PlusUnion = PlusUnion;
    TExpressionResult Result = DfaOfExpression(Expression, Options);
    if (auto* Error = std::get_if<TExpressionError>(&Result)) {
        // ASSERT macros need a function returning void, so the failure is recorded here and an
        // empty machine handed back.
        ADD_FAILURE() << Expression << ": position " << Error->Position << ": " << Error->What;
        return {};
    }
    return std::get<TDfa>(Result);
}

// Minimal machines numbered breadth-first are equal exactly when their
// languages are.
void ExpectSameLanguage(const TDfa& Minimal, const TDfa& Other, const std::string& Expression) {
    // The tables are compared entry by entry, so this relies on DfaOfExpression returning a
    // minimal machine in that same numbering.
    EXPECT_EQ(Other.Next, Minimal.Next) << Expression;
    EXPECT_EQ(Other.Accepting, Minimal.Accepting) << Expression;
}

TEST(ExpressionWriter, SmallLanguagesReadAsATextbookWouldWriteThem)
{
    struct TCase {
        const char* Language;  // read with the alphabet
        const char* Alphabet;
        const char* Written;
        const char* WrittenPlusUnion;
    } Cases[] = {
        {"[]", "ab", "[]", "[]"},
        {"()", "ab", "()", "()"},
        {"(a|b)*", "ab", ".*", ".*"},
        {"a+", "ab", "a+", "aa*"},
        {"a|b|c", "abcd", "[^d]", "[^d]"},
        {"a|b|c", "abcdef", "[a-c]", "[a-c]"},
        {"a?b", "ab", "a?b", "a?b"},
        {"\\|\\*", nullptr, "\\|\\*", "\\|\\*"},
        {"(ab)*", "ab", "(ab)*", "(ab)*"},
        {"ab|ac", "abc", "a[bc]", "a[bc]"},
        {"[^a]", "abcdef", "[^a]", "[^a]"},
    };
    // The shorter form depends on the alphabet: a|b|c leaves out only d over "abcd", hence [^d],
    // but three symbols over "abcdef", hence [a-c].
    for (const TCase& C : Cases) {
        TExpressionOptions Options;
        if (C.Alphabet) Options.Alphabet = C.Alphabet;
        // Language is read in the default notation for both columns; only the writing below
        // changes. A language that cannot be read makes std::get throw, which fails the test.
        const TDfa Dfa = std::get<TDfa>(DfaOfExpression(C.Language, Options));
        EXPECT_EQ(ExpressionOfDfa(Dfa), C.Written) << C.Language;
        TWriteOptions Plus;
        Plus.PlusUnion = true;
        EXPECT_EQ(ExpressionOfDfa(Dfa, Plus), C.WrittenPlusUnion) << C.Language;
    }
}

TEST(ExpressionWriter, RandomMachinesReadBackToTheSameLanguageAndShorterThanPlainElimination)
{
    std::mt19937 Rng(24);
    double Sum = 0, PlainSum = 0, Worst = 0;
    int Machines = 0;
    for (int Round = 0; Round < 400; ++Round) {
        const std::string Symbols = Round % 4 == 3 ? "abc" : "ab";
        // Sizes run from 1 to 7 states before minimising. As 7 and 4 share no factor, each size
        // meets both alphabets within 28 rounds.
        const TDfa Minimal = MinimiseDfa(RandomDfa(Rng, 1 + Round % 7, Symbols));
        for (bool PlusUnion : {false, true}) {
            TWriteOptions Options;
            Options.PlusUnion = PlusUnion;
            const std::optional<std::string> Text = ExpressionOfDfa(Minimal, Options);
            ASSERT_TRUE(Text.has_value());
            ExpectSameLanguage(Minimal, ReadBack(*Text, Symbols, PlusUnion), *Text);
            Options.Plain = true;
            const std::optional<std::string> Plain = ExpressionOfDfa(Minimal, Options);
            ASSERT_TRUE(Plain.has_value());
            ExpectSameLanguage(Minimal, ReadBack(*Plain, Symbols, PlusUnion), *Plain);
            // Only the default notation enters the sums, so each machine counts once.
            if (PlusUnion) continue;
            Sum += static_cast<double>(Text->size());
            PlainSum += static_cast<double>(Plain->size());
            Worst = std::max(Worst, static_cast<double>(Text->size()) / static_cast<double>(Plain->size()));
            ++Machines;
        }
    }
    // Dividing the sums lets long expressions weigh more: 50 for 100 and 4 for 4 give 54 / 104,
    // about 0.52, where the mean of the ratios would be 0.75.
    const double Ratio = Sum / PlainSum;
    RecordProperty("LengthRatio", std::to_string(Ratio));
    std::printf("%d machines: mean length %.1f, plain elimination %.1f, ratio %.3f, worst single ratio %.2f\n", Machines,
                Sum / Machines, PlainSum / Machines, Ratio, Worst);
    EXPECT_LE(Ratio, 0.6);
    EXPECT_LE(Worst, 1.25);
}

TEST(ExpressionWriter, TooLongAnExpressionIsRefused)
{
    std::mt19937 Rng(7);
    const TDfa Minimal = MinimiseDfa(RandomDfa(Rng, 12, "ab"));
    TWriteOptions Options;
    Options.MaxLength = 20;
    EXPECT_FALSE(ExpressionOfDfa(Minimal, Options).has_value());
    // The same machine passes once the limit is raised, so length alone stood in the way. The high
    // limit stays set below, leaving only the depth to refuse.
    Options.MaxLength = 100000000;
    EXPECT_TRUE(ExpressionOfDfa(Minimal, Options).has_value());
    // Nesting the reader would refuse is refused when writing already.
    Options.MaxDepth = 3;
    EXPECT_FALSE(ExpressionOfDfa(Minimal, Options).has_value());
}

// The writer refuses only past the stated limits, and the reader takes
// whatever the writer writes: a{0,k} is written as k - 1 groups nested,
// (a(a(...a?)?)?)?, and reads back up to the reader's 400.
TEST(ExpressionWriter, NestingUpToTheReadersLimitIsWrittenAndReadsBack)
{
    const auto Nesting = [](const std::string& Text) {
        int Depth = 0, Most = 0;
        for (std::size_t i = 0; i < Text.size(); ++i) {
            // An escaped parenthesis is a symbol and opens no group, so the character after a
            // backslash is passed over.
            if (Text[i] == '\\') ++i;
            else if (Text[i] == '(') Most = std::max(Most, ++Depth);
            else if (Text[i] == ')') --Depth;
        }
        return Most;
    };
    for (int K : {251, 401, 402}) {
        const TExpressionResult Built = DfaOfExpression("a{0," + std::to_string(K) + "}");
        ASSERT_TRUE(std::holds_alternative<TDfa>(Built));
        const TDfa& Dfa = std::get<TDfa>(Built);
        for (bool PlusUnion : {false, true}) {
            TWriteOptions Options;
            Options.PlusUnion = PlusUnion;
            const std::optional<std::string> Text = ExpressionOfDfa(Dfa, Options);
            // With a depth limit of 400, K = 401 nests 400 groups and is still written, while 402
            // needs 401 and must be refused.
            if (K - 1 > Options.MaxDepth) {
                EXPECT_FALSE(Text.has_value()) << K;
                continue;
            }
            ASSERT_TRUE(Text.has_value()) << K;
            EXPECT_EQ(Nesting(*Text), K - 1);
            TExpressionOptions Back;
            Back.PlusUnion = PlusUnion;
            const TExpressionResult Read = DfaOfExpression(*Text, Back);
            // The message is evaluated only when the check fails; with a TDfa in Read this
            // std::get would throw.
            ASSERT_TRUE(std::holds_alternative<TDfa>(Read)) << K << ": " << std::get<TExpressionError>(Read).What;
            EXPECT_EQ(std::get<TDfa>(Read).Next, Dfa.Next);
            EXPECT_EQ(std::get<TDfa>(Read).Accepting, Dfa.Accepting);
        }
    }
}

}  // namespace
