// The controller's editing history: undo, redo, the saved point, and the
// edits by index that panels and keys use.
#include "app/appcontrol.h"
#include "app/undo_commands.h"
#include "model/machine.h"

void TApplicationControl::ResetHistory() {
    ++MoveChain;
    IncompleteStates = -1;
    Recovered = false;
    Doc.ResetHistory();
}

void TApplicationControl::SetOnHistoryChanged(std::function<void()> Handler) {
    Doc.SetOnChanged(std::move(Handler));
}

void TApplicationControl::PushEdit(QUndoCommand* Command) {
    // A machine put in place without a fresh history must not meet steps
    // made for another one.
    if (!Doc.HistoryFitsMachine()) ResetHistory();
    // The stack may merge the step into the previous one and free it.
    const bool Check = static_cast<TEditCommand*>(Command)->ChangesCompleteness();
    Doc.Push(Command);
    if (Check) CountIncompleteStates();
}

// A look at every state, as any edit that may leave one without a
// transition has always taken; undo and redo then keep the count by the
// states their step touches.
void TApplicationControl::CountIncompleteStates() {
    IncompleteStates = 0;
    for (const auto& State : Machine->States)
        if (!IsStateComplete(*State, Machine->Alphabet)) ++IncompleteStates;
    Viewer->ShowIncomplete(Machine->States.empty() || IncompleteStates > 0);
}

// Takes one step of the history back (Back) or forward, keeping the count
// of incomplete states.
void TApplicationControl::Step(bool Back) {
    const auto* Command = static_cast<const TEditCommand*>(Doc.NextStep(Back));
    const bool Check = Command->ChangesCompleteness();
    const int Before = Check && IncompleteStates >= 0 ? Command->IncompleteTouched() : 0;
    ForgetSelection();
    ++MoveChain;
    Doc.Step(Back);
    if (!Check) return;
    if (IncompleteStates < 0) {
        CountIncompleteStates();
        return;
    }
    IncompleteStates += Command->IncompleteTouched() - Before;
    Viewer->ShowIncomplete(Machine->States.empty() || IncompleteStates > 0);
}

void TApplicationControl::ForgetSelection() {
    StateHitCount = 0;
    if (!Machine) return;
    // Before a step, which may take the selected objects out of the machine.
    Selection.Clear();
}

bool TApplicationControl::CanUndo() const {
    return Editable() && Doc.NextStep(true);
}

bool TApplicationControl::CanRedo() const {
    return Editable() && Doc.NextStep(false);
}

void TApplicationControl::Undo() {
    if (CanUndo()) Step(true);
}

void TApplicationControl::Redo() {
    if (CanRedo()) Step(false);
}

std::string TApplicationControl::UndoText() const {
    return CanUndo() ? GetText(Doc.UndoKey()) : std::string();
}

std::string TApplicationControl::RedoText() const {
    return CanRedo() ? GetText(Doc.RedoKey()) : std::string();
}

bool TApplicationControl::IsModified() const {
    return Doc.IsModified();
}

// ---------------------------------------------------------------- by index

namespace {

TState* StateOf(const TMachine& Machine, int Index) {
    if (Index < 0 || static_cast<std::size_t>(Index) >= Machine.States.size()) return nullptr;
    return Machine.States[static_cast<std::size_t>(Index)].get();
}

TTransition* TransitionOf(const TMachine& Machine, int StateIndex, int TransitionIndex) {
    const TState* State = StateOf(Machine, StateIndex);
    if (!State || TransitionIndex < 0 || static_cast<std::size_t>(TransitionIndex) >= State->Transitions.size()) return nullptr;
    return State->Transitions[static_cast<std::size_t>(TransitionIndex)].get();
}

}  // namespace

void TApplicationControl::MoveStateTo(int StateIndex, int X, int Y) {
    if (!Editable()) return;
    TState* State = StateOf(*Machine, StateIndex);
    if (!State || (State->X == X && State->Y == Y) || Machine->PositionCollides(X, Y, State)) return;
    PushEdit(new TMoveStateCommand(*Machine, State, {State->X, State->Y}, {X, Y}, MoveChain, true));
}

void TApplicationControl::SelectState(int Index) {
    if (!Editable()) return;
    TState* State = StateOf(*Machine, Index);
    if (!State) return;
    // As a click on it: a second state in a row lets a new transition join them.
    if (!Selection.State) StateHitCount = 0;
    Selection.SelectState(State);
    ++StateHitCount;
}

void TApplicationControl::SelectTransition(int StateIndex, int TransitionIndex) {
    if (!Editable()) return;
    TTransition* Transition = TransitionOf(*Machine, StateIndex, TransitionIndex);
    if (!Transition) return;
    Selection.SelectTransition(Transition);
    StateHitCount = 0;
}
