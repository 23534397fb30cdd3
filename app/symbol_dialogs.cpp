// The two dialog flows that decide which symbols a transition carries, and
// the same checks for the edits by index. They keep the machine
// deterministic: no two transitions leaving a state share a symbol, and a
// state's else transition always keeps at least one symbol. A fault of the
// typed answer asks again; a fault of the situation ends.
#include "app/document.h"
#include "app/editing_feature.h"
#include "app/undo_commands.h"
#include "model/machine.h"

namespace {

// True when every typed byte is one of the offered symbols.
bool AllAvailable(const std::string& Answer, const TSymbolSet& Available) {
    // An unsigned byte keeps values above 127 from turning negative where char is signed. An empty
    // answer passes here, so the callers test for emptiness first.
    for (unsigned char C : Answer)
        if (!Available.Contains(C)) return false;
    return true;
}

// What a new transition leaving From may carry.
struct TNewChoice {
    TSymbolSet Available;
    bool ElseFree = false;  // it may be the state's else transition
};

// Passing nullptr leaves no transition out of the used symbols, while EditChoice leaves out the
// one being edited. With alphabet {a,b,c} and a already used, Available is {b,c}.
TNewChoice NewChoice(const TMachine& Machine, const TState& From) {
    TNewChoice Choice;
    TSymbolSet Used;
    From.GetUsedSymbols(nullptr, Used);
    Choice.Available = Machine.Alphabet - Used;
    Choice.ElseFree = From.HasFreeSymbols(Machine.Alphabet);
    return Choice;
}

// Faults that no typed answer could cure, so callers test them before looking at an answer.
// Returns a text key, or nullptr when a transition may be added. A second transition between the
// same two states is refused first, whatever symbols are left.
const char* NewSituationFault(const TNewChoice& Choice, const TState& From, const TState& To) {
    if (From.HasTransitionTo(&To)) return "new_state_event_exist_error";
    // With an else transition present, its last remaining symbol stays with it.
    if (Choice.Available.IsEmpty() || (!Choice.ElseFree && Choice.Available.Count() == 1))
        return "new_state_event_no_symbols_available_error";
    return nullptr;
}

// The empty test must come first, because AllAvailable accepts an empty answer. The last test
// compares sets, so order does not matter: with Available {b,c} and ElseFree false, "b" passes but
// "bc" and "cb" are refused, as they would leave the else transition nothing.
const char* NewAnswerFault(const TNewChoice& Choice, const std::string& Answer) {
    if (Answer.empty()) return "new_state_event_input_empty_error";
    if (!AllAvailable(Answer, Choice.Available)) return "new_state_event_input_invalid_error";
    if (!Choice.ElseFree && TSymbolSet::FromText(Answer) == Choice.Available)
        return "new_state_event_input_invalid_else_error";
    return nullptr;
}

// What Transition may carry instead of its symbols.
struct TEditChoice {
    TSymbolSet Available;
    bool ElseExists = false;
};

// The transition's own symbols stay available, so an edit may keep them. With alphabet {a,b,c},
// this transition on a and a sibling on b, Available is {a,c}.
TEditChoice EditChoice(const TMachine& Machine, const TTransition& Transition) {
    TEditChoice Choice;
    TSymbolSet Used;
    Transition.Source->GetUsedSymbols(&Transition, Used);
    Choice.Available = Machine.Alphabet - Used;
    for (const auto& Sibling : Transition.Source->Transitions)
        if (Sibling->Kind == ekElse) Choice.ElseExists = true;
    return Choice;
}

const char* EditSituationFault(const TEditChoice& Choice) {
    if (Choice.Available.IsEmpty() || (Choice.ElseExists && Choice.Available.Count() == 1))
        return "edit_state_event_error_no_symbols_available";
    return nullptr;
}

// Same order of tests as NewAnswerFault, for the same reason. With Available {a,c} and an else
// transition on the state, "a" or "c" passes and "ac" is refused.
const char* EditAnswerFault(const TEditChoice& Choice, const std::string& Answer) {
    if (Answer.empty()) return "edit_state_event_error_empty";
    if (!AllAvailable(Answer, Choice.Available)) return "edit_state_event_error_invalid_characters";
    if (Choice.ElseExists && TSymbolSet::FromText(Answer) == Choice.Available)
        return "edit_state_event_error_cant_use_all";
    return nullptr;
}

// Turns a caller's index into a state, or nullptr when it is negative or past the end. The machine
// keeps ownership of the state.
TState* StateOf(const TMachine& Machine, int Index) {
    if (Index < 0 || static_cast<std::size_t>(Index) >= Machine.States.size()) return nullptr;
    return Machine.States[static_cast<std::size_t>(Index)].get();
}

}  // namespace

