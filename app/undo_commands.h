// The steps of the editing history. Each keeps only what its edit changes
// and names states and transitions by address: an object taken out of the
// machine lives on in the step that took it out, so the addresses older
// steps hold stay valid for the history's whole life. A step is only ever
// undone on the machine its redo left, and redone on the one its undo left;
// that is what lets list positions be restored exactly.
#pragma once

#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

#include <QUndoCommand>

#include "model/machine.h"

// Each step's text is the translation key of what it does; the controller
// translates it when asked.
// Whether the state has a transition for every symbol of the alphabet.
bool IsStateComplete(const TState& State, const TSymbolSet& Alphabet);

class TEditCommand : public QUndoCommand {
public:
    TEditCommand(TMachine& Machine, const char* TextKey);
    // Whether the step can change which states lack a transition, so the
    // incomplete overlay has to be looked at again.
    virtual bool ChangesCompleteness() const { return false; }
    // How many of the states the step touches lack a transition for some
    // symbol, counting only those in the machine now. Taken before and after
    // an undo or redo, it keeps the machine's count without a look at every
    // state.
    virtual int IncompleteTouched() const { return 0; }

protected:
    TMachine& Machine;
};

class TAddStateCommand final : public TEditCommand {
public:
    TAddStateCommand(TMachine& Machine, int X, int Y);
    void redo() override;
    void undo() override;
    bool ChangesCompleteness() const override { return true; }
    int IncompleteTouched() const override;

private:
    std::unique_ptr<TState> Kept;  // the state while it is not in the machine
    TState* State;
};

// Moves of one state by one drag (or by keys in a row) merge into one step.
class TMoveStateCommand final : public TEditCommand {
public:
    TMoveStateCommand(TMachine& Machine, TState* State, TModelPoint From, TModelPoint To, int Chain, bool ByKeys);
    void redo() override;
    void undo() override;
    int id() const override { return 1; }
    bool mergeWith(const QUndoCommand* Other) override;

private:
    void Place(TModelPoint Where);
    TState* State;
    TModelPoint From, To;
    int Chain;
    bool ByKeys;
    // The lines that end at the state, found once: their bearing follows it.
    std::vector<TTransition*> Touching;
    bool TouchingFound = false;
};

// One field of a state, a transition or the machine set to a new value.
template <typename TOwner, typename TValue>
class TSetFieldCommand final : public TEditCommand {
public:
    TSetFieldCommand(TMachine& Machine, const char* TextKey, TOwner* Owner, TValue TOwner::*Field, TValue NewValue,
                     bool Structural = false)
        : TEditCommand(Machine, TextKey), Owner(Owner), Field(Field), Old(Owner->*Field), New(NewValue),
          Structural(Structural) {}
    void redo() override { Set(New); }
    void undo() override { Set(Old); }
    bool ChangesCompleteness() const override { return Structural; }
    int IncompleteTouched() const override {
        if constexpr (std::is_same_v<TOwner, TTransition>)
            return Structural && !IsStateComplete(*Owner->Source, Machine.Alphabet) ? 1 : 0;
        return 0;
    }

private:
    void Set(const TValue& Value) {
        TMachineGuard Guard(MachineLock());
        Owner->*Field = Value;
    }
    TOwner* Owner;
    TValue TOwner::*Field;
    TValue Old, New;
    bool Structural;
};

using TStateKindCommand = TSetFieldCommand<TState, TStateKind>;
using TFirstArrowCommand = TSetFieldCommand<TMachine, double>;
using TTransitionFieldCommand = TSetFieldCommand<TTransition, double>;
using TLoopRadiusCommand = TSetFieldCommand<TTransition, std::int32_t>;
using TLabelCommand = TSetFieldCommand<TTransition, bool>;
using TSymbolsCommand = TSetFieldCommand<TTransition, TSymbolSet>;

class TMakeFirstCommand final : public TEditCommand {
public:
    TMakeFirstCommand(TMachine& Machine, int Index);
    void redo() override;
    void undo() override { redo(); }  // the swap is its own inverse

private:
    int Index;
};

class TAddTransitionCommand final : public TEditCommand {
public:
    TAddTransitionCommand(TMachine& Machine, TState* Source, TState* Target, const TSymbolSet& Symbols, bool IsElse);
    void redo() override;
    void undo() override;
    bool ChangesCompleteness() const override { return true; }
    int IncompleteTouched() const override;

private:
    std::unique_ptr<TTransition> Kept;
    TTransition* Transition;
};

// Deleting a state or a transition takes elements out of lists, each by
// moving the list's last element into its hole. Every such removal is
// written down, so that undo can put each element back at its position in
// the reverse order, and redo can repeat them without searching.
class TDeleteCommand final : public TEditCommand {
public:
    TDeleteCommand(TMachine& Machine, TState* State);       // with every line into and out of it
    TDeleteCommand(TMachine& Machine, TTransition* Transition);  // one transition
    void redo() override;
    void undo() override;
    bool ChangesCompleteness() const override { return true; }
    int IncompleteTouched() const override;

private:
    // Owner null: the machine's list of every transition; else the owner's
    // own list of transitions leaving it.
    struct TRemoval {
        TState* Owner;
        std::uint32_t Index;
        TTransition* Transition;
    };
    void FirstRun();
    void RemoveFromMachineList(const std::vector<TTransition*>& Gone);
    void RemoveFromOwner(TTransition* Transition);
    void Replay();
    TState* State = nullptr;
    TTransition* Transition = nullptr;
    std::vector<TRemoval> Removals;
    std::vector<std::unique_ptr<TTransition>> KeptTransitions;  // owner-list removals, in order
    std::unique_ptr<TState> KeptState;
    std::vector<TState*> Owners;  // each state that lost a transition, once
    std::uint32_t StateIndex = 0;
    bool Done = false;  // the removals are written down
};

// The whole contents swapped for another machine's: the minimal machine.
class TReplaceMachineCommand final : public TEditCommand {
public:
    TReplaceMachineCommand(TMachine& Machine, std::unique_ptr<TMachine> Replacement, const char* TextKey);
    void redo() override { Swap(); }
    void undo() override { Swap(); }
    // Both machines are complete: only a complete machine is minimised.

private:
    void Swap();
    std::vector<std::unique_ptr<TState>> States;
    TTransitionArray Transitions;
    double FirstStateArrowAngle;
};
