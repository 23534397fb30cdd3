// Expressions read into machines, checked against the standard library's
// ECMAScript matcher on every short sentence, and the reader's errors.
#include <gtest/gtest.h>

#include <atomic>
#include <regex>

#include "model/regular_expression.h"
#include "tests/model/random_machine.h"

namespace {

struct TCase {
    const char* Expression;
    const char* Alphabet;  // nullptr: the expression's own symbols
    bool PlusUnion;
    const char* Ecma;      // the same language in ECMAScript syntax
    int States;            // of the minimal complete machine, -1 not checked
};

const TCase Cases[] = {
    {"a", "ab", false, "a", 3},
    {"ab|ba", nullptr, false, "ab|ba", 5},
    {"(a|b)*abb", nullptr, false, "(a|b)*abb", 4},
    {"a*?b+", "ab", false, "a*b+", -1},
    {"a+b", "ab", true, "a|b", 3},
    {"a+", "a", true, "a|", 3},
    {"(a+b)*c", nullptr, true, "[ab]*c", -1},
    {"a{2}", "ab", false, "aa", 4},
    {"a{2,}b", "ab", false, "a{2,}b", -1},
    {"(ab){1,3}", "ab", false, "(ab){1,3}", -1},
    {"(a|b){0,2}c{0}", "abc", false, "[ab]{0,2}", -1},
    {"[a-c]x", nullptr, false, "[a-c]x", -1},
    {"[^a]b", "abc", false, "[bc]b", -1},
    {"[^]", "ab", false, "[ab]", 3},
    {".a.", "abc", false, "[abc]a[abc]", -1},
    {"[]", "ab", false, "(?!)", 1},
    {"\xE2\x88\x85|a", nullptr, false, "a", 3},
    {"()", "ab", false, "", 2},
    {"\xCE\xB5", "a", false, "", 2},
    {"a|", nullptr, false, "a|", 3},
    {"|b*", nullptr, false, "b*", 1},
    {"\\|\\*\\\\", nullptr, false, "\\|\\*\\\\", -1},
    {"[\\]\\-]a", "]-a", false, "[\\]\\-]a", -1},
    {"[-a]", "-ab", false, "[-a]", -1},
    {"a b", nullptr, false, "a b", -1},
    {"((a)*)*b?", "ab", false, "a*b?", -1},
    {"a**", "ab", false, "a*", -1},
    {"a+?b?+c??d++", "abcd", false, "a*b*c?d+", -1},
    {"(ab){0,1}*", "ab", false, "(ab)*", -1},
    {"(a|b)*a(a|b){3}", nullptr, false, "[ab]*a[ab]{3}", 16},
    {"}]", nullptr, false, "\\}\\]", -1},
    // Counted repetitions: optional copies nest, and what may be empty
    // repeats as its optional copies alone.
    {"(ab|c){1,4}d", nullptr, false, "(ab|c){1,4}d", -1},
    {"(a|bc){0,3}", nullptr, false, "(a|bc){0,3}", -1},
    {"(a?b){2,3}", nullptr, false, "(a?b){2,3}", -1},
    {"(a?){3,5}b", nullptr, false, "(a?){3,5}b", -1},
    {"(a?b?){2,}c", nullptr, false, "(a?b?){2,}c", -1},
    {"(a*b){0,2}a{2,3}", nullptr, false, "(a*b){0,2}a{2,3}", -1},
    {"((a|b){1,2}c?){2}", nullptr, false, "((a|b){1,2}c?){2}", -1},
    {"((a?b?){0,2}c){2,}", nullptr, false, "((a?b?){0,2}c){2,}", -1},
    {"(a*|b){3,}c|(()|a){2}", nullptr, false, "(a*|b){3,}c|(|a){2}", -1},
    // A negated class names what is left out: a symbol the alphabet lacks
    // is harmless there.
    {"[^xa]b", "ab", false, "bb", 4},
    {"[^a-z]|b", "ab", false, "b", 3},
};

std::string Describe(const TCase& C) { return std::string(C.Expression) + (C.PlusUnion ? " (plus union)" : ""); }

TEST(RegularExpression, MachineAcceptsExactlyTheSentencesOfTheExpression)
{
    for (const TCase& C : Cases) {
        TExpressionOptions Options;
        Options.PlusUnion = C.PlusUnion;
        if (C.Alphabet) Options.Alphabet = C.Alphabet;
        TExpressionResult Result = DfaOfExpression(C.Expression, Options);
        ASSERT_TRUE(std::holds_alternative<TDfa>(Result))
            << Describe(C) << ": " << std::get<TExpressionError>(Result).What;
        const TDfa& Dfa = std::get<TDfa>(Result);
        const std::string Symbols = C.Alphabet ? TSymbolSet::FromText(C.Alphabet).ToText() : ExpressionSymbols(C.Expression, C.PlusUnion);
        EXPECT_EQ(Dfa.Symbols, Symbols) << Describe(C);
        if (C.States >= 0) EXPECT_EQ(Dfa.StateCount(), C.States) << Describe(C);
        // Minimal and numbered breadth-first: minimising again changes nothing.
        const TDfa Again = MinimiseDfa(Dfa);
        EXPECT_EQ(Again.Next, Dfa.Next) << Describe(C);
        EXPECT_EQ(Again.Accepting, Dfa.Accepting) << Describe(C);
        const std::regex Oracle(C.Ecma, std::regex::ECMAScript);
        ForEachSentence(Symbols, Symbols.size() > 3 ? 4 : 6, [&](const std::string& Sentence) {
            EXPECT_EQ(Dfa.Accepts(Sentence), std::regex_match(Sentence, Oracle)) << Describe(C) << " on '" << Sentence << "'";
        });
    }
}

TEST(RegularExpression, MalformedExpressionsNameThePositionAndTheReason)
{
    struct TBad {
        const char* Expression;
        const char* Alphabet;
        bool PlusUnion;
        std::size_t Position;
        const char* What;
    } Bad[] = {
        {"(ab", nullptr, false, 3, "regex_error_expected_close"},
        {"ab)", nullptr, false, 2, "regex_error_unexpected_close"},
        {"*a", nullptr, false, 0, "regex_error_nothing_to_repeat"},
        {"a|+", nullptr, false, 2, "regex_error_nothing_to_repeat"},
        {"(?)", nullptr, false, 1, "regex_error_nothing_to_repeat"},
        {"a{2,1}", nullptr, false, 1, "regex_error_bad_repeat"},
        {"a{1001}", nullptr, false, 1, "regex_error_bad_repeat"},
        {"a{,3}", nullptr, false, 1, "regex_error_bad_repeat"},
        {"a{3", nullptr, false, 1, "regex_error_bad_repeat"},
        {"ab\\", nullptr, false, 3, "regex_error_escape_at_end"},
        {"[ab", nullptr, false, 3, "regex_error_expected_bracket"},
        {"x[c-a]", nullptr, false, 2, "regex_error_bad_range"},
        {"a.", nullptr, false, 1, "regex_error_needs_alphabet"},
        {"[^a]", nullptr, false, 0, "regex_error_needs_alphabet"},
        {"ab(c)", "ab", false, 3, "regex_error_outside_alphabet"},
        {"[a-z]", "ab", false, 1, "regex_error_outside_alphabet"},
    };
    for (const TBad& B : Bad) {
        TExpressionOptions Options;
        Options.PlusUnion = B.PlusUnion;
        if (B.Alphabet) Options.Alphabet = B.Alphabet;
        TExpressionResult Result = DfaOfExpression(B.Expression, Options);
        ASSERT_TRUE(std::holds_alternative<TExpressionError>(Result)) << B.Expression;
        const TExpressionError& Error = std::get<TExpressionError>(Result);
        EXPECT_EQ(Error.Position, B.Position) << B.Expression;
        EXPECT_EQ(Error.What, B.What) << B.Expression;
        EXPECT_TRUE(CheckExpression(B.Expression, Options).has_value()) << B.Expression;
    }
}

TEST(RegularExpression, ConstructionStopsAtTheStateLimitAndOnCancel)
{
    TExpressionOptions Options;
    Options.MaxStates = 1000;
    std::size_t Reports = 0;
    Options.Progress = [&](std::size_t) { ++Reports; };
    TExpressionResult Result = DfaOfExpression("(a|b)*a(a|b){20}", Options);
    ASSERT_TRUE(std::holds_alternative<TExpressionError>(Result));
    EXPECT_EQ(std::get<TExpressionError>(Result).What, "regex_error_state_limit");
    EXPECT_EQ(std::get<TExpressionError>(Result).Position, TExpressionError::NoPosition);
    EXPECT_GT(Reports, 0u);

    // Just at the limit: 2^10 states needed, 2^10 allowed.
    Options.MaxStates = 1024;
    Result = DfaOfExpression("(a|b)*a(a|b){9}", Options);
    ASSERT_TRUE(std::holds_alternative<TDfa>(Result));
    EXPECT_EQ(std::get<TDfa>(Result).StateCount(), 1024);

    std::atomic<bool> Cancel{true};
    Options.Cancel = &Cancel;
    Result = DfaOfExpression("(a|b)*a(a|b){12}", Options);
    ASSERT_TRUE(std::holds_alternative<TExpressionError>(Result));
    EXPECT_EQ(std::get<TExpressionError>(Result).What, "regex_error_cancelled");

    // No symbol at all: no machine can have an empty alphabet.
    Result = DfaOfExpression("()|[]");
    ASSERT_TRUE(std::holds_alternative<TExpressionError>(Result));
    EXPECT_EQ(std::get<TExpressionError>(Result).What, "regex_error_no_symbols");

    // Long runs of postfix operators are one repetition or refused, never
    // a recursion as deep as the text is long.
    Result = DfaOfExpression("a" + std::string(200000, '*') + std::string(100000, '+') + std::string(100000, '?'));
    ASSERT_TRUE(std::holds_alternative<TDfa>(Result));
    EXPECT_TRUE(std::get<TDfa>(Result).Accepts("aaa"));
    std::string Counted = "a";
    for (int i = 0; i < 100000; ++i) Counted += "{1}";
    Result = DfaOfExpression(Counted);
    ASSERT_TRUE(std::holds_alternative<TExpressionError>(Result));
    EXPECT_EQ(std::get<TExpressionError>(Result).What, "regex_error_too_deep");
    Result = DfaOfExpression(std::string(100000, '(') + "a" + std::string(100000, ')'));
    ASSERT_TRUE(std::holds_alternative<TExpressionError>(Result));
    EXPECT_EQ(std::get<TExpressionError>(Result).What, "regex_error_too_deep");

    // Nested repetitions that would copy the expression past any memory.
    Result = DfaOfExpression("((a{1000}){1000}){1000}");
    ASSERT_TRUE(std::holds_alternative<TExpressionError>(Result));
    EXPECT_EQ(std::get<TExpressionError>(Result).What, "regex_error_too_large");

}

// Short expressions whose construction would take seconds or hours and
// gigabytes: each is refused by the budget of work and memory (or, before
// building anything, by the positions its repetitions would copy), or
// built, and never by a clock. The budget grows with the state limit.
TEST(RegularExpression, HostileExpressionsAreBuiltOrRefusedByTheBudget)
{
    const auto Repeated = [](std::string_view Part, int Times) {
        std::string Text;
        for (int i = 0; i < Times; ++i) Text += Part;
        return Text;
    };
    // Counted repetitions in counted repetitions, 2.3 KB (the seventy
    // alternatives alike make every state of the construction large).
    const auto Nested = [](int Inner, int Run, int Times, int Outer) {
        const std::string Part = "((a|b){0," + std::to_string(Inner) + "}(c{1," + std::to_string(Run) + "}d?){0," +
                                 std::to_string(Inner) + "}|e)";
        std::string Text;
        for (int i = 0; i < Times; ++i) Text += (i ? "|" : "") + Part;
        return "(" + Text + "){0," + std::to_string(Outer) + "}";
    };
    struct TCase {
        std::string Expression;
        std::size_t MaxStates;
        const char* What;  // nullptr: built, with States states
        int States;
    } Cases[] = {
        {"(a{0,1000}){0,1000}", 100000, "regex_error_budget", 0},
        {"([ab]*c){0,1000}{0,1000}", 100000, "regex_error_too_large", 0},
        {"((a{1000}){1000}){1000}", 100000, "regex_error_too_large", 0},
        // Every state of the construction would hold most of 14 400 positions.
        {"(a?){120}{120}", 100000, "regex_error_budget", 0},
        {"(a?){120}{120}", 2000, "regex_error_budget", 0},
        // Found by the fuzzer: seconds at the fuzz target's limit of 2000.
        {"a\x01]{82,}{82,}*\x80**\x80*", 2000, "regex_error_budget", 0},
        {Nested(20, 30, 70, 30), 100000, "regex_error_budget", 0},
        {Nested(4, 3, 80, 9), 100000, nullptr, 182},
        // Optional groups one after another cost one reference each.
        {Repeated("(a|)", 1000), 100000, nullptr, 1002},
        {Repeated("(a|)", 20000), 100000, "regex_error_budget", 0},
        // Repetitions of nothing but the empty sentence are not copied.
        {"a(){1000}{1000}{1000}", 100000, nullptr, 3},
        {"a([]){1,1000}{1000}{1000}|b", 100000, nullptr, 3},
        // Longer than the reader may keep as a tree: read to the end, refused.
        {Repeated("a", 1000000), 10, "regex_error_budget", 0},
        {Repeated("a", 1000000) + "(", 10, "regex_error_expected_close", 0},
        // At the state limit as before.
        {"(a|b)*a(a|b){15}", 100000, nullptr, 65536},
        {"(a|b)*a(a|b){17}", 100000, "regex_error_state_limit", 0},
    };
    for (const TCase& C : Cases) {
        TExpressionOptions Options;
        Options.MaxStates = C.MaxStates;
        const std::string Name = C.Expression.substr(0, 40) + " (" + std::to_string(C.Expression.size()) + " bytes)";
        const TExpressionResult Result = DfaOfExpression(C.Expression, Options);
        if (C.What) {
            ASSERT_TRUE(std::holds_alternative<TExpressionError>(Result)) << Name;
            EXPECT_EQ(std::get<TExpressionError>(Result).What, C.What) << Name;
        } else {
            ASSERT_TRUE(std::holds_alternative<TDfa>(Result)) << Name << ": " << std::get<TExpressionError>(Result).What;
            EXPECT_EQ(std::get<TDfa>(Result).StateCount(), C.States) << Name;
        }
    }
}

// The longest counted repetitions the reader takes build at once: their
// optional copies cost one reference each, not one per later copy.
TEST(RegularExpression, LongOptionalRepetitionsBuildInLinearWork)
{
    TExpressionResult Result = DfaOfExpression("(a|b|c|d|e){0,1000}x");
    ASSERT_TRUE(std::holds_alternative<TDfa>(Result)) << std::get<TExpressionError>(Result).What;
    const TDfa& Dfa = std::get<TDfa>(Result);
    EXPECT_EQ(Dfa.StateCount(), 1003);
    EXPECT_TRUE(Dfa.Accepts(std::string(1000, 'c') + "x"));
    EXPECT_FALSE(Dfa.Accepts(std::string(1001, 'c') + "x"));
    EXPECT_TRUE(Dfa.Accepts("x"));
}

TEST(RegularExpression, LongRepetitionsAndDictionaries)
{
    TExpressionResult Result = DfaOfExpression("a{1000}", {});
    ASSERT_TRUE(std::holds_alternative<TDfa>(Result));
    const TDfa& Dfa = std::get<TDfa>(Result);
    EXPECT_EQ(Dfa.StateCount(), 1002);
    EXPECT_TRUE(Dfa.Accepts(std::string(1000, 'a')));
    EXPECT_FALSE(Dfa.Accepts(std::string(999, 'a')));

    std::string Words = "cat|car|cart|dog|do";
    TExpressionResult Dictionary = DfaOfExpression(Words, {});
    ASSERT_TRUE(std::holds_alternative<TDfa>(Dictionary));
    for (const char* W : {"cat", "car", "cart", "dog", "do"}) EXPECT_TRUE(std::get<TDfa>(Dictionary).Accepts(W)) << W;
    for (const char* W : {"", "ca", "d", "cats", "dogs"}) EXPECT_FALSE(std::get<TDfa>(Dictionary).Accepts(W)) << W;
}

}  // namespace
