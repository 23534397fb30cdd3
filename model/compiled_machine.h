// A machine compiled into a compact transition table for long sentences.
//
// Bytes that lead to the same state from every state share one symbol class.
// States of kind accept-and-end and fail-and-end, and every missing
// transition, become two absorbing states, so the inner loop is one dependent
// table load per symbol with no checks. Table entries hold the next state's
// row offset (state number x class count) in the narrowest integer that fits.
//
// The table is built from the states reachable from the first state, so the
// verdicts equal those of TState::Accepts. It can be fed in chunks, which lets
// a caller stream a sentence that it never holds whole.
//
// Building it takes two passes over the states and holds only the final
// table, so its memory is the state count times the class count, never times
// 256. A machine whose table would not fit 32-bit row offsets is not
// compiled: such an object walks the machine's own lists, which must then
// outlive it (UsesTable says which).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

class TState;
class TMachine;

// Compiling costs about 256 steps per state; below that many symbols per
// state the plain walk is cheaper, and the table never outweighs the sentence.
inline constexpr std::size_t CompileSymbolsPerState = 256;

// What TState::Accepts does, fed in chunks: a walk over the machine's own
// lists, one transition lookup per symbol and nothing to build first.
class TMachineWalk {
public:
    explicit TMachineWalk(const TState* First = nullptr) : First(First), Current(First) {}
    TMachineWalk(const TState* First, const TState* Current) : First(First), Current(Current) {}

    void Reset() { Current = First; }
    void Feed(std::string_view Chunk);
    bool IsDecided() const;
    bool Verdict() const;
    // Where the walk stands; nullptr once a transition was missing.
    const TState* Position() const { return Current; }

private:
    const TState* First;
    const TState* Current;
};

class TCompiledMachine {
public:
    // The largest table built, in cells: row offsets are 32-bit.
    static constexpr std::uint64_t MaxTableCells = std::uint64_t{1} << 32;

    // From the machine's first state, under MachineLock. A machine without
    // states refuses every sentence.
    explicit TCompiledMachine(const TMachine& Machine);
    // The same, but placed at Current as if the symbols read so far had led
    // there (nullptr: a transition was missing). Lets a walk go on in the
    // table from where it stands; Reset goes back to the first state.
    TCompiledMachine(const TMachine& Machine, const TState* Current);
    // From the given state (nullptr refuses every sentence). The caller keeps
    // the machine from changing while this runs. MaxCells below the default
    // only serves to try the walk on small machines.
    explicit TCompiledMachine(const TState* First, std::uint64_t MaxCells = MaxTableCells);

    // Back to the first state, before any symbol.
    void Reset();
    // Reads the next symbols of the sentence.
    void Feed(std::string_view Chunk);
    // True when an end state was reached or a transition was missing: no
    // further symbol can change the verdict.
    bool IsDecided() const;
    // Whether the sentence is accepted if the symbols fed so far are all of it.
    bool Verdict() const;
    // Reset, Feed and Verdict in one.
    bool Run(std::string_view Sentence);

    // False when the table would have been too large and the machine is walked.
    bool UsesTable() const { return !Walking; }
    int StateCount() const { return static_cast<int>(Accepting.size()); }  // both absorbing states included
    int ClassCount() const { return static_cast<int>(Classes); }

private:
    enum TWidth { w8, w16, w32 };

    void Compile(const TState* First, const TState* Position, std::size_t ExpectedStates, std::uint64_t MaxCells);
    template <class T> void FeedTable(const std::vector<T>& Table, const unsigned char* Symbols, std::size_t Count);

    std::uint32_t Classes = 1;
    std::uint32_t Start = 0;       // row offset of the first state
    std::uint32_t Current = 0;     // row offset of the current state
    std::uint32_t SinkLimit = 0;   // offsets below this are the absorbing states
    std::uint32_t ClassOf[256] = {};
    std::vector<std::uint8_t> Accepting;  // by state number
    TWidth Width = w8;
    std::vector<std::uint8_t> Table8;
    std::vector<std::uint16_t> Table16;
    std::vector<std::uint32_t> Table32;

    // Without a table, the machine is walked.
    bool Walking = false;
    TMachineWalk Walk;
};
