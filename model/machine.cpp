// The machine: its lists, the editing operations and the selection marks.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "model/machine.h"

namespace {

constexpr int GridStep = 20;
constexpr std::int64_t MinimumCentreDistance = 100;

}  // namespace

bool IsCloserThan(int X1, int Y1, int X2, int Y2, std::int64_t Distance)
{
    // Differences reach 2^32 and their squares 2^64: rule out the far points
    // on one axis first, then the squares stay below 2^63.
    const std::int64_t DX = std::abs(std::int64_t{X1} - X2), DY = std::abs(std::int64_t{Y1} - Y2);
    if (DX >= Distance || DY >= Distance) return false;
    return DX * DX + DY * DY < Distance * Distance;
}

std::recursive_mutex& MachineLock()
{
    // Lives for the whole program, so no guard can outlive it.
    static std::recursive_mutex Lock;
    return Lock;
}

int SnapCoordinate(int V)
{
    return GridStep * static_cast<int>(std::nearbyint(static_cast<double>(V) / GridStep));
}

TMachine::TMachine(const TSymbolSet& Alphabet, const TPictureSource* GraphicLibrary)
    : Alphabet(Alphabet), GraphicLibrary(GraphicLibrary)
{
}

TMachine::TMachine(const TPictureSource* GraphicLibrary) : GraphicLibrary(GraphicLibrary) {}

TMachine::~TMachine()
{
    TMachineGuard Guard(MachineLock());
    SelectedState = PreviousState = nullptr;
    SelectedTransition = nullptr;
    AnimationCurrent.Clear();
    // The states own their transitions; the machine's list only refers to them.
    Transitions.clear();
    States.clear();
}

std::string TMachine::AnimSentence() const
{
    const std::size_t Pos = Anim.SentencePos.load();
    return Pos < Anim.Sentence.size() ? Anim.Sentence.substr(Pos) : std::string();
}

// ---- States ----

void TMachine::AddState(int X, int Y, bool SnapToGrid)
{
    if (SnapToGrid) {
        X = SnapCoordinate(X);
        Y = SnapCoordinate(Y);
    }
    if (PositionCollides(X, Y, nullptr)) return;
    TMachineGuard Guard(MachineLock());
    States.push_back(std::make_unique<TState>(X, Y, GraphicLibrary));
}

bool TMachine::PositionCollides(int X, int Y, const TState* Ignore) const
{
    TMachineGuard Guard(MachineLock());
    return std::any_of(States.begin(), States.end(), [&](const auto& State) {
        return State.get() != Ignore && IsCloserThan(State->X, State->Y, X, Y, MinimumCentreDistance);
    });
}

bool TMachine::HasSelectedState() const { return SelectedState != nullptr; }

bool TMachine::SelectedStateIsFirst() const
{
    return SelectedState && !States.empty() && States.front().get() == SelectedState;
}

void TMachine::MakeSelectedStateFirst()
{
    if (!SelectedState) return;
    TMachineGuard Guard(MachineLock());
    const int Index = IndexOfState(SelectedState);
    if (Index > 0) std::swap(States[0], States[Index]);
}

void TMachine::SetSelectedStateKind(TStateKind Kind)
{
    if (SelectedState) SelectedState->Kind = Kind;
}

void TMachine::SetFirstStateArrowAngle(int Degrees) { FirstStateArrowAngle = Degrees; }

void TMachine::GetCounts(int& StateCount, int& TransitionCount) const
{
    StateCount = static_cast<int>(States.size());
    TransitionCount = static_cast<int>(Transitions.size());
}

int TMachine::IndexOfState(const TState* State) const
{
    for (std::size_t I = 0; I < States.size(); ++I)
        if (States[I].get() == State) return static_cast<int>(I);
    return -1;
}

// ---- New transitions ----

bool TMachine::CanAddTransition() const
{
    return PreviousState && SelectedState && !PreviousState->HasTransitionTo(SelectedState);
}

