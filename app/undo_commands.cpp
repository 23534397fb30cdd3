// The steps of the editing history; see undo_commands.h.
#include "app/undo_commands.h"

#include <algorithm>
#include <utility>

namespace {

// Takes the element at Index out the way the model does: the last element
// fills the hole.
template <typename TList>
typename TList::value_type TakeOut(TList& List, std::size_t Index) {
    // Moved out first, because the next line may overwrite this slot. Taking index 1 from [a, b,
    // c, d] returns b and leaves [a, d, c]; taking index 3 only shortens the list.
    typename TList::value_type Element = std::move(List[Index]);
    if (Index + 1 != List.size()) List[Index] = std::move(List.back());
    List.pop_back();
    return Element;
}

// The inverse of TakeOut: the element that filled the hole goes back to the
// end, and Element back to its place.
template <typename TList>
void PutBack(TList& List, std::size_t Index, typename TList::value_type Element) {
    // An index equal to the size means the element was the last one when it was taken out, so
    // nothing had filled its place.
    if (Index == List.size()) {
        List.push_back(std::move(Element));
        return;
    }
    // Putting b back at index 1 of [a, d, c] first copies d's slot to the end by a move, then
    // gives the slot to b: [a, b, c, d].
    List.push_back(std::move(List[Index]));
    List[Index] = std::move(Element);
}

}  // namespace

// Works by set arithmetic over the state's own transitions. With the alphabet {a, b, c} and
// transitions on {a} and {b, c}, nothing is left after the subtraction; without the second one,
// {b, c} is left and the answer is false. A state with no transitions is incomplete even when the
// alphabet is empty.
bool IsStateComplete(const TState& State, const TSymbolSet& Alphabet) {
    if (State.Transitions.empty()) return false;
    TSymbolSet Used;
    for (const auto& Transition : State.Transitions) {
        // An else transition covers whatever the others leave out, so one is enough and the sets
        // need not be added up.
        if (Transition->Kind == ekElse) return true;
        Used |= Transition->Symbols;
    }
    return (Alphabet - Used).IsEmpty();
}

TEditCommand::TEditCommand(TMachine& Machine, const char* TextKey) : Machine(Machine) {
    setText(QString::fromLatin1(TextKey));
}

// ---------------------------------------------------------------- states

TAddStateCommand::TAddStateCommand(TMachine& Machine, int X, int Y)
    : TEditCommand(Machine, "undo_add_state"),
      Kept(std::make_unique<TState>(X, Y, Machine.GraphicLibrary)),
      State(Kept.get()) {}

// Leaves Kept null, which IncompleteTouched reads as the state being in the machine. State keeps
// the address, so a later redo brings back the same object.
void TAddStateCommand::redo() {
    TMachineGuard Guard(MachineLock());
    Machine.States.push_back(std::move(Kept));
}

void TAddStateCommand::undo() {
    TMachineGuard Guard(MachineLock());
    // Every later step is undone: the state is the last one again.
    Kept = std::move(Machine.States.back());
    // The slot holds a null pointer after the move and must not stay in the list.
    Machine.States.pop_back();
}

int TAddStateCommand::IncompleteTouched() const {
    return !Kept && !IsStateComplete(*State, Machine.Alphabet) ? 1 : 0;
}

TMoveStateCommand::TMoveStateCommand(TMachine& Machine, TState* State, TModelPoint From, TModelPoint To, int Chain,
                                     bool ByKeys)
    : TEditCommand(Machine, "undo_move_state"), State(State), From(From), To(To), Chain(Chain), ByKeys(ByKeys) {}

void TMoveStateCommand::redo() { Place(To); }

void TMoveStateCommand::undo() { Place(From); }

void TMoveStateCommand::Place(TModelPoint Where) {
    TMachineGuard Guard(MachineLock());
    State->SetPosition(Where.X, Where.Y);
    // Searched on the first placing only. The result stays right for later calls, because this
    // step runs again only when the same transitions are back in the machine.
    if (!TouchingFound) {
        for (TTransition* Transition : Machine.Transitions)
            if (Transition->Source == State || Transition->Target == State) Touching.push_back(Transition);
        TouchingFound = true;
    }
    for (TTransition* Transition : Touching) Transition->UpdateGeometry();
}

