// Nondeterministic machines as flat arrays: running a sentence over sets of
// states, and the subset construction that turns them into deterministic
// ones, step by step.
//
// Any machine has a flat form (NfaOfMachine). A nondeterministic machine's
// moves are all its transitions; a deterministic machine's are those its
// evaluator takes (the first symbol transition of the list, else the else
// transition), so both forms accept the same sentences. An accept-and-end
// state is an accepting state that every symbol keeps, a fail-and-end state a
// refusing one that every symbol keeps; their own transitions are never taken.
//
// Sets of states are sorted runs of state numbers, each kept once in a
// TSubsetStore; the empty set is the set that refuses everything.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/dfa.h"

class TMachine;
class TPictureSource;

struct TNfa {
    std::int32_t StateCount = 0;
    std::int32_t Start = -1;             // -1 for a machine without states
    std::string Symbols;                 // one column per symbol, ascending codes
    std::vector<std::uint8_t> Accepting; // per state

    // Moves on a symbol: those of state s on column c are
    // MoveTarget[MoveStart[s * K + c] .. MoveStart[s * K + c + 1]) for K
    // columns, with the index of the machine's transition each follows in
    // MoveTransition (-1 for the loops of the end states).
    std::vector<std::uint32_t> MoveStart;
    std::vector<std::uint32_t> MoveTarget;
    std::vector<std::int32_t> MoveTransition;
    // Epsilon moves: state s's are EpsilonTarget[EpsilonStart[s] .. EpsilonStart[s + 1]).
    std::vector<std::uint32_t> EpsilonStart;
    std::vector<std::uint32_t> EpsilonTarget;
    std::vector<std::int32_t> EpsilonTransition;

    int SymbolCount() const { return static_cast<int>(Symbols.size()); }
    // The column of a byte, or -1 when it is not one of the symbols.
    int ColumnOf(unsigned char Symbol) const;
    std::span<const std::uint32_t> Moves(std::uint32_t State, int Column) const {
        const std::size_t Cell = static_cast<std::size_t>(State) * Symbols.size() + static_cast<std::size_t>(Column);
        return {MoveTarget.data() + MoveStart[Cell], MoveTarget.data() + MoveStart[Cell + 1]};
    }
    std::span<const std::uint32_t> Epsilons(std::uint32_t State) const {
        return {EpsilonTarget.data() + EpsilonStart[State], EpsilonTarget.data() + EpsilonStart[State + 1]};
    }
};

// The flat form of the machine over its alphabet (the caller holds
// MachineLock when others may edit it).
TNfa NfaOfMachine(const TMachine& Machine);

// Distinct sets of states, each a sorted run of one array, found again
// through a hash; numbered in the order added.
class TSubsetStore {
public:
    std::size_t Count() const { return Start.size() - 1; }
    std::size_t MemberCount() const { return Members.size(); }
    std::span<const std::uint32_t> Subset(std::size_t K) const {
        return {Members.data() + Start[K], Members.data() + Start[K + 1]};
    }
    // The number of Set (sorted, no repeats) and whether it was added now.
    std::pair<std::size_t, bool> FindOrAdd(std::span<const std::uint32_t> Set);
    void Clear();
    // Memory held, in bytes (roughly).
    std::size_t Bytes() const;

private:
    void Grow();
    std::vector<std::uint32_t> Members;
    std::vector<std::size_t> Start{0};
    std::vector<std::uint64_t> Hashes;
    std::vector<std::uint32_t> Slots;  // subset number + 1; 0 free
};

// Closures and steps of sets of states, reusing its own scratch memory.
class TSubsetStepper {
public:
    explicit TSubsetStepper(const TNfa& Nfa);
    // Adds every state epsilon moves reach from Set, sorts and drops repeats.
    void Close(std::vector<std::uint32_t>& Set);
    // The states Set's states move to on Column, sorted (Reached), and their
    // closure (Closed).
    void Step(std::span<const std::uint32_t> Set, int Column, std::vector<std::uint32_t>& Reached,
              std::vector<std::uint32_t>& Closed);
    const TNfa& Machine() const { return Nfa; }

private:
    const TNfa& Nfa;
    std::vector<std::uint32_t> Stamp;
    std::uint32_t Generation = 0;
    void NextGeneration();
};

// Runs sentences on sets of states. The sets met are kept as deterministic
// states with a row of next states filled as symbols need them, so a long
// sentence costs one table load per symbol once its sets were met (the
// cache is emptied and built again should it outgrow its bound).
class TNfaRunner {
public:
    explicit TNfaRunner(TNfa Nfa, std::size_t MaxCacheBytes = std::size_t{64} << 20);
    TNfaRunner(const TNfaRunner&) = delete;
    TNfaRunner& operator=(const TNfaRunner&) = delete;

    void Reset();
    void Feed(std::string_view Chunk);
    // The set is empty: nothing can be accepted any more.
    bool IsDecided() const { return Current == DeadRow; }
    bool Verdict() const { return Accepting[Current / Width] != 0; }
    bool Run(std::string_view Sentence);
    // The states the sentence read so far may be in, ascending.
    std::span<const std::uint32_t> CurrentStates() const { return Store.Subset(Current / Width); }
    const TNfa& Machine() const { return Nfa; }
    // Deterministic states built so far (since the cache was last emptied).
    std::size_t CachedStates() const { return Store.Count(); }

private:
    static constexpr std::uint32_t Unknown = 0xFFFFFFFFu;
    std::uint32_t Miss(std::uint32_t Row, std::uint32_t Column);
    std::uint32_t AddRow(std::span<const std::uint32_t> Set);
    void StartAfresh();

