// A state and the list of transitions leaving it.
#include <algorithm>

#include "model/machine.h"

TState::TState(int X, int Y, const TPictureSource* GraphicLibrary)
    : X(X), Y(Y), GraphicLibrary(GraphicLibrary)
{
}

void TState::GetPosition(int& X, int& Y) const
{
    X = this->X;
    Y = this->Y;
}

void TState::SetPosition(int X, int Y)
{
    this->X = X;
    this->Y = Y;
}

void TState::SetSelected(bool Value) { Selected = Value; }

TStateEvent* TState::AddEvent(TState* Target)
{
    TMachineGuard Guard(MachineLock());
    Events.push_back(std::make_unique<TStateEvent>(this, Target, GraphicLibrary));
    return Events.back().get();
}

// The file reader holds the lock already.
void TState::AttachEvent(std::unique_ptr<TStateEvent> Event) { Events.push_back(std::move(Event)); }

bool TState::HasEventTo(const TState* Target) const
{
    TMachineGuard Guard(MachineLock());
    return std::any_of(Events.begin(), Events.end(),
                       [Target](const auto& Event) { return Event->Target == Target; });
}

void TState::DeleteEvent(TStateEvent* Event)
{
    TMachineGuard Guard(MachineLock());
    auto Slot = std::find_if(Events.begin(), Events.end(),
                             [Event](const auto& Owned) { return Owned.get() == Event; });
    if (Slot == Events.end()) return;
    // The last transition fills the hole; order is not kept.
    std::swap(*Slot, Events.back());
    Events.pop_back();
}

void TState::DeleteAllEvents()
{
    TMachineGuard Guard(MachineLock());
    Events.clear();
}

void TState::GetUsedSymbols(const TStateEvent* Exclude, TSymbolSet& Symbols) const
{
    Symbols.Clear();
    TMachineGuard Guard(MachineLock());
    for (const auto& Event : Events)
        if (Event->Kind != ekElse && Event.get() != Exclude) Symbols |= Event->Symbols;
}

bool TState::HasFreeSymbols(const TSymbolSet& Alphabet) const
{
    TSymbolSet Used;
    GetUsedSymbols(nullptr, Used);
    if ((Alphabet - Used).IsEmpty()) return false;
    TMachineGuard Guard(MachineLock());
    return std::none_of(Events.begin(), Events.end(),
                        [](const auto& Event) { return Event->Kind == ekElse; });
}
