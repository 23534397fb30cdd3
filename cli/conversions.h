// "vostrel-cli regex", "to-regex", "complement" and "combine": machines from
// expressions and set operations, expressions from machines.
#pragma once

#include <optional>
#include <string>

#include "cli/console.h"
#include "model/dfa.h"
#include "model/regular_expression.h"

struct TRegexCommand {
    std::optional<std::string> Alphabet;  // as given, ranges allowed
    bool PlusUnion = false;
    bool Nfa = false;  // Thompson's ε-machine instead of the minimal one
    std::size_t MaxStates = 100000;
    std::string Expression;
    std::string Out;
};

// The construction's options from the command; false, with the message
// printed, when the alphabet cannot be read.
bool ExpressionOptionsOf(const TConsole& Console, const TRegexCommand& Command, TExpressionOptions& Options);
// Prints a refused expression's message ("position P: WHAT" where it has one).
void PrintExpressionError(const TConsole& Console, const TExpressionError& Error);

int RunRegex(const TConsole& Console, const TRegexCommand& Command);
int RunToRegex(const TConsole& Console, const std::string& In, bool PlusUnion);
int RunComplement(const TConsole& Console, const std::string& In, const std::string& Out);
int RunCombine(const TConsole& Console, TSetOperation Operation, const std::string& A, const std::string& B,
               const std::string& Out);
