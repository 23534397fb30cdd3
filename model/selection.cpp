// Picking the state or transition under a point, and the selection the
// window keeps beside the machine.
#include "model/selection.h"

#include "model/machine.h"

TState* TMachine::StateAt(int X, int Y, std::int32_t PickRadius) const
{
    for (const auto& State : States)
        if (IsCloserThan(State->X, State->Y, X, Y, PickRadius)) return State.get();
    return nullptr;
}

TTransition* TMachine::TransitionAt(int X, int Y) const
{
    TMachineGuard Guard(MachineLock());
    for (TTransition* Transition : Transitions)
        if (Transition->HitTest(X, Y)) return Transition;
    return nullptr;
}

bool TSelection::PickAt(const TMachine& Machine, int X, int Y, std::int32_t PickRadius)
{
    TState* Hit = Machine.StateAt(X, Y, PickRadius);
    Previous = State;
    State = Hit;
    SetTransition(Hit ? nullptr : Machine.TransitionAt(X, Y));
    return Hit != nullptr;
}

void TSelection::SelectState(TState* Which)
{
    Previous = State;
    State = Which;
    SetTransition(nullptr);
}

void TSelection::SelectTransition(TTransition* Which)
{
    Previous = State;
    State = nullptr;
    SetTransition(Which);
}

void TSelection::ClearState()
{
    Previous = State;
    State = nullptr;
}

void TSelection::Clear()
{
    SetTransition(nullptr);
    State = Previous = nullptr;
}

void TSelection::SetTransition(TTransition* Which)
{
    if (Which == Transition) return;
    // A transition is laid out anew from its current ends as it gains or
    // loses the selection, which is when a stale direction gets mended.
    if (Transition) Transition->UpdateGeometry();
    Transition = Which;
    if (Transition) Transition->UpdateGeometry();
}
