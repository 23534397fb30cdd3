// Picking the state or transition under a point, moving the selected state
// and deleting the selected object with what depends on it.
#include <algorithm>
#include <cstdint>

#include "model/machine.h"

TState* TMachine::StateAt(int X, int Y) const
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

bool TMachine::SelectAt(int X, int Y)
{
    TState* Hit = StateAt(X, Y);
    PreviousState = SelectedState;
    SelectedState = Hit;
    SelectedTransition = Hit ? nullptr : TransitionAt(X, Y);
    SelectState(SelectedState);
    SelectTransition(SelectedTransition);
    return Hit != nullptr;
}

void TMachine::MoveSelectedState(int X, int Y, bool SnapToGrid)
{
    if (!SelectedState) return;
    if (SnapToGrid) {
        X = SnapCoordinate(X);
        Y = SnapCoordinate(Y);
    }
    if (PositionCollides(X, Y, SelectedState)) return;
    SelectedState->SetPosition(X, Y);
    TMachineGuard Guard(MachineLock());
    for (TTransition* Transition : Transitions)
        if (Transition->Source == SelectedState || Transition->Target == SelectedState) Transition->UpdateGeometry();
}

void TMachine::DeleteSelected()
{
    if (SelectedTransition) {
        TTransition* Transition = SelectedTransition;
        RemoveTransitions({Transition});
        if (Transition->Source) Transition->Source->DeleteTransition(Transition);
        SelectedTransition = nullptr;
        return;
    }
    if (!SelectedState) return;
    TState* State = SelectedState;
    TMachineGuard Guard(MachineLock());

    std::vector<TTransition*> Outgoing;
    for (const auto& Transition : State->Transitions) Outgoing.push_back(Transition.get());
    RemoveTransitions(Outgoing);
    State->DeleteAllTransitions();

    std::vector<TTransition*> Incoming;
    for (TTransition* Transition : Transitions)
        if (Transition->Target == State) Incoming.push_back(Transition);
    RemoveTransitions(Incoming);
    for (TTransition* Transition : Incoming)
        if (Transition->Source) Transition->Source->DeleteTransition(Transition);

    const int Index = IndexOfState(State);
    if (Index >= 0) {
        // The last state fills the hole, so it may become the first state.
        std::swap(States[Index], States.back());
        States.pop_back();
    }
    SelectedState = PreviousState = nullptr;
}

void TMachine::RemoveTransitions(std::vector<TTransition*> Gone)
{
    TMachineGuard Guard(MachineLock());
    if (Transitions.empty() || Gone.empty()) return;
    std::sort(Gone.begin(), Gone.end());
    auto IsGone = [&Gone](TTransition* Transition) { return std::binary_search(Gone.begin(), Gone.end(), Transition); };
    const std::size_t LastOnEntry = Transitions.size();
    for (std::size_t I = 0; I < LastOnEntry; ++I) {
        // The element that moves in is examined too.
        while (I < Transitions.size() && IsGone(Transitions[I])) {
            Transitions[I] = Transitions.back();
            Transitions.pop_back();
        }
    }
}