// QUndoStack calls this only for steps with the same id, which is what the cast relies on. Only To
// is taken over, so moves from 10 to 20 and from 20 to 35 become one step from 10 to 35. A false
// answer leaves the two as separate steps.
bool TMoveStateCommand::mergeWith(const QUndoCommand* Other) {
    const auto* Next = static_cast<const TMoveStateCommand*>(Other);
    if (Next->State != State || Next->Chain != Chain || Next->ByKeys != ByKeys) return false;
    To = Next->To;
    // A drag back to where it began leaves nothing to undo.
    if (To == From) setObsolete(true);
    return true;
}

TMakeFirstCommand::TMakeFirstCommand(TMachine& Machine, int Index)
    : TEditCommand(Machine, "undo_make_first"), Index(Index) {}

// Only two slots change: the former first state goes to Index and the rest keep their places.
// Index 0 changes nothing.
void TMakeFirstCommand::redo() {
    TMachineGuard Guard(MachineLock());
    std::swap(Machine.States[0], Machine.States[static_cast<std::size_t>(Index)]);
}

// ---------------------------------------------------------------- transitions

TAddTransitionCommand::TAddTransitionCommand(TMachine& Machine, TState* Source, TState* Target,
                                             const TSymbolSet& Symbols, bool IsElse)
    : TEditCommand(Machine, "undo_add_transition"),
      Kept(std::make_unique<TTransition>(Source, Target, Source->GraphicLibrary)),
      Transition(Kept.get()) {
    Transition->Symbols = Symbols;
    Transition->Kind = IsElse ? ekElse : ekNormal;
}

// The source state's list owns the transition, while the machine's list holds just its address.
// Both receive it at the end, so undo can take it from the back of each without a search.
void TAddTransitionCommand::redo() {
    TMachineGuard Guard(MachineLock());
    Transition->Source->Transitions.push_back(std::move(Kept));
    Machine.Transitions.push_back(Transition);
}

void TAddTransitionCommand::undo() {
    TMachineGuard Guard(MachineLock());
    Machine.Transitions.pop_back();
    // Ownership returns to Kept before the pop, which would otherwise destroy the object
    // Transition points at.
    Kept = std::move(Transition->Source->Transitions.back());
    Transition->Source->Transitions.pop_back();
}

int TAddTransitionCommand::IncompleteTouched() const {
    return IsStateComplete(*Transition->Source, Machine.Alphabet) ? 0 : 1;
}

// ---------------------------------------------------------------- deleting

TDeleteCommand::TDeleteCommand(TMachine& Machine, TState* State)
    : TEditCommand(Machine, "undo_delete_state"), State(State) {}

TDeleteCommand::TDeleteCommand(TMachine& Machine, TTransition* Transition)
    : TEditCommand(Machine, "undo_delete_transition"), Transition(Transition) {}

// The first call searches and records, later calls repeat the record by index; a second FirstRun
// would append to Removals again. The helpers take no lock themselves and rely on the guard held
// here.
void TDeleteCommand::redo() {
    TMachineGuard Guard(MachineLock());
    if (Done)
        Replay();
    else
        FirstRun();
    Done = true;
}

// The removals in the order the model's own deletion makes them, so the
// lists (and the saved file) come out the same.
void TDeleteCommand::FirstRun() {
    if (Transition) {
        RemoveFromMachineList({Transition});
        RemoveFromOwner(Transition);
        return;
    }
    std::vector<TTransition*> Outgoing;
    for (const auto& Each : State->Transitions) Outgoing.push_back(Each.get());
    // The lines leaving the state stay in its own list: it is kept whole.
    RemoveFromMachineList(Outgoing);
    std::vector<TTransition*> Incoming;
    // The outgoing lines have already left this list, so a loop on the state is not found here. It
    // stays in the state's own list, and the state does not get into Owners.
    for (TTransition* Each : Machine.Transitions)
        if (Each->Target == State) Incoming.push_back(Each);
    RemoveFromMachineList(Incoming);
    for (TTransition* Each : Incoming) RemoveFromOwner(Each);
    StateIndex = static_cast<std::uint32_t>(Machine.IndexOfState(State));
    KeptState = TakeOut(Machine.States, StateIndex);
}

