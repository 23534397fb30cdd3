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
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

class TState;
class TMachine;

class TCompiledMachine {
public:
    // From the machine's first state, under MachineLock. A machine without
    // states refuses every sentence.
    explicit TCompiledMachine(const TMachine& Machine);
    // From the given state (nullptr refuses every sentence). The caller keeps
    // the machine from changing while this runs.
    explicit TCompiledMachine(const TState* First);

    // Back to the first state, before any symbol.
    void Reset();
    // Reads the next symbols of the sentence.
    void Feed(std::string_view Chunk);
    // True when an end state was reached or a transition was missing: no
    // further symbol can change the verdict.
    bool IsDecided() const { return Current < SinkLimit; }
    // Whether the sentence is accepted if the symbols fed so far are all of it.
    bool Verdict() const { return Accepting[Current / Classes] != 0; }
    // Reset, Feed and Verdict in one.
    bool Run(std::string_view Sentence);

    int StateCount() const { return static_cast<int>(Accepting.size()); }  // both absorbing states included
    int ClassCount() const { return static_cast<int>(Classes); }

private:
    enum TWidth { w8, w16, w32 };

    void Compile(const TState* First, std::size_t ExpectedStates);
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
};
