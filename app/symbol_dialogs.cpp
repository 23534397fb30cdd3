// The two dialog flows that decide which symbols a transition carries. They
// keep the machine deterministic: no two transitions leaving a state share a
// symbol, and a state's else transition always keeps at least one symbol.
// A fault of the typed answer asks again; a fault of the situation ends.
#include "app/appcontrol.h"
#include "app/message_renderer.h"
#include "model/machine.h"

namespace {

// True when every typed byte is one of the offered symbols.
bool AllAvailable(const std::string& Answer, const TSymbolSet& Available) {
    for (unsigned char C : Answer)
        if (!Available.Contains(C)) return false;
    return true;
}

}  // namespace

void TApplicationControl::NewTransition(bool Retry) {
    if (!Editable() || StateHitCount < 2) return;
    const std::string Caption = "new_state_event_caption";
    const auto EndFlow = [this] {
        Machine->ClearSelection();
        StateHitCount = 0;
    };
    const auto Created = [this] {
        StateHitCount = 0;
        RequestRedraw();
        UpdateIncompleteMessage();
    };
    if (!Machine->CanAddEvent()) {
        ShowError(Caption, "new_state_event_exist_error");
        EndFlow();
        return;
    }
    TSymbolSet Available;
    Machine->GetNewEventAvailableSymbols(Available);
    const bool ElseFree = Machine->NewEventSourceHasFreeSymbols();
    // With an else transition present, its last remaining symbol stays with it.
    if (Available.IsEmpty() || (!ElseFree && CountSymbols(Available) == 1)) {
        ShowError(Caption, "new_state_event_no_symbols_available_error");
        EndFlow();
        return;
    }
    if (ElseFree && !Retry && AskYesNo(Caption, "new_state_event_create_else") == TModalResult::Yes) {
        Machine->AddEvent("", true);
        Created();
        return;
    }
    // A fault of the answer asks again with an empty box and no else question.
    for (;;) {
        std::string Answer;
        if (!AskSymbols(Caption, "new_state_event_prompt", Available, Answer)) {
            EndFlow();
            return;
        }
        if (Answer.empty()) {
            ShowError(Caption, "new_state_event_input_empty_error");
            continue;
        }
        if (!AllAvailable(Answer, Available)) {
            ShowError(Caption, "new_state_event_input_invalid_error");
            continue;
        }
        if (ElseFree || TSymbolSet::FromText(Answer) != Available) {
            Machine->AddEvent(Answer, false);
            Created();
            return;
        }
        ShowError(Caption, "new_state_event_input_invalid_else_error");
    }
}

void TApplicationControl::EditTransitionSymbols() {
    if (!Editable()) return;
    const std::string Caption = "edit_state_event_caption";
    TSymbolSet Available;
    GetTransitionAvailableSymbols(Available);
    std::string Current;
    GetTransitionSymbolsText(Current);
    const bool ElseExists = Machine->SelectedEventSourceHasElse();
    if (Available.IsEmpty() || (ElseExists && CountSymbols(Available) == 1)) {
        ShowError(Caption, "edit_state_event_error_no_symbols_available");
        return;
    }
    // Each new try shows the transition's current symbols again.
    for (;;) {
        std::string Answer = Current;
        if (!AskSymbols(Caption, "edit_state_event_prompt", Available, Answer)) return;
        if (Answer.empty()) {
            ShowError(Caption, "edit_state_event_error_empty");
            continue;
        }
        if (!AllAvailable(Answer, Available)) {
            ShowError(Caption, "edit_state_event_error_invalid_characters");
            continue;
        }
        const TSymbolSet Typed = TSymbolSet::FromText(Answer);
        if (ElseExists && Typed == Available) {
            ShowError(Caption, "edit_state_event_error_cant_use_all");
            continue;
        }
        Machine->SetSelectedEventSymbols(Typed);
        UpdateIncompleteMessage();
        return;
    }
}