// The machine is changed through an undo command, never directly here. Symbols and IsElse must
// have been checked by the caller, since nothing is tested at this point.
void TEditingFeature::AddTransitionStep(TState* From, TState* To, const TSymbolSet& Symbols, bool IsElse) {
    Steps.Push(new TAddTransitionCommand(*Context.Document.Machine, From, To, Symbols, IsElse));
}

void TEditingFeature::SetSymbolsStep(TTransition* Transition, const TSymbolSet& Symbols) {
    // Unchanged symbols push nothing, so the user never meets an undo step that does nothing.
    if (Transition->Symbols == Symbols) return;
    Steps.Push(new TSymbolsCommand(*Context.Document.Machine, "undo_edit_symbols", Transition, &TTransition::Symbols,
                                   Symbols, true));
}

// Runs once two states have been hit: the earlier one becomes the source and the later one the
// target. The flow ends by creating the transition, by a cancelled dialog or by a fault of the
// situation.
void TEditingFeature::NewTransition() {
    if (!Context.Editable() || StateHitCount < 2) return;
    const std::string Caption = "new_state_event_caption";
    // Forgets the picked states, so that the next hit starts a new pair instead of continuing this
    // one.
    const auto EndFlow = [this] {
        Selected.ClearState();
        StateHitCount = 0;
    };
    TState* From = Selected.Previous;
    TState* To = Selected.State;
    if (!From || !To) return;
    // From and To are local copies of the pointers, so clearing the selection does not disturb
    // them. The redraw comes last and shows both the new transition and the cleared selection.
    const auto Create = [&](const std::string& Symbols, bool IsElse) {
        AddTransitionStep(From, To, TSymbolSet::FromText(Symbols), IsElse);
        Selected.ClearState();
        StateHitCount = 0;
        Seam.Redraw();
    };
    // Worked out once and used for the prompt, the else offer and the check of each answer, so
    // these agree with one another.
    const TNewChoice Choice = NewChoice(*Context.Document.Machine, *From);
    if (const char* Fault = NewSituationFault(Choice, *From, *To)) {
        Context.ShowError(Caption, Fault);
        EndFlow();
        return;
    }
    // One dialog: the symbols, or the else transition where the state may
    // have one. A fault of the answer shows why and asks again.
    TSymbolsDialog Dialog;
    Dialog.Caption = Context.Text(Caption);
    Dialog.Prompt = Context.Text("new_state_event_prompt") + "\r\r" + Choice.Available.ToText();
    Dialog.SymbolsLabel = Context.Text("new_state_event_symbols_choice");
    Dialog.ElseLabel = Context.Text("new_state_event_else_choice");
    Dialog.ElseOffered = Choice.ElseFree;
    for (;;) {
        // The dialog object is reused between tries. Clearing both fields keeps a refused answer
        // from coming back as the next one.
        Dialog.Else = false;
        Dialog.Symbols.clear();
        if (!Context.UserInterface.RunSymbolsDialog(Dialog)) {
            EndFlow();
            return;
        }
        // The else choice counts only where it was offered; otherwise the typed symbols are
        // judged. An else transition is created with an empty symbol set.
        if (Dialog.Else && Choice.ElseFree) {
            Create("", true);
            return;
        }
        if (const char* Fault = NewAnswerFault(Choice, Dialog.Symbols)) {
            Context.ShowError(Caption, Fault);
            continue;
        }
        Create(Dialog.Symbols, false);
        return;
    }
}