bool TMachine::NewTransitionSourceHasFreeSymbols() const
{
    return PreviousState && SelectedState && PreviousState->HasFreeSymbols(Alphabet);
}

void TMachine::GetNewTransitionAvailableSymbols(TSymbolSet& Symbols) const
{
    Symbols.Clear();
    if (!PreviousState) return;
    TSymbolSet Used;
    PreviousState->GetUsedSymbols(SelectedTransition, Used);
    Symbols = Alphabet - Used;
}

void TMachine::AddTransition(std::string_view Symbols, bool IsElse)
{
    if (!CanAddTransition()) return;
    TTransition* Transition = PreviousState->AddTransition(SelectedState);
    Transition->Symbols = TSymbolSet::FromText(Symbols);
    Transition->Kind = IsElse ? ekElse : ekNormal;
    {
        TMachineGuard Guard(MachineLock());
        Transitions.push_back(Transition);
    }
    ClearSelection();
}

// ---- The selected transition ----

bool TMachine::HasSelectedTransition() const { return SelectedTransition != nullptr; }

bool TMachine::SelectedTransitionIsLoop() const { return SelectedTransition && SelectedTransition->IsLoop(); }

bool TMachine::SelectedTransitionIsElse() const { return SelectedTransition && SelectedTransition->Kind == ekElse; }

bool TMachine::SelectedTransitionSourceHasElse() const
{
    if (!SelectedTransition || !SelectedTransition->Source) return false;
    TMachineGuard Guard(MachineLock());
    const auto& Siblings = SelectedTransition->Source->Transitions;
    return std::any_of(Siblings.begin(), Siblings.end(),
                       [](const auto& Transition) { return Transition->Kind == ekElse; });
}

void TMachine::GetSelectedTransitionSymbols(std::string& Text) const
{
    Text = SelectedTransition ? SelectedTransition->Symbols.ToText() : std::string();
}

void TMachine::GetSelectedTransitionAvailableSymbols(TSymbolSet& Symbols) const
{
    Symbols.Clear();
    if (!SelectedTransition || !SelectedTransition->Source) return;
    TSymbolSet Used;
    SelectedTransition->Source->GetUsedSymbols(SelectedTransition, Used);
    Symbols = Alphabet - Used;
}

void TMachine::SetSelectedTransitionSymbols(const TSymbolSet& Symbols)
{
    if (SelectedTransition) SelectedTransition->Symbols = Symbols;
}

void TMachine::SetSelectedTransitionAngle(int Degrees)
{
    if (SelectedTransition) SelectedTransition->SetAngle(Degrees);
}

void TMachine::SetSelectedTransitionRadius(int Radius)
{
    if (SelectedTransition) SelectedTransition->SetRadius(Radius);
}

bool TMachine::GetSelectedTransitionShowLabel() const { return SelectedTransition && SelectedTransition->ShowLabel; }

void TMachine::SetSelectedTransitionShowLabel(bool Value)
{
    if (SelectedTransition) SelectedTransition->ShowLabel = Value;
}

// ---- Selection primitives ----

void TMachine::SelectState(const TState* State)
{
    for (auto& Each : States) Each->SetSelected(Each.get() == State);
}

void TMachine::SelectTransition(const TTransition* Transition)
{
    for (TTransition* Each : Transitions) Each->SetSelected(Each == Transition);
}

void TMachine::ClearSelection()
{
    PreviousState = SelectedState;
    SelectedState = nullptr;
    SelectState(nullptr);
}

// ---- Completeness ----

bool TMachine::IsComplete() const
{
    TMachineGuard Guard(MachineLock());
    if (States.empty()) return false;
    for (const auto& State : States) {
        if (State->Transitions.empty()) return false;
        TSymbolSet Used;
        bool HasElse = false;
        for (const auto& Transition : State->Transitions) {
            if (Transition->Kind == ekElse) HasElse = true;
            if (Transition->Kind == ekNormal) Used |= Transition->Symbols;
        }
        if (!HasElse && !(Alphabet - Used).IsEmpty()) return false;
    }
    return true;
}
