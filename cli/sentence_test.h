// "vostrel-cli test": sentences from the arguments or, line by line, from
// standard input, each answered "accepted", "refused" or "invalid".
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "model/compiled_machine.h"
#include "model/machine.h"
#include "model/nfa.h"

enum class TSentenceVerdict { Accepted, Refused, Invalid };

// One sentence fed in pieces: its bytes are checked against the alphabet and
// run through the machine as they come, so a sentence of any length is
// answered without being held in memory.
//
// Sentences are walked on the machine's lists until the symbols read, over
// all sentences, reach what compiling the table costs; then the table is
// built, the walk goes on in it from where it stands, and the machine is let
// go. A few short sentences thus never pay for a table of a large machine.
// A nondeterministic machine is run over sets of states, the sets met kept
// as deterministic states.
class TSentenceChecker {
public:
    explicit TSentenceChecker(std::unique_ptr<TMachine> Machine);

    void Begin();
    void Feed(std::string_view Piece);
    TSentenceVerdict End() const;
    bool IsCompiled() const { return Compiled.has_value(); }

private:
    std::unique_ptr<TMachine> Machine;  // let go once the table holds all that is needed
    TMachineWalk Walk;
    std::uint64_t WalkBudget = 0;  // symbols still to walk before compiling pays
    std::optional<TCompiledMachine> Compiled;
    // A nondeterministic machine runs over sets of states from the start.
    std::unique_ptr<TNfaRunner> Sets;
    bool Allowed[256] = {};
    bool Invalid = false;
};

// Answers every line of the descriptor Input on standard output. False when a
// line was refused or invalid, or the input could not be read.
bool TestLines(TSentenceChecker& Checker, int Input);

const char* VerdictText(TSentenceVerdict Verdict);
