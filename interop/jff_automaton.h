// The automaton of a ".jff" file as read, before it becomes a machine, and
// the step that turns it into one (jff_machine.cpp).
#pragma once

#include <vector>

#include "interop/jff_file.h"

struct TJffState {
    int Id = 0;
    double X = 0, Y = 0;
    bool HasPosition = false;
    bool Initial = false;
    bool Final = false;
};

struct TJffTransition {
    int From = 0, To = 0;
    unsigned char Symbol = 0;
    bool Empty = false;  // reads nothing
};

struct TJffAutomaton {
    std::vector<TJffState> States;
    std::vector<TJffTransition> Transitions;
};

// The machine of the automaton: states in the file's order with the initial
// one first; a nondeterministic one through the subset construction. A state
// lacking a way on for some symbol sends it to the refusing state: the first
// state that accepts nothing and leads nowhere, or else one added.
TJffRead BuildJffMachine(const TJffAutomaton& Automaton, const TPictureSource* Library);
