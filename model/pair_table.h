// The table of pairs that minimisation is taught with: which pairs of
// states some sentence tells apart, round by round, on a complete
// deterministic machine whose states are in list order (state 0 first).
#pragma once

#include <cstdint>
#include <vector>

#include "model/dfa.h"

struct TPairMark {
    std::int32_t I = 0, J = 0;  // the pair, I < J
    int Column = -1;            // round 0: none; later: the least column whose successors were marked before
    std::int32_t K = 0, L = 0;  // those successors, K < L
};

struct TPairTable {
    std::vector<std::int32_t> Unreachable;      // ascending
    std::vector<std::vector<TPairMark>> Rounds;  // round 0 first; each in pair order (I, then J); the last round
                                                 // that marks nothing is left out
    std::vector<std::vector<std::int32_t>> Classes;  // of the reachable states, each ascending, by least state
};

// Round 0 marks the pairs of reachable states with exactly one accepting;
// round R marks each unmarked pair whose successors on some column form a
// pair marked in a round before R. States are the DFA's own numbers (its
// start must be state 0).
TPairTable MarkPairs(const TDfa& Dfa);
