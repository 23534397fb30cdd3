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

// The state owns the new transition. The pointer returned survives later growth of the list, which
// moves only the owning pointers, and dangles once the transition is deleted.
TTransition* TState::AddTransition(TState* Target)
{
    TMachineGuard Guard(MachineLock());
    Transitions.push_back(std::make_unique<TTransition>(this, Target, GraphicLibrary));
    return Transitions.back().get();
}

// The file reader holds the lock already.
void TState::AttachTransition(std::unique_ptr<TTransition> Transition) { Transitions.push_back(std::move(Transition)); }

bool TState::HasTransitionTo(const TState* Target) const
{
    TMachineGuard Guard(MachineLock());
    return std::any_of(Transitions.begin(), Transitions.end(),
                       [Target](const auto& Transition) { return Transition->Target == Target; });
}

// Destroys the transition if this state owns it; one that is not in the list is left alone.
void TState::DeleteTransition(TTransition* Transition)
{
    TMachineGuard Guard(MachineLock());
    auto Slot = std::find_if(Transitions.begin(), Transitions.end(),
                             [Transition](const auto& Owned) { return Owned.get() == Transition; });
    if (Slot == Transitions.end()) return;
    // The last transition fills the hole; order is not kept.
    std::swap(*Slot, Transitions.back());
    // Deleting B from A, B, C, D: the swap gives A, D, C, B, and dropping the end leaves A, D, C.
    Transitions.pop_back();
}

void TState::DeleteAllTransitions()
{
    TMachineGuard Guard(MachineLock());
    Transitions.clear();
}

// Symbols is overwritten, not added to. A null Exclude leaves no transition out.
void TState::GetUsedSymbols(const TTransition* Exclude, TSymbolSet& Symbols) const
{
    Symbols.Clear();
    TMachineGuard Guard(MachineLock());
    for (const auto& Transition : Transitions)
        if (Transition->Kind != ekElse && Transition.get() != Exclude) Symbols |= Transition->Symbols;
}

// An else transition takes whatever the others leave, so with one present nothing is free. For
// alphabet abc with a and b in use, c is free until an else transition is added.
bool TState::HasFreeSymbols(const TSymbolSet& Alphabet) const
{
    TSymbolSet Used;
    GetUsedSymbols(nullptr, Used);
    if ((Alphabet - Used).IsEmpty()) return false;
    TMachineGuard Guard(MachineLock());
    return std::none_of(Transitions.begin(), Transitions.end(),
                        [](const auto& Transition) { return Transition->Kind == ekElse; });
}
