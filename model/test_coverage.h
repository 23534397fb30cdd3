// Running a test suite on a machine: the verdict of each test, whether it
// passed, and which of the machine's transitions and states the runs reach;
// and for each transition, the shortlex-least sentence whose run takes it.
//
// A run takes a transition when the evaluator chooses it for one of the
// sentence's symbols (from the first state, FindTransition on each symbol, the run
// stopping at an accept-and-end or fail-and-end state). A sentence holding a
// byte outside the machine's alphabet is invalid and not run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/machine.h"
#include "model/run_table.h"
#include "model/test_suite.h"

enum class TRunVerdict : std::uint8_t { Accepted, Refused, Invalid };

// The machine's run table over its alphabet, with the transition each step
// takes (an index in the machine's list, -1 for none, as TRunTable records
// them). The transitions are found from each state's own list, whose order
// normally follows the machine's list, so no lookup by address is needed
// for each of millions of transitions.
class TCoverageTable {
public:
    explicit TCoverageTable(const TMachine& Machine);  // under MachineLock

    const TRunTable& Table() const { return Runs; }
    int TransitionCount() const { return Transitions; }
    std::int32_t Transition(int State, int Column) const {
        return Taken[static_cast<std::size_t>(State) * Runs.SymbolCount() + Column];
    }

private:
    TCoverageTable(const TMachine& Machine, const TMachineGuard& Guard);

    TRunTable Runs;
    int Transitions = 0;
    std::vector<std::int32_t> Taken;  // state-major, as the table
};

struct TSuiteRun {
    // One per test, in the suite's order; undecided tests get a verdict too.
    std::vector<TRunVerdict> Verdicts;
    int Passed = 0;  // decided tests whose verdict is the expected one
    int Failed = 0;  // decided tests with another verdict (invalid always fails)
    // Coverage by the runs of the decided tests (and of the undecided ones
    // when asked for). Transitions in the
    // machine's list order, states in list order; 1 when reached.
    std::vector<std::uint8_t> TransitionTaken;
    std::vector<std::uint8_t> StateVisited;
};

// Whether a test with this expectation passes with this verdict; an
// undecided test neither passes nor fails.
inline bool IsPass(TExpectedVerdict Expected, TRunVerdict Got) {
    return (Expected == TExpectedVerdict::Accepted && Got == TRunVerdict::Accepted) ||
           (Expected == TExpectedVerdict::Refused && Got == TRunVerdict::Refused);
}

// Runs every test of the suite. Linear in the total length of the
// sentences, plus states x alphabet. UndecidedCover: the runs of undecided
// tests count for coverage too (the companion's check); in the window they
// are suggestions, which count only once decided.
TSuiteRun RunTestSuite(const TCoverageTable& Table, const TTestSuite& Suite, bool UndecidedCover = false);
TSuiteRun RunTestSuite(const TMachine& Machine, const TTestSuite& Suite,
                       bool UndecidedCover = false);  // under MachineLock

// For each transition, the shortlex-least sentence over the machine's
// alphabet whose run takes it, or none when no run can (it leaves an end
// state or an unreachable one, or other transitions claim all its symbols).
// A breadth-first pass over the states in shortlex order of the sentences
// that reach them: states x alphabet steps. A sentence is spelled out only
// when asked for.
class TTransitionSentences {
public:
    explicit TTransitionSentences(const TCoverageTable& Table);
    explicit TTransitionSentences(const TMachine& Machine);  // under MachineLock

    int TransitionCount() const { return static_cast<int>(ViaState.size()); }
    bool CanBeTaken(int Transition) const { return ViaState[Transition] >= 0; }
    // The sentence; empty when the transition can never be taken.
    std::string SentenceFor(int Transition) const;
    // The shortlex-least sentence whose run reaches State (a machine state),
    // and whether any does.
    bool Reaches(int State) const { return State == Start || Parent[State] >= 0; }
    std::string SentenceTo(int State) const;

private:
    std::string Symbols;                  // column -> code
    int Start = -1;                       // -1 when the machine has no states
    std::vector<std::int32_t> Parent;     // per machine state: the state it is first reached from
    std::vector<std::uint8_t> Column;     // ... and on which column
    std::vector<std::int32_t> ViaState;   // per transition: the state its sentence reaches it from
    std::vector<std::uint8_t> ViaColumn;  // ... and the column it takes it on
};