void TEditingFeature::EditTransitionSymbols() {
    if (!Context.Editable()) return;
    const std::string Caption = "edit_state_event_caption";
    TTransition* Transition = Selected.Transition;
    if (!Transition) {
        Context.ShowError(Caption, "edit_state_event_error_no_symbols_available");
        return;
    }
    const TEditChoice Choice = EditChoice(*Context.Document.Machine, *Transition);
    if (const char* Fault = EditSituationFault(Choice)) {
        Context.ShowError(Caption, Fault);
        return;
    }
    const std::string Current = Transition->Symbols.ToText();
    // Each new try shows the transition's current symbols again.
    for (;;) {
        // AskSymbols writes into Answer, so each pass needs its own copy of Current.
        std::string Answer = Current;
        if (!AskSymbols(Caption, "edit_state_event_prompt", Choice.Available, Answer)) return;
        if (const char* Fault = EditAnswerFault(Choice, Answer)) {
            Context.ShowError(Caption, Fault);
            continue;
        }
        SetSymbolsStep(Transition, TSymbolSet::FromText(Answer));
        return;
    }
}

// The dialog-free counterpart of NewTransition: the same checks in the same order, but a fault
// ends the call instead of asking again. Indices that match no state are ignored without a
// message.
void TEditingFeature::AddTransition(int FromIndex, int ToIndex, const std::string& SymbolsTextOrEmptyForElse) {
    if (!Context.Editable()) return;
    TState* From = StateOf(*Context.Document.Machine, FromIndex);
    TState* To = StateOf(*Context.Document.Machine, ToIndex);
    if (!From || !To) return;
    const std::string Caption = "new_state_event_caption";
    const TNewChoice Choice = NewChoice(*Context.Document.Machine, *From);
    const char* Fault = NewSituationFault(Choice, *From, *To);
    const bool Else = SymbolsTextOrEmptyForElse.empty();
    // Empty text skips the answer check only while the state may still have an else transition. If
    // it may not, the empty text goes through NewAnswerFault and is reported as an empty input.
    if (!Fault && !(Else && Choice.ElseFree)) Fault = NewAnswerFault(Choice, SymbolsTextOrEmptyForElse);
    if (Fault) {
        Context.ShowError(Caption, Fault);
        return;
    }
    AddTransitionStep(From, To, TSymbolSet::FromText(SymbolsTextOrEmptyForElse), Else);
    StateHitCount = 0;
}

void TEditingFeature::SetTransitionSymbolsText(int StateIndex, int TransitionIndex, const std::string& Text) {
    if (!Context.Editable()) return;
    const TState* State = StateOf(*Context.Document.Machine, StateIndex);
    // State is tested before its transitions are read, and the negative test precedes the cast to
    // an unsigned type.
    if (!State || TransitionIndex < 0 || static_cast<std::size_t>(TransitionIndex) >= State->Transitions.size()) return;
    TTransition* Transition = State->Transitions[static_cast<std::size_t>(TransitionIndex)].get();
    // An else transition takes what the others leave; it has no symbols to set.
    if (Transition->Kind == ekElse) return;
    const TEditChoice Choice = EditChoice(*Context.Document.Machine, *Transition);
    const char* Fault = EditSituationFault(Choice);
    if (!Fault) Fault = EditAnswerFault(Choice, Text);
    if (Fault) {
        Context.ShowError("edit_state_event_caption", Fault);
        return;
    }
    SetSymbolsStep(Transition, TSymbolSet::FromText(Text));
}

// Value goes in as the text first shown and comes back as the answer. The prompt ends with the
// symbols that may be typed; a false result makes the caller stop without changes.
bool TEditingFeature::AskSymbols(const std::string& CaptionKey, const std::string& PromptKey,
                                 const TSymbolSet& Symbols, std::string& Value) {
    return Context.UserInterface.InputQuery(Context.Text(CaptionKey),
                                            Context.Text(PromptKey) + "\r\r" + Symbols.ToText(), Value);
}
