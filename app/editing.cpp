// Editing commands called from the surface's mouse events, the keyboard,
// the two context menus and the panels. None redraws by itself: the window
// asks for that.
#include "app/editing_feature.h"

#include <algorithm>

#include "app/document.h"
#include "app/undo_commands.h"
#include "base/number.h"
#include "model/machine.h"
#include "render/view_mapping.h"

namespace {

// Null for an index out of range, so the calls by index can ignore a stale number. The negative
// test comes before the cast to an unsigned type.
TState* StateOf(const TMachine& Machine, int Index) {
    if (Index < 0 || static_cast<std::size_t>(Index) >= Machine.States.size()) return nullptr;
    return Machine.States[static_cast<std::size_t>(Index)].get();
}

// TransitionIndex counts within the state's own transitions, not in the machine's list of them
// all.
TTransition* TransitionOf(const TMachine& Machine, int StateIndex, int TransitionIndex) {
    const TState* State = StateOf(Machine, StateIndex);
    if (!State || TransitionIndex < 0 || static_cast<std::size_t>(TransitionIndex) >= State->Transitions.size()) return nullptr;
    return State->Transitions[static_cast<std::size_t>(TransitionIndex)].get();
}

}  // namespace

// The second hook says this->Seam because plain Seam would name the constructor's parameter, whose
// contents have been moved into the member.
TEditingFeature::TEditingFeature(TFeatureContext Context, TEditingSeam Seam)
    : Context(Context),
      Seam(std::move(Seam)),
      Steps(
          Context, [this] { ForgetSelection(); },
          [this](bool Incomplete) { this->Seam.ShowIncomplete(Incomplete); }) {}

// Snapping needs both the caller's wish and the grid setting. New and dragged states ask for it;
// picking does not, since a snapped point could miss what lies under the pointer.
void TEditingFeature::ModelPoint(int X, int Y, int& MX, int& MY, bool Snap) const {
    const TViewMapping Mapping = Seam.View();
    MX = Mapping.ModelX(X);
    MY = Mapping.ModelY(Y);
    if (Snap && Seam.SnapToGrid()) {
        MX = SnapCoordinate(MX);
        MY = SnapCoordinate(MY);
    }
}

void TEditingFeature::AddStateAt(int X, int Y) {
    // The editing methods rely on Editable() to mean that a machine is in place, and dereference
    // it without another test.
    if (!Context.Editable()) return;
    TMachine& Machine = *Context.Document.Machine;
    int MX = 0, MY = 0;
    ModelPoint(X, Y, MX, MY, true);
    // Tested after snapping, as the snapped point is where the state would stand. A collision adds
    // nothing and leaves no step.
    if (Machine.PositionCollides(MX, MY, nullptr)) return;
    Steps.Push(new TAddStateCommand(Machine, MX, MY));
}

void TEditingFeature::SelectAt(int X, int Y) {
    if (!Context.Editable()) return;
    int MX = 0, MY = 0;
    ModelPoint(X, Y, MX, MY, false);
    // Two state hits in a row let the new-transition tool join them; a hit
    // pairs only with a state still selected, whatever cleared the selection.
    if (!Selected.State) StateHitCount = 0;
    // A press starts a new drag: its moves are one step of their own.
    Steps.BreakMoveChain();
    // Picking one state and then another counts 1, then 2; a pick that fails returns to 0. The
    // states are not compared, so hitting the same one twice also counts 2.
    if (Selected.PickAt(*Context.Document.Machine, MX, MY, Seam.PickRadius()))
        ++StateHitCount;
    else
        StateHitCount = 0;
}

void TEditingFeature::DragTo(int X, int Y) {
    if (!Context.Editable()) return;
    TState* State = Selected.State;
    if (!State) return;
    TMachine& Machine = *Context.Document.Machine;
    int MX = 0, MY = 0;
    ModelPoint(X, Y, MX, MY, true);
    // With snapping, many mouse moves map to the point the state already has; those push nothing.
    if ((State->X == MX && State->Y == MY) || Machine.PositionCollides(MX, MY, State)) return;
    // The chain number changes at a press, in SelectAt, so the moves of one drag carry the same
    // number and can merge into one step.
    Steps.Push(new TMoveStateCommand(Machine, State, {State->X, State->Y}, {MX, MY}, Steps.MoveChain(), false));
}

