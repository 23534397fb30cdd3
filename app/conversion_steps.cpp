/*
 * Holds the data work behind two undoable steps. The arrange step records the current layout when
 * it is constructed, so it must be made before the new layout is applied. The replacing step
 * trades contents with a second machine, and the same trade serves redo and undo.
 */
#include "app/conversion_steps.h"

#include <utility>

#include "model/machine.h"

namespace {

// The machine's positions, angles and loop radii as a layout, to go back to.
TLayout CurrentLayout(const TMachine& Machine)
{
    TLayout Layout;
    for (const auto& State : Machine.States) Layout.Positions.push_back({State->X, State->Y});
    for (const TTransition* Event : Machine.Transitions) {
        Layout.LoopAngles.push_back(Event->Angle);
        Layout.LoopRadii.push_back(Event->Radius);
    }
    Layout.FirstStateArrowAngle = Machine.FirstStateArrowAngle;
    return Layout;
}

}  // namespace

TArrangeCommand::TArrangeCommand(TMachine& Machine, TLayout Layout)
    : TEditCommand(Machine, "undo_arrange"), Old(CurrentLayout(Machine)), New(std::move(Layout))
{
}

TReplaceWithAlphabetCommand::TReplaceWithAlphabetCommand(TMachine& Machine, std::unique_ptr<TMachine> Replacement,
                                                         const char* TextKey)
    : TEditCommand(Machine, TextKey), Other(std::move(Replacement))
{
}

void TReplaceWithAlphabetCommand::Swap()
{
    // The lock spans all four swaps, so no other holder sees the states of one machine with the
    // transitions of the other. After a redo, Other keeps the replaced contents for the undo.
    TMachineGuard Guard(MachineLock());
    std::swap(Machine.States, Other->States);
    std::swap(Machine.Transitions, Other->Transitions);
    std::swap(Machine.Alphabet, Other->Alphabet);
    std::swap(Machine.FirstStateArrowAngle, Other->FirstStateArrowAngle);
}
