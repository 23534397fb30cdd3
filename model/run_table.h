// A machine's run meaning as a flat, complete transition table over a chosen
// list of symbols: what comparing, minimising, coverage and enumeration of
// sentences work on, instead of walking the machine's own lists.
//
// Rows (table states):
//   0 .. N-1   the machine's states, in list order (0 is the first state);
//   N          AcceptSink: an accept-and-end state was reached, so every
//              further symbol of the machine's alphabet keeps the sentence
//              accepted;
//   N + 1      RefuseSink: the sentence is refused whatever follows (a
//              fail-and-end state was reached, no transition fits, or a
//              symbol outside the machine's alphabet was read).
// A machine without states starts in RefuseSink.
//
// Columns: column j stands for the symbol code Symbols()[j], as given to the
// constructor (usually ascending; codes may lie outside the machine's
// alphabet, which lets two machines be compared over the union of theirs).
//
// Each step is what the evaluator does (TState::Accepts): an accept-and-end
// state goes to AcceptSink and a fail-and-end state to RefuseSink on every
// symbol; any other state takes the transition FindTransition chooses (a symbol
// transition first, else the else transition); none, or a symbol outside the
// machine's alphabet, goes to RefuseSink. AcceptSink also goes to RefuseSink
// on a symbol outside the alphabet, since such a sentence is never run.
// IsAccepting(s) is the verdict when the sentence ends in s (accept and
// accept-and-end states, and AcceptSink).
//
// So for any sentence over the listed symbols, running it from Start() with
// Next() and reading IsAccepting() at the end gives the evaluator's verdict,
// with "refused" for sentences holding a symbol outside the alphabet.
//
// Storage is state-major int32 arrays: Next(s, j) is Targets()[s * K + j] for
// K symbols, so a row is one contiguous run of memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TMachine;
class TMachineRecords;
class TSymbolSet;

class TRunTable {
public:
    // Symbols: one byte per column. With RecordTransitions, also which of the
    // machine's transitions each step takes (costs a second array the size
    // of the table).
    TRunTable(const TMachine& Machine, std::string_view Symbols, bool RecordTransitions = true);
    // Over the machine's own alphabet, in ascending code order.
    explicit TRunTable(const TMachine& Machine, bool RecordTransitions = true);
    // The same from a file's records (a transition's number is its record's).
    TRunTable(const TMachineRecords& Records, std::string_view Symbols, bool RecordTransitions = true);
    explicit TRunTable(const TMachineRecords& Records, bool RecordTransitions = true);

    int StateCount() const { return States; }          // the machine's states and both sinks
    int MachineStateCount() const { return States - 2; }
    int SymbolCount() const { return static_cast<int>(Codes.size()); }
    const std::string& Symbols() const { return Codes; }
    unsigned char Symbol(int Column) const { return static_cast<unsigned char>(Codes[Column]); }

    int AcceptSink() const { return States - 2; }
    int RefuseSink() const { return States - 1; }
    int Start() const { return StartState; }

    std::int32_t Next(int State, int Column) const {
        return NextState[static_cast<std::size_t>(State) * Codes.size() + Column];
    }
    bool IsAccepting(int State) const { return Accepting[State] != 0; }
    // Index in the machine's transition list (TMachine::Transitions) of the
    // transition the step takes; -1 when none is (sinks, end states, a symbol
    // outside the alphabet, no fitting transition). Always -1 without
    // RecordTransitions.
    std::int32_t Transition(int State, int Column) const {
        return Taken.empty() ? -1 : Taken[static_cast<std::size_t>(State) * Codes.size() + Column];
    }

    // The whole table, state-major.
    const std::vector<std::int32_t>& Targets() const { return NextState; }
    const std::vector<std::uint8_t>& AcceptingFlags() const { return Accepting; }

    // Runs a sentence from Start(); a byte not among the columns refuses.
    bool Accepts(std::string_view Sentence) const;

private:
    template <class TView>
    void Fill(const TView& View, const TSymbolSet& Alphabet, bool RecordTransitions);

    int States = 2;
    int StartState = 1;
    std::string Codes;
    std::vector<std::int32_t> NextState;
    std::vector<std::uint8_t> Accepting;
    std::vector<std::int32_t> Taken;
};
