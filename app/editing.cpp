// Editing commands called from the surface's mouse events, the keyboard and
// the two context menus. None redraws by itself: the window asks for that.
#include "app/appcontrol.h"
#include "app/undo_commands.h"
#include "model/machine.h"
#include "render/view_mapping.h"

void TApplicationControl::AddStateAt(int X, int Y) {
    if (!Editable()) return;
    const TViewMapping Mapping = Viewer->Mapping();
    int MX = Mapping.ModelX(X), MY = Mapping.ModelY(Y);
    if (Viewer->SnapToGrid()) {
        MX = SnapCoordinate(MX);
        MY = SnapCoordinate(MY);
    }
    if (Machine->PositionCollides(MX, MY, nullptr)) return;
    PushEdit(new TAddStateCommand(*Machine, MX, MY));
}

void TApplicationControl::SelectAt(int X, int Y) {
    if (!Editable()) return;
    const TViewMapping Mapping = Viewer->Mapping();
    // Two state hits in a row let the new-transition tool join them; a hit
    // pairs only with a state still selected, whatever cleared the selection.
    if (!Selection.State) StateHitCount = 0;
    // A press starts a new drag: its moves are one step of their own.
    ++MoveChain;
    if (Selection.PickAt(*Machine, Mapping.ModelX(X), Mapping.ModelY(Y), Viewer->Display().PickRadius))
        ++StateHitCount;
    else
        StateHitCount = 0;
}

void TApplicationControl::DragTo(int X, int Y) {
    if (!Editable()) return;
    TState* State = Selection.State;
    if (!State) return;
    const TViewMapping Mapping = Viewer->Mapping();
    int MX = Mapping.ModelX(X), MY = Mapping.ModelY(Y);
    if (Viewer->SnapToGrid()) {
        MX = SnapCoordinate(MX);
        MY = SnapCoordinate(MY);
    }
    if ((State->X == MX && State->Y == MY) || Machine->PositionCollides(MX, MY, State)) return;
    PushEdit(new TMoveStateCommand(*Machine, State, {State->X, State->Y}, {MX, MY}, MoveChain, false));
}

void TApplicationControl::DeleteSelected() {
    if (!Editable()) return;
    const bool StateSelected = Selection.State != nullptr;
    if (!StateSelected && !Selection.Transition) return;
    const TModalResult Answer =
        AskYesNo("delete_object_caption", StateSelected ? "delete_state_prompt" : "delete_event_prompt");
    if (Answer == TModalResult::No) return;
    TTransition* Transition = Selection.Transition;
    TState* State = Selection.State;
    ForgetSelection();
    PushEdit(Transition ? new TDeleteCommand(*Machine, Transition) : new TDeleteCommand(*Machine, State));
}

void TApplicationControl::CopySymbolsToClipboard() {
    if (Animating()) return;
    UserInterface->ClearClipboard();
    if (!Machine) return;
    UserInterface->SetClipboardText(Selection.Transition ? Selection.Transition->Symbols.ToText() : std::string());
}

bool TApplicationControl::IsStateSelected() const {
    return Editable() && Selection.State;
}

bool TApplicationControl::IsFirstStateSelected() const {
    return Editable() && Machine->IsFirstState(Selection.State);
}

bool TApplicationControl::IsTransitionSelected() const {
    return Editable() && Selection.Transition;
}

bool TApplicationControl::IsLoopSelected() const {
    return Editable() && Selection.Transition && Selection.Transition->IsLoop();
}

bool TApplicationControl::IsElseTransitionSelected() const {
    return Editable() && Selection.Transition && Selection.Transition->Kind == ekElse;
}

bool TApplicationControl::GetSelectedLabelVisible() const {
    return Editable() && Selection.Transition && Selection.Transition->ShowLabel;
}

// Each change is one step of the history; a change to the value already
// there is none.
void TApplicationControl::SetSelectedStateKind(TStateKind Kind) {
    if (!Editable() || !Selection.State || Selection.State->Kind == Kind) return;
    PushEdit(new TStateKindCommand(*Machine, "undo_state_kind", Selection.State, &TState::Kind, Kind));
}

void TApplicationControl::MakeSelectedStateFirst() {
    if (!Editable() || !Selection.State) return;
    const int Index = Machine->IndexOfState(Selection.State);
    if (Index > 0) PushEdit(new TMakeFirstCommand(*Machine, Index));
}

void TApplicationControl::SetFirstStateArrowAngle(int Angle) {
    if (!Editable() || Machine->FirstStateArrowAngle == Angle) return;
    PushEdit(new TFirstArrowCommand(*Machine, "undo_first_arrow", Machine.get(), &TMachine::FirstStateArrowAngle,
                                    double(Angle)));
}

void TApplicationControl::SetSelectedTransitionRotation(int Angle) {
    if (!Editable()) return;
    TTransition* Transition = Selection.Transition;
    // Only a loop keeps the angle it is given; a line's follows its ends.
    if (!Transition || !Transition->IsLoop() || Transition->Angle == Angle) return;
    PushEdit(new TTransitionFieldCommand(*Machine, "undo_loop_angle", Transition, &TTransition::Angle, double(Angle)));
}

void TApplicationControl::SetSelectedTransitionRadius(int Radius) {
    if (!Editable()) return;
    TTransition* Transition = Selection.Transition;
    if (!Transition || !Transition->IsLoop() || Transition->Radius == Radius) return;
    PushEdit(new TLoopRadiusCommand(*Machine, "undo_loop_radius", Transition, &TTransition::Radius, Radius));
}

void TApplicationControl::SetSelectedLabelVisible(bool Value) {
    if (!Editable()) return;
    TTransition* Transition = Selection.Transition;
    if (!Transition || Transition->ShowLabel == Value) return;
    PushEdit(new TLabelCommand(*Machine, Value ? "undo_show_label" : "undo_hide_label", Transition, &TTransition::ShowLabel,
                               Value));
}

void TApplicationControl::GetTransitionAvailableSymbols(TSymbolSet& Symbols) const {
    Symbols.Clear();
    if (Editable() && Selection.Transition && Selection.Transition->Source)
        Symbols = Machine->FreeSymbols(Selection.Transition->Source, Selection.Transition);
}

void TApplicationControl::GetTransitionSymbolsText(std::string& Text) const {
    Text.clear();
    if (Editable() && Selection.Transition) Text = Selection.Transition->Symbols.ToText();
}
