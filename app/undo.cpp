// The editing history: undo, redo, the move chains and the count of
// incomplete states that every step keeps.
#include "app/edit_history.h"

#include "app/document.h"
#include "app/undo_commands.h"
#include "model/machine.h"

TEditHistory::TEditHistory(TFeatureContext Context, std::function<void()> BeforeStep,
                           std::function<void(bool)> ShowIncomplete)
    : Context(std::move(Context)), BeforeStep(std::move(BeforeStep)), ShowIncomplete(std::move(ShowIncomplete)) {}

void TEditHistory::Reset() {
    ++Chain;
    IncompleteStates = -1;
    Context.Document.ResetHistory();
}

void TEditHistory::Push(QUndoCommand* Command) {
    // A machine put in place without a fresh history must not meet steps
    // made for another one.
    if (!Context.Document.HistoryFitsMachine()) Reset();
    // The stack may merge the step into the previous one and free it.
    const bool Check = static_cast<TEditCommand*>(Command)->ChangesCompleteness();
    Context.Document.Push(Command);
    if (Check) CountIncompleteStates();
}

// A look at every state, as any edit that may leave one without a
// transition has always taken; undo and redo then keep the count by the
// states their step touches.
void TEditHistory::CountIncompleteStates() {
    const TMachine& Machine = *Context.Document.Machine;
    IncompleteStates = 0;
    for (const auto& State : Machine.States)
        if (!IsStateComplete(*State, Machine.Alphabet)) ++IncompleteStates;
    ShowIncomplete(Machine.States.empty() || IncompleteStates > 0);
}

// Takes one step of the history back (Back) or forward, keeping the count
// of incomplete states.
void TEditHistory::Step(bool Back) {
    const auto* Command = static_cast<const TEditCommand*>(Context.Document.NextStep(Back));
    const bool Check = Command->ChangesCompleteness();
    const int Before = Check && IncompleteStates >= 0 ? Command->IncompleteTouched() : 0;
    BeforeStep();
    ++Chain;
    Context.Document.Step(Back);
    if (!Check) return;
    if (IncompleteStates < 0) {
        CountIncompleteStates();
        return;
    }
    IncompleteStates += Command->IncompleteTouched() - Before;
    ShowIncomplete(Context.Document.Machine->States.empty() || IncompleteStates > 0);
}

bool TEditHistory::CanUndo() const {
    return Context.Editable() && Context.Document.NextStep(true);
}

bool TEditHistory::CanRedo() const {
    return Context.Editable() && Context.Document.NextStep(false);
}

void TEditHistory::Undo() {
    if (CanUndo()) Step(true);
}

void TEditHistory::Redo() {
    if (CanRedo()) Step(false);
}

std::string TEditHistory::UndoText() const {
    return CanUndo() ? Context.Text(Context.Document.UndoKey()) : std::string();
}

std::string TEditHistory::RedoText() const {
    return CanRedo() ? Context.Text(Context.Document.RedoKey()) : std::string();
}