    TNfa Nfa;
    TSubsetStepper Stepper;
    std::size_t MaxCacheBytes;
    std::uint32_t Width = 1;  // the symbols' columns and one for every other byte
    std::uint16_t ColumnOfByte[256] = {};
    TSubsetStore Store;
    std::vector<std::uint32_t> Table;   // row offsets, Unknown where not computed yet
    std::vector<std::uint8_t> Accepting;
    std::uint32_t StartRow = 0, DeadRow = 0, Current = 0;
    std::vector<std::uint32_t> Reached, Closed;
};

// Coverage by paths: marks in Taken (one flag per machine transition) every
// transition that some path from the first state takes while it reads
// Sentence, epsilon transitions anywhere between the symbols, whether or
// not the path reads the sentence whole. The sentence's symbols must be
// among the columns.
void MarkPathTransitions(const TNfa& Nfa, std::string_view Sentence, std::vector<std::uint8_t>& Taken,
                         TSubsetStepper& Stepper);
// For each machine transition, the shortlex-least sentence that has a path
// taking it (the transition read last), or none when no path can.
std::vector<std::optional<std::string>> PathSentences(const TNfa& Nfa, std::size_t TransitionCount);

// One step of the subset construction: from subset From (numbered in the
// order first reached) on the symbol of Column, the states reached
// (Reached) and with their closure the subset To, new when first reached
// here.
struct TSubsetStep {
    std::int32_t From = 0;
    int Column = 0;
    unsigned char Symbol = 0;
    std::int32_t To = 0;
    bool New = false;
    std::span<const std::uint32_t> Reached;
};

// Told of the construction as it goes, so a long one is printed or shown
// without its steps being kept.
class TSubsetObserver {
public:
    virtual ~TSubsetObserver() = default;
    // The first subset (number 0), the closure of the first state.
    virtual void Start(const TSubsetStore& Subsets) { (void)Subsets; }
    virtual void Step(const TSubsetStep& Step, const TSubsetStore& Subsets) { (void)Step, (void)Subsets; }
};

struct TDeterminised {
    TDfa Dfa;              // complete over the machine's symbols; state k is subset k
    TSubsetStore Subsets;
};

// The subset construction: subsets in the order first reached (a queue from
// the closure of the first state, each subset taking the symbols in column
// order); the empty subset a state only when reached. False when more than
// MaxStates subsets would be needed (Out then holds those found so far).
// A machine without states gives one refusing state, the empty subset.
bool Determinise(const TNfa& Nfa, TDeterminised& Out, TSubsetObserver* Observer = nullptr,
                 std::size_t MaxStates = 1'000'000);

// "{q0,q2}": the subset's states by their names where they have one, else
// as q and their number; "{}" for the empty subset.
std::string SubsetName(std::span<const std::uint32_t> Subset, const std::vector<std::string>& StateNames);
// Each state's name as the subset names write it: its own, or q and its number.
std::vector<std::string> StateLabels(const TMachine& Machine);

// The deterministic machine of a determinisation, states named by their
// subsets, placed by PlaceOnGrid.
std::unique_ptr<TMachine> MachineOfDeterminised(const TDeterminised& Result, const std::vector<std::string>& StateNames,
                                                const TPictureSource* GraphicLibrary);

// The most subsets the commands that need a deterministic machine build
// from a nondeterministic one before they give up.
inline constexpr std::size_t MaxDeterminisedStates = 1'000'000;

// Thrown when a deterministic form would pass MaxDeterminisedStates.
class TTooManySubsets : public std::runtime_error {
public:
    TTooManySubsets()
        : std::runtime_error("its deterministic machine would have more than " +
                            std::to_string(MaxDeterminisedStates) + " states") {}
};

// The deterministic machine of any machine: a deterministic one copied as it
// is (through its file's bytes), a nondeterministic one determinised, its
// states named by their subsets. Throws TTooManySubsets.
std::unique_ptr<TMachine> DeterministicMachine(const TMachine& Machine);

// The records of a nondeterministic machine's subset machine (without
// names, placed on the grid), as the machine file holds it; deterministic
// records are returned as they are (null). Throws TTooManySubsets.
class TMachineRecords;
std::unique_ptr<TMachineRecords> DeterminisedRecords(const TMachineRecords& Records);

// The deterministic form the table of pairs is taught on, states in list
// order: a complete deterministic machine's own states (end kinds and else
// transitions as NfaOfMachine reads them), a nondeterministic machine's
// subset machine. Throws TTooManySubsets; a deterministic machine must be
// complete.
TDfa ListOrderDfa(const TMachine& Machine);

// A complete deterministic table of any machine's language over its
// alphabet: a deterministic machine's run table (missing transitions
// refuse), a nondeterministic one determinised. False when that would need
// more than MaxStates subsets.
bool LanguageDfa(const TMachine& Machine, TDfa& Out, std::size_t MaxStates = 1'000'000);
