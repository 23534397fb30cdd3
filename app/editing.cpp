// Editing commands called from the surface's mouse events, the keyboard and
// the two context menus. None redraws by itself: the window asks for that.
#include "app/appcontrol.h"
#include "app/message_renderer.h"
#include "model/machine.h"
#include "render/view_mapping.h"

void TApplicationControl::AddStateAt(int X, int Y) {
    if (!Editable()) return;
    const TViewMapping Mapping = View();
    Machine->AddState(Mapping.ModelX(X), Mapping.ModelY(Y), SnapToGrid);
    UpdateIncompleteMessage();
}

void TApplicationControl::SelectAt(int X, int Y) {
    if (!Editable()) return;
    const TViewMapping Mapping = View();
    // Two state hits in a row let the new-transition tool join them; a hit
    // pairs only with a state still selected, whatever cleared the selection.
    if (!Machine->HasSelectedState()) StateHitCount = 0;
    if (Machine->SelectAt(Mapping.ModelX(X), Mapping.ModelY(Y)))
        ++StateHitCount;
    else
        StateHitCount = 0;
}

void TApplicationControl::DragTo(int X, int Y) {
    if (!Editable()) return;
    const TViewMapping Mapping = View();
    Machine->MoveSelectedState(Mapping.ModelX(X), Mapping.ModelY(Y), SnapToGrid);
}

void TApplicationControl::DeleteSelected() {
    if (!Editable()) return;
    const bool StateSelected = Machine->HasSelectedState();
    if (!StateSelected && !Machine->HasSelectedEvent()) return;
    const TModalResult Answer =
        AskYesNo("delete_object_caption", StateSelected ? "delete_state_prompt" : "delete_event_prompt");
    if (Answer == TModalResult::No) return;
    Machine->DeleteSelected();
    StateHitCount = 0;
    UpdateIncompleteMessage();
}

void TApplicationControl::CopySymbolsToClipboard() {
    if (Anim.Running) return;
    UserInterface->ClearClipboard();
    if (!Machine) return;
    std::string Text;
    Machine->GetSelectedEventSymbols(Text);
    UserInterface->SetClipboardText(Text);
}

bool TApplicationControl::IsStateSelected() const {
    return Editable() && Machine->HasSelectedState();
}

bool TApplicationControl::IsFirstStateSelected() const {
    return Editable() && Machine->SelectedStateIsFirst();
}

bool TApplicationControl::IsTransitionSelected() const {
    return Editable() && Machine->HasSelectedEvent();
}

bool TApplicationControl::IsLoopSelected() const {
    return Editable() && Machine->SelectedEventIsLoop();
}

bool TApplicationControl::IsElseTransitionSelected() const {
    return Editable() && Machine->SelectedEventIsElse();
}

bool TApplicationControl::GetSelectedLabelVisible() const {
    return Editable() && Machine->GetSelectedEventShowLabel();
}

void TApplicationControl::MakeSelectedStateNormal() {
    if (Editable()) Machine->SetSelectedStateKind(skNormal);
}

void TApplicationControl::MakeSelectedStateAccept() {
    if (Editable()) Machine->SetSelectedStateKind(skAccept);
}

void TApplicationControl::MakeSelectedStateAcceptAndEnd() {
    if (Editable()) Machine->SetSelectedStateKind(skAcceptAndEnd);
}

void TApplicationControl::MakeSelectedStateFailAndEnd() {
    if (Editable()) Machine->SetSelectedStateKind(skFailAndEnd);
}

void TApplicationControl::MakeSelectedStateFirst() {
    if (Editable()) Machine->MakeSelectedStateFirst();
}

void TApplicationControl::SetFirstStateArrowAngle(int Angle) {
    if (Editable()) Machine->SetFirstStateArrowAngle(Angle);
}

void TApplicationControl::SetSelectedTransitionRotation(int Angle) {
    if (Editable()) Machine->SetSelectedEventAngle(Angle);
}

void TApplicationControl::SetSelectedTransitionRadius(int Radius) {
    if (Editable()) Machine->SetSelectedEventRadius(Radius);
}

void TApplicationControl::SetSelectedLabelVisible(bool Value) {
    if (Editable()) Machine->SetSelectedEventShowLabel(Value);
}

void TApplicationControl::GetTransitionAvailableSymbols(TSymbolSet& Symbols) const {
    Symbols.Clear();
    if (Editable()) Machine->GetSelectedEventAvailableSymbols(Symbols);
}

void TApplicationControl::GetTransitionSymbolsText(std::string& Text) const {
    Text.clear();
    if (Editable()) Machine->GetSelectedEventSymbols(Text);
}
