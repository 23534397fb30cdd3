// The path a sentence takes through a machine: each state left, the symbol
// read there and the state reached, and where the run ended. It walks the
// machine as the sentence test does, so its verdict is the test's.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

class TMachine;

struct TRunTraceStep {
    std::size_t From = 0;  // state indexes in TMachine::States
    unsigned char Symbol = 0;
    std::size_t To = 0;
};

struct TRunTrace {
    std::vector<TRunTraceStep> Steps;
    // The state the run ended in; meaningless when the machine has no states.
    std::size_t Final = 0;
    // Symbols read: fewer than the sentence's when an end state stopped the
    // run or a state had no transition for the next symbol.
    std::size_t Read = 0;
    bool Accepted = false;
};

TRunTrace TraceRun(const TMachine& Machine, std::string_view Sentence);
