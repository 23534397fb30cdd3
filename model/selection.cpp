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

TStateEvent* TMachine::EventAt(int X, int Y) const
{
    TMachineGuard Guard(MachineLock());
    for (TStateEvent* Event : Events)
        if (Event->HitTest(X, Y)) return Event;
    return nullptr;
}

bool TMachine::SelectAt(int X, int Y)
{
    TState* Hit = StateAt(X, Y);
    PreviousState = SelectedState;
    SelectedState = Hit;
    SelectedEvent = Hit ? nullptr : EventAt(X, Y);
    SelectState(SelectedState);
    SelectEvent(SelectedEvent);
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
    for (TStateEvent* Event : Events)
        if (Event->Source == SelectedState || Event->Target == SelectedState) Event->UpdateGeometry();
}

void TMachine::DeleteSelected()
{
    if (SelectedEvent) {
        TStateEvent* Event = SelectedEvent;
        RemoveEvents({Event});
        if (Event->Source) Event->Source->DeleteEvent(Event);
        SelectedEvent = nullptr;
        return;
    }
    if (!SelectedState) return;
    TState* State = SelectedState;
    TMachineGuard Guard(MachineLock());

    std::vector<TStateEvent*> Outgoing;
    for (const auto& Event : State->Events) Outgoing.push_back(Event.get());
    RemoveEvents(Outgoing);
    State->DeleteAllEvents();

    std::vector<TStateEvent*> Incoming;
    for (TStateEvent* Event : Events)
        if (Event->Target == State) Incoming.push_back(Event);
    RemoveEvents(Incoming);
    for (TStateEvent* Event : Incoming)
        if (Event->Source) Event->Source->DeleteEvent(Event);

    const int Index = IndexOfState(State);
    if (Index >= 0) {
        // The last state fills the hole, so it may become the first state.
        std::swap(States[Index], States.back());
        States.pop_back();
    }
    SelectedState = PreviousState = nullptr;
}

void TMachine::RemoveEvents(std::vector<TStateEvent*> Gone)
{
    TMachineGuard Guard(MachineLock());
    if (Events.empty() || Gone.empty()) return;
    std::sort(Gone.begin(), Gone.end());
    auto IsGone = [&Gone](TStateEvent* Event) { return std::binary_search(Gone.begin(), Gone.end(), Event); };
    const std::size_t LastOnEntry = Events.size();
    for (std::size_t I = 0; I < LastOnEntry; ++I) {
        // The element that moves in is examined too.
        while (I < Events.size() && IsGone(Events[I])) {
            Events[I] = Events.back();
            Events.pop_back();
        }
    }
}
