// The path a sentence takes through a machine: each state left, the symbol
// read there and the state reached, and where the run ended. It walks the
// machine as the sentence test does, so its verdict is the test's.
#pragma once

#include <cstddef>
#include <limits>
#include <string_view>
#include <vector>

class TMachine;

struct TRunTraceStep {
    std::size_t From = 0;  // state indexes in TMachine::States
    unsigned char Symbol = 0;
    std::size_t To = 0;
};

struct TRunTrace {
    // The first steps, at most the MaxSteps asked for; Read counts them all.
    std::vector<TRunTraceStep> Steps;
    // The state the run ended in; meaningless when the machine has no states.
    std::size_t Final = 0;
    // Symbols read: fewer than the sentence's when an end state stopped the
    // run or a state had no transition for the next symbol.
    std::size_t Read = 0;
    bool Accepted = false;
};

// MaxSteps bounds the steps kept, so a pasted sentence of millions of
// symbols costs no more memory than the panel can show.
TRunTrace TraceRun(const TMachine& Machine, std::string_view Sentence,
                   std::size_t MaxSteps = std::numeric_limits<std::size_t>::max());