void TDeleteCommand::RemoveFromMachineList(const std::vector<TTransition*>& Gone) {
    TTransitionArray& List = Machine.Transitions;
    if (List.empty() || Gone.empty()) return;
    std::vector<TTransition*> Sorted = Gone;
    std::sort(Sorted.begin(), Sorted.end());
    const auto IsGone = [&Sorted](TTransition* E) { return std::binary_search(Sorted.begin(), Sorted.end(), E); };
    const std::size_t LastOnEntry = List.size();
    // The inner loop checks the same slot again, since the element that filled the hole may have
    // to go too. Removing b and d from [a, b, c, d] takes b at 1, which brings d to 1, then d at
    // 1, leaving [a, c].
    for (std::size_t I = 0; I < LastOnEntry; ++I)
        while (I < List.size() && IsGone(List[I])) {
            Removals.push_back({nullptr, static_cast<std::uint32_t>(I), List[I]});
            TakeOut(List, I);
        }
}

void TDeleteCommand::RemoveFromOwner(TTransition* Gone) {
    TState* Owner = Gone->Source;
    auto& List = Owner->Transitions;
    const auto Slot = std::find_if(List.begin(), List.end(), [Gone](const auto& E) { return E.get() == Gone; });
    if (Slot == List.end()) return;
    const auto Index = static_cast<std::uint32_t>(Slot - List.begin());
    Removals.push_back({Owner, Index, Gone});
    // A state with several lines into the deleted one is entered once, or IncompleteTouched would
    // count it repeatedly.
    if (std::find(Owners.begin(), Owners.end(), Owner) == Owners.end()) Owners.push_back(Owner);
    KeptTransitions.push_back(TakeOut(List, Index));
}

// Each index fits only the list as the previous removal left it, so the order is that of FirstRun,
// with the state last. KeptTransitions fills up again in the order undo expects.
void TDeleteCommand::Replay() {
    for (const TRemoval& R : Removals) {
        if (R.Owner)
            KeptTransitions.push_back(TakeOut(R.Owner->Transitions, R.Index));
        else
            TakeOut(Machine.Transitions, R.Index);
    }
    if (State) KeptState = TakeOut(Machine.States, StateIndex);
}

void TDeleteCommand::undo() {
    TMachineGuard Guard(MachineLock());
    if (State) PutBack(Machine.States, StateIndex, std::move(KeptState));
    // Walking backwards meets the owner-list records in the reverse of the order in which
    // KeptTransitions was filled, so its back is the element for the current record.
    for (auto R = Removals.rbegin(); R != Removals.rend(); ++R) {
        if (R->Owner) {
            PutBack(R->Owner->Transitions, R->Index, std::move(KeptTransitions.back()));
            KeptTransitions.pop_back();
        } else {
            PutBack(Machine.Transitions, R->Index, R->Transition);
        }
    }
}

// The deleted state counts only while it is back in the machine, which a null KeptState shows.
int TDeleteCommand::IncompleteTouched() const {
    int Count = State && !KeptState && !IsStateComplete(*State, Machine.Alphabet) ? 1 : 0;
    for (const TState* Owner : Owners) Count += IsStateComplete(*Owner, Machine.Alphabet) ? 0 : 1;
    return Count;
}

// ---------------------------------------------------------------- whole machine

TReplaceMachineCommand::TReplaceMachineCommand(TMachine& Machine, std::unique_ptr<TMachine> Replacement,
                                               const char* TextKey)
    : TEditCommand(Machine, TextKey),
      States(std::move(Replacement->States)),
      Transitions(std::move(Replacement->Transitions)),
      FirstStateArrowAngle(Replacement->FirstStateArrowAngle) {
    // What is left of the replacement owns nothing now.
    Replacement->States.clear();
    Replacement->Transitions.clear();
}

// A second exchange restores the first, so one method serves both directions, and this step owns
// whichever contents are out of the machine. The machine's other fields, its alphabet among them,
// stay as they are.
void TReplaceMachineCommand::Swap() {
    TMachineGuard Guard(MachineLock());
    std::swap(Machine.States, States);
    std::swap(Machine.Transitions, Transitions);
    std::swap(Machine.FirstStateArrowAngle, FirstStateArrowAngle);
}