void TEditingFeature::DeleteSelected() {
    if (!Context.Editable()) return;
    // No question: Undo brings the state or transition back.
    if (!Selected.State && !Selected.Transition) return;
    // Both pointers are copied before ForgetSelection clears them. A selected transition goes
    // before a selected state if both are set.
    TTransition* Transition = Selected.Transition;
    TState* State = Selected.State;
    ForgetSelection();
    TMachine& Machine = *Context.Document.Machine;
    Steps.Push(Transition ? new TDeleteCommand(Machine, Transition) : new TDeleteCommand(Machine, State));
}

void TEditingFeature::CopySymbolsToClipboard() {
    if (Context.Busy()) return;
    // While busy the clipboard is left alone. Without a machine it ends up cleared, and with no
    // transition selected it is given an empty text.
    Context.UserInterface.ClearClipboard();
    if (!Context.Document.Machine) return;
    Context.UserInterface.SetClipboardText(Selected.Transition ? Selected.Transition->Symbols.ToText() : std::string());
}

bool TEditingFeature::IsStateSelected() const {
    // The selection questions answer no while editing is refused, even if something is still
    // selected, so the menus can rely on them alone.
    return Context.Editable() && Selected.State;
}

bool TEditingFeature::IsFirstStateSelected() const {
    return Context.Editable() && Context.Document.Machine->IsFirstState(Selected.State);
}

bool TEditingFeature::IsTransitionSelected() const {
    return Context.Editable() && Selected.Transition;
}

bool TEditingFeature::IsLoopSelected() const {
    return Context.Editable() && Selected.Transition && Selected.Transition->IsLoop();
}

bool TEditingFeature::IsElseTransitionSelected() const {
    return Context.Editable() && Selected.Transition && Selected.Transition->Kind == ekElse;
}

bool TEditingFeature::GetSelectedLabelVisible() const {
    return Context.Editable() && Selected.Transition && Selected.Transition->ShowLabel;
}

void TEditingFeature::SetSelectedStateKind(TStateKind Kind) {
    // Setting the kind the state already has pushes no step, so Undo never meets one from here
    // that changes nothing.
    if (!Context.Editable() || !Selected.State || Selected.State->Kind == Kind) return;
    Steps.Push(
        new TStateKindCommand(*Context.Document.Machine, "undo_state_kind", Selected.State, &TState::Kind, Kind));
}

void TEditingFeature::MakeSelectedStateFirst() {
    if (!Context.Editable() || !Selected.State) return;
    TMachine& Machine = *Context.Document.Machine;
    const int Index = Machine.IndexOfState(Selected.State);
    // Index 0 is the first state already, and a negative index is passed over as well.
    if (Index > 0) Steps.Push(new TMakeFirstCommand(Machine, Index));
}

void TEditingFeature::SetFirstStateArrowAngle(int Angle) {
    if (!Context.Editable()) return;
    TMachine& Machine = *Context.Document.Machine;
    if (Machine.FirstStateArrowAngle == Angle) return;
    Steps.Push(new TFirstArrowCommand(Machine, "undo_first_arrow", &Machine, &TMachine::FirstStateArrowAngle,
                                      double(Angle)));
}

void TEditingFeature::SetSelectedTransitionRotation(int Angle) {
    if (!Context.Editable()) return;
    TTransition* Transition = Selected.Transition;
    // Only a loop keeps the angle it is given; a line's follows its ends.
    if (!Transition || !Transition->IsLoop() || Transition->Angle == Angle) return;
    Steps.Push(new TTransitionFieldCommand(*Context.Document.Machine, "undo_loop_angle", Transition,
                                           &TTransition::Angle, double(Angle)));
}

