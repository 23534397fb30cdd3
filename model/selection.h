// What the window has selected on the machine it shows: a state or a
// transition, and the state selected before, which a new transition starts
// from. The machine knows nothing of it; the window's side keeps one beside
// the machine and forgets it whenever the machine is replaced.
#pragma once

#include <cstdint>

class TMachine;
class TState;
class TTransition;

struct TSelection {
    TState* State = nullptr;
    TTransition* Transition = nullptr;
    TState* Previous = nullptr;  // the source of a transition drawn next

    bool Has(const TState* Candidate) const { return Candidate && Candidate == State; }
    bool Has(const TTransition* Candidate) const { return Candidate && Candidate == Transition; }
    bool IsEmpty() const { return !State && !Transition; }

    // As a click at (X, Y): the state there, or else the transition there, or
    // nothing; the state selected until now becomes the previous one. True
    // when a state was hit.
    bool PickAt(const TMachine& Machine, int X, int Y, std::int32_t PickRadius);
    // State selected (the transition is not), the last one kept as previous.
    void SelectState(TState* Which);
    // Transition selected (no state is), the last state kept as previous.
    void SelectTransition(TTransition* Which);
    // No state selected any more, the last one kept as previous; a selected
    // transition stays.
    void ClearState();
    // Nothing selected and nothing previous, with no look at the old
    // objects: for a machine that is gone or replaced.
    void Forget() { State = Previous = nullptr, Transition = nullptr; }
    // Nothing selected and nothing previous, for objects still alive.
    void Clear();

private:
    void SetTransition(TTransition* Which);
};
