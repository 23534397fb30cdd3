// "vostrel-cli test": sentences from the arguments or, line by line, from
// standard input, each answered "accepted", "refused" or "invalid".
#pragma once

#include <cstddef>
#include <string_view>

#include "model/compiled_machine.h"
#include "model/machine.h"

enum class TSentenceVerdict { Accepted, Refused, Invalid };

// One sentence fed in pieces: its bytes are checked against the alphabet and
// run through the compiled machine as they come, so a sentence of any length
// is answered without being held in memory.
class TSentenceChecker {
public:
    explicit TSentenceChecker(const TMachine& Machine);

    void Begin();
    void Feed(std::string_view Piece);
    TSentenceVerdict End() const;

private:
    TCompiledMachine Compiled;
    bool Allowed[256] = {};
    bool Invalid = false;
};

// Answers every line of the descriptor Input on standard output. False when a
// line was refused or invalid, or the input could not be read.
bool TestLines(TSentenceChecker& Checker, int Input);

const char* VerdictText(TSentenceVerdict Verdict);
