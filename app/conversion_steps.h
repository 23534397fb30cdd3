// The history's steps of the conversions: a layout (positions, angles and loop radii)
// and a machine replaced whole with its alphabet.
#pragma once

#include <memory>
#include <vector>

#include "app/undo_commands.h"
#include "layout/machine_layout.h"

class TArrangeCommand final : public TEditCommand {
public:
    TArrangeCommand(TMachine& Machine, TLayout Layout);
    void redo() override { ApplyLayout(Machine, New); }
    void undo() override { ApplyLayout(Machine, Old); }

private:
    TLayout Old, New;
};

// As the minimal machine replaces the open one, but the alphabet may change
// too (a combination is over both machines' symbols).
class TReplaceWithAlphabetCommand final : public TEditCommand {
public:
    TReplaceWithAlphabetCommand(TMachine& Machine, std::unique_ptr<TMachine> Replacement, const char* TextKey);
    void redo() override { Swap(); }
    void undo() override { Swap(); }
    bool ChangesCompleteness() const override { return true; }

private:
    void Swap();
    std::unique_ptr<TMachine> Other;
};
