// The machine: its lists and the editing operations.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "model/machine.h"

namespace {

// Edits the automaton's lists of states and transitions and answers questions about them. Each
// state owns its outgoing transitions, while the machine's flat Transitions list holds plain
// pointers to the same objects, so a deletion takes the pointer out of that list before the owning
// state destroys the object. The recursive MachineLock guards list changes and lets a method that
// holds it call another that takes it. Positions are snapped first, then tested for collision,
// then stored.
constexpr int GridStep = 20;
constexpr std::int64_t MinimumCentreDistance = 100;

}  // namespace

bool IsCloserThan(int X1, int Y1, int X2, int Y2, std::int64_t Distance)
{
    // Differences reach 2^32 and their squares 2^64: rule out the far points
    // on one axis first, then the squares stay below 2^63.
    const std::int64_t DX = std::abs(std::int64_t{X1} - X2), DY = std::abs(std::int64_t{Y1} - Y2);
    if (DX >= Distance || DY >= Distance) return false;
    // Strict: with Distance 100, offsets 60 and 80 give 3600 + 6400 = 10000, which is not closer.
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
    // With the default rounding mode 30 gives 1.5, then 2, so 40; 50 gives 2.5, also 2, so 40
    // again.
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
    // The states own their transitions; the machine's list only refers to them.
    Transitions.clear();
    States.clear();
}

// ---- States ----

void TMachine::AddState(int X, int Y, bool SnapToGrid)
{
    if (SnapToGrid) {
        X = SnapCoordinate(X);
        Y = SnapCoordinate(Y);
    }
    // Tested after snapping: beside a state at (0, 0), a click at (95, 0) snaps to 100 and is
    // accepted, though 95 itself would be refused. A refusal adds nothing and reports nothing.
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

bool TMachine::IsFirstState(const TState* State) const
{
    return State && !States.empty() && States.front().get() == State;
}

void TMachine::MakeStateFirst(const TState* State)
{
    if (!State) return;
    TMachineGuard Guard(MachineLock());
    const int Index = IndexOfState(State);
    // Index 0 and the -1 of an unknown state both change nothing. Only the owning pointers trade
    // places, so the Source and Target of transitions stay valid.
    if (Index > 0) std::swap(States[0], States[Index]);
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

void TMachine::MoveState(TState* State, int X, int Y, bool SnapToGrid)
{
    if (!State) return;
    if (SnapToGrid) {
        X = SnapCoordinate(X);
        Y = SnapCoordinate(Y);
    }
    // State itself is ignored, or its old place would block any move shorter than the minimum
    // distance.
    if (PositionCollides(X, Y, State)) return;
    State->SetPosition(X, Y);
    TMachineGuard Guard(MachineLock());
    for (TTransition* Transition : Transitions)
        if (Transition->Source == State || Transition->Target == State) Transition->UpdateGeometry();
}

void TMachine::DeleteState(TState* State)
{
    if (!State) return;
    TMachineGuard Guard(MachineLock());

    // Plain pointers are gathered first because the list must drop them while the objects still
    // exist. Loops go in this round too, so the incoming round below meets only transitions owned
    // by other states.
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
    // Deleting the second of q0 q1 q2 q3 leaves the old q3 in its place, so state numbers may
    // change. The pop destroys State.
    if (Index >= 0) {
        // The last state fills the hole, so it may become the first state.
        std::swap(States[Index], States.back());
        States.pop_back();
    }
}

// ---- Transitions ----

bool TMachine::CanAddTransition(const TState* From, const TState* To) const
{
    return From && To && !From->HasTransitionTo(To);
}

TSymbolSet TMachine::FreeSymbols(const TState* Source, const TTransition* Exclude) const
{
    if (!Source) return {};
    TSymbolSet Used;
    // Leaving Exclude out makes the symbols of a transition being edited count as free for it.
    Source->GetUsedSymbols(Exclude, Used);
    return Alphabet - Used;
}

TTransition* TMachine::AddTransition(TState* From, TState* To, std::string_view Symbols, bool IsElse)
{
    if (!CanAddTransition(From, To)) return nullptr;
    TTransition* Transition = From->AddTransition(To);
    Transition->Symbols = TSymbolSet::FromText(Symbols);
    Transition->Kind = IsElse ? ekElse : ekNormal;
    TMachineGuard Guard(MachineLock());
    Transitions.push_back(Transition);
    return Transition;
}

bool TMachine::SourceHasElse(const TTransition* Transition) const
{
    if (!Transition || !Transition->Source) return false;
    TMachineGuard Guard(MachineLock());
    const auto& Siblings = Transition->Source->Transitions;
    // Transition itself is among the siblings, so an else transition answers true for its own
    // source.
    return std::any_of(Siblings.begin(), Siblings.end(),
                       [](const auto& Each) { return Each->Kind == ekElse; });
}

void TMachine::DeleteTransition(TTransition* Transition)
{
    if (!Transition) return;
    RemoveTransitions({Transition});
    if (Transition->Source) Transition->Source->DeleteTransition(Transition);
}

// Takes pointers out of the machine's list without destroying anything. Gone is a copy, so it can
// be sorted for the binary search; duplicates and unknown pointers do no harm.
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

// ---- Completeness ----

bool TMachine::HasNames() const
{
    TMachineGuard Guard(MachineLock());
    return std::any_of(States.begin(), States.end(), [](const auto& State) { return !State->Name.empty(); });
}

bool TMachine::IsComplete() const
{
    TMachineGuard Guard(MachineLock());
    // Comes before the empty test, so a nondeterministic machine without states still counts as
    // complete.
    if (Nondeterministic) return true;
    if (States.empty()) return false;
    for (const auto& State : States) {
        if (State->Transitions.empty()) return false;
        TSymbolSet Used;
        bool HasElse = false;
        for (const auto& Transition : State->Transitions) {
            if (Transition->Kind == ekElse) HasElse = true;
            if (Transition->Kind == ekNormal) Used |= Transition->Symbols;
        }
        // With alphabet a, b, c and transitions on a and b, c is left over and the state is
        // incomplete unless it has an else transition.
        if (!HasElse && !(Alphabet - Used).IsEmpty()) return false;
    }
    return true;
}
