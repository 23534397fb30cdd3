// Regular expressions over bytes, read into the minimal complete machine of
// their language, and written from a machine.
//
// Syntax (postfix binds tighter than juxtaposition, which binds tighter than
// union): "|" union; juxtaposition concatenation; postfix "*", "+", "?",
// "{m}", "{m,}", "{m,n}" (0 <= m <= n <= 1000), which may repeat; "( )"
// grouping, "()" and the UTF-8 "ε" the empty sentence; "[...]" a symbol of
// the set (members, ranges a-c, "\" escapes), "[^...]" a symbol of the
// alphabet not listed, "[]" and the UTF-8 "∅" the empty language; "." any
// symbol of the alphabet; "\B" the byte B; any other byte itself. An empty
// alternative is the empty sentence. With PlusUnion, "+" is union and there
// is no one-or-more.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "model/dfa.h"

class TMachine;

struct TExpressionOptions {
    bool PlusUnion = false;
    // The alphabet; without one, the symbols the expression names (and then
    // "." and "[^" are errors).
    std::optional<std::string> Alphabet;
    // More states in the minimal machine is an error. The construction's own
    // machine, before minimisation, may have at most 4 x MaxStates + 1000,
    // and its work and memory have a budget that grows with MaxStates
    // (past it: "regex_error_budget"); with the default, any expression is
    // built or refused within about a second and a few hundred megabytes.
    std::size_t MaxStates = 100000;
    const std::atomic<bool>* Cancel = nullptr;
    // Called now and then with the construction's states so far.
    std::function<void(std::size_t StatesSoFar)> Progress;
};

struct TExpressionError {
    static constexpr std::size_t NoPosition = static_cast<std::size_t>(-1);
    // Byte offset from 0 of the fault in the expression, or NoPosition for
    // the errors of the construction (too many states, cancelled, too large,
    // past the budget, no symbols at all).
    std::size_t Position = NoPosition;
    // A translation key (language files), the text of the reason.
    std::string What;
    // For "regex_state_limit": the limit passed, for the text's #max#.
    std::size_t Limit = 0;
};

using TExpressionResult = std::variant<TDfa, TExpressionError>;

// The minimal complete machine of the expression's language over the
// alphabet (the options' or the expression's own symbols), or the error.
TExpressionResult DfaOfExpression(std::string_view Expression, const TExpressionOptions& Options = {});

// Only reads the expression: the error of a malformed one (also a symbol
// outside Options.Alphabet), or none. Builds nothing.
std::optional<TExpressionError> CheckExpression(std::string_view Expression, const TExpressionOptions& Options = {});

// The symbols an expression names, in ascending order (its default alphabet);
// meaningful only for a well-formed expression.
std::string ExpressionSymbols(std::string_view Expression, bool PlusUnion = false);

// An alphabet written as text with ranges ("a-z0-9"; a "-" first or last is
// itself), as its symbols in ascending order; nullopt for a range from a
// higher to a lower symbol.
std::optional<std::string> SymbolsOfRangeText(std::string_view Text);

// Machine -> expression.
struct TWriteOptions {
    bool PlusUnion = false;
    // Longer expressions are an error ("regex_output_limit").
    std::size_t MaxLength = 1000000;
    // More nested groups are an error too: the reader takes at most 400,
    // and every written expression must read back.
    std::int32_t MaxDepth = 400;
    // Plain state elimination in list order with only the rules for the
    // empty language and the empty sentence: the yardstick for the length.
    bool Plain = false;
};
// An expression of the DFA's language over its symbols, or nullopt when it
// would be longer than MaxLength or nest more than MaxDepth groups.
std::optional<std::string> ExpressionOfDfa(const TDfa& Dfa, const TWriteOptions& Options = {});
