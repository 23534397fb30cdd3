// How the window shows a machine, none of it part of the machine or its
// file: the look, labels with symbol ranges, q0, q1, ... inside the states,
// how far from a state's centre a click still picks it, a test run's
// coverage and the classes of equivalent states.
#pragma once

#include <cstdint>
#include <vector>

#include "render/theme.h"

struct TDisplayOptions {
    TLook Look = TLook::Classic;
    bool CompactLabels = false;
    bool StateNumbers = false;
    // Follows the look's size.
    std::int32_t PickRadius = 15;
    // A test run's coverage, per transition (the machine's Transitions order)
    // and per state (States order), 0 where no run reached it. Shown only
    // while set and as long as the lists; the owner keeps it alive.
    const std::vector<std::uint8_t>* CoveredTransitions = nullptr;
    const std::vector<std::uint8_t>* CoveredStates = nullptr;
    // A fill slot per state (States order) for the class it falls into in
    // the minimal machine, -1 for a state alone in its class. Shown only as
    // long as the list; ClassShape is the machine it was made for, so the
    // owner can drop it once the machine changes.
    std::vector<int> StateClassFills;
    std::uint64_t ClassShape = 0;
    // The states a message on screen names (a hint, the state a
    // counterexample's run ends in), per state (States order), nonzero where
    // named: ringed and numbered whatever StateNumbers says. Shown only as
    // long as the list.
    std::vector<std::uint8_t> NamedStates;
};
