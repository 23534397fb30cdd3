// The automaton of a ".jff" file as read, before it becomes a machine, and
// the step that turns it into one (jff_machine.cpp).
#pragma once

#include <string>
#include <vector>

#include "interop/jff_file.h"

struct TJffState {
    int Id = 0;
    double X = 0, Y = 0;
    bool HasPosition = false;
    bool Initial = false;
    bool Final = false;
    std::string Name;  // the file's name attribute; empty when none
};

struct TJffTransition {
    int From = 0, To = 0;
    unsigned char Symbol = 0;
    bool Empty = false;  // reads nothing
    std::string Read;    // a read of several symbols, before SplitLongReads
};

struct TJffAutomaton {
    std::vector<TJffState> States;
    std::vector<TJffTransition> Transitions;
};

// Each read of several symbols becomes a chain of new unnamed states, one
// symbol a transition; the new states stand evenly on the line between the
// ends (above a state, for a loop).
void SplitLongReads(TJffAutomaton& Automaton);

// The machine of the automaton: states in the file's order with the initial
// one first. A nondeterministic one is kept as it is (ε transitions for
// empty reads), unless Determinise asks for its subset machine. A state
// lacking a way on for some symbol sends it to the refusing state: the first
// state that accepts nothing and leads nowhere, or else one added.
TJffRead BuildJffMachine(const TJffAutomaton& Automaton, const TPictureSource* Library, bool Determinise = false);