void TEditingFeature::SetSelectedTransitionRadius(int Radius) {
    if (!Context.Editable()) return;
    TTransition* Transition = Selected.Transition;
    // The radius is taken as given; the limits 30 to 150 are applied to typed text by ParseRadius.
    if (!Transition || !Transition->IsLoop() || Transition->Radius == Radius) return;
    Steps.Push(new TLoopRadiusCommand(*Context.Document.Machine, "undo_loop_radius", Transition, &TTransition::Radius,
                                      Radius));
}

void TEditingFeature::SetSelectedLabelVisible(bool Value) {
    if (!Context.Editable()) return;
    TTransition* Transition = Selected.Transition;
    if (!Transition || Transition->ShowLabel == Value) return;
    // The key follows the new value, so the Edit menu can tell showing a label from hiding it.
    Steps.Push(new TLabelCommand(*Context.Document.Machine, Value ? "undo_show_label" : "undo_hide_label", Transition,
                                 &TTransition::ShowLabel, Value));
}

void TEditingFeature::GetTransitionAvailableSymbols(TSymbolSet& Symbols) const {
    // Cleared first, so a refused call leaves an empty set and not what the caller had in it.
    Symbols.Clear();
    if (Context.Editable() && Selected.Transition && Selected.Transition->Source)
        Symbols = Context.Document.Machine->FreeSymbols(Selected.Transition->Source, Selected.Transition);
}

void TEditingFeature::GetTransitionSymbolsText(std::string& Text) const {
    Text.clear();
    if (Context.Editable() && Selected.Transition) Text = Selected.Transition->Symbols.ToText();
}

// ---------------------------------------------------------------- by index

void TEditingFeature::MoveStateTo(int StateIndex, int X, int Y) {
    if (!Context.Editable()) return;
    TMachine& Machine = *Context.Document.Machine;
    TState* State = StateOf(Machine, StateIndex);
    // X and Y are model coordinates already, so they are neither mapped nor snapped. A bad index,
    // an unchanged position or a collision pushes nothing.
    if (!State || (State->X == X && State->Y == Y) || Machine.PositionCollides(X, Y, State)) return;
    Steps.Push(new TMoveStateCommand(Machine, State, {State->X, State->Y}, {X, Y}, Steps.MoveChain(), true));
}

void TEditingFeature::SelectState(int Index) {
    if (!Context.Editable()) return;
    TState* State = StateOf(*Context.Document.Machine, Index);
    // A bad index keeps the selection and the hit count, unlike a click that misses, which resets
    // the count.
    if (!State) return;
    // As a click on it: a second state in a row lets a new transition join them.
    if (!Selected.State) StateHitCount = 0;
    // Unlike SelectAt, this does not break the move chain.
    Selected.SelectState(State);
    ++StateHitCount;
}

void TEditingFeature::SelectTransition(int StateIndex, int TransitionIndex) {
    if (!Context.Editable()) return;
    TTransition* Transition = TransitionOf(*Context.Document.Machine, StateIndex, TransitionIndex);
    if (!Transition) return;
    Selected.SelectTransition(Transition);
    // The next state hit starts a new pair, so a state picked before the transition is not joined
    // with one picked after it.
    StateHitCount = 0;
}

// ---------------------------------------------------------------- forgetting

void TEditingFeature::ForgetSelection() {
    StateHitCount = 0;
    // Without a machine the selection is left as it is; ForgetGoneMachine drops it then, through
    // Forget instead of Clear.
    if (!Context.Document.Machine) return;
    // Before a step, which may take the selected objects out of the machine.
    Selected.Clear();
}

void TEditingFeature::EndNewTransition() {
    // The count goes to zero along with the state, so the next new transition needs two fresh
    // hits.
    Selected.ClearState();
    StateHitCount = 0;
}

void TEditingFeature::ForgetGoneMachine() {
    Selected.Forget();
    StateHitCount = 0;
}

int ParseAngle(const std::string& Text) {
    // The remainder keeps the sign: 725 gives 5, 360 gives 0 and -30 stays -30, so the result lies
    // between -359 and 359.
    return ParseInteger(Text) % 360;
}

int ParseRadius(const std::string& Text) {
    // Out of range values move to the nearer limit: 10 becomes 30, 200 becomes 150, and 75 stays.
    return std::clamp(ParseInteger(Text), 30, 150);
}
