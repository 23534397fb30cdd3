// Undo and redo of the open machine's edits. Every change of the machine is
// one step of the document's history, which New and Open start clean and
// Close drops; both directions are refused while an animation runs. Besides
// the steps it keeps the count of states lacking a transition, so the
// overlay that says so needs no look at every state after each step.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "app/feature.h"

class QUndoCommand;

class TEditHistory {
public:
    // BeforeStep: run before a step is taken or undone (it may take the
    // selected objects out of the machine). ShowIncomplete: whether the
    // machine lacks a transition somewhere.
    TEditHistory(TFeatureContext Context, std::function<void()> BeforeStep,
                 std::function<void(bool)> ShowIncomplete);

    bool CanUndo() const;
    bool CanRedo() const;
    void Undo();
    void Redo();
    // The texts name the step in the current language; empty when there is
    // nothing to undo or redo.
    std::string UndoText() const;
    std::string RedoText() const;

    // One edit, done as it is pushed (the history owns it from then on).
    void Push(QUndoCommand* Command);
    // A clean history for the machine now in place.
    void Reset();
    // Moves of one state in a row merge while this stays the same; Break
    // starts a new row.
    int MoveChain() const { return Chain; }
    void BreakMoveChain() { ++Chain; }

private:
    void Step(bool Back);
    void CountIncompleteStates();
    TFeatureContext Context;
    std::function<void()> BeforeStep;
    std::function<void(bool)> ShowIncomplete;
    int Chain = 0;
    // States lacking a transition, kept across undo and redo; -1 unknown.
    std::int64_t IncompleteStates = -1;
};
