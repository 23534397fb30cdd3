#include "model/test_coverage.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <unordered_map>

#include "model/machine.h"

namespace {

// For each state, in list order, the machine-list index of each transition of
// its own list (-1 when the machine's list lacks it): Index[Offset[s] + p].
struct TOwnListIndices {
    std::vector<std::size_t> Offset;
    std::vector<std::int32_t> Index;
};

// A state's own list normally holds its transitions in the order of the
// machine's list (a loaded file builds both so), which one pass with a
// cursor per state confirms; only otherwise is every transition looked up by
// its address.
TOwnListIndices OwnListIndices(const TMachine& Machine) {
    const auto& States = Machine.States;
    TOwnListIndices Result;
    Result.Offset.assign(States.size() + 1, 0);
    for (std::size_t s = 0; s < States.size(); ++s) Result.Offset[s + 1] = Result.Offset[s] + States[s]->Transitions.size();
    Result.Index.assign(Result.Offset.back(), -1);

    std::unordered_map<const TState*, std::int32_t> StateIndex;
    StateIndex.reserve(States.size());
    for (std::size_t s = 0; s < States.size(); ++s) StateIndex.emplace(States[s].get(), static_cast<std::int32_t>(s));
    std::vector<std::size_t> Cursor(Result.Offset.begin(), Result.Offset.end() - 1);
    bool InOrder = true;
    for (std::size_t i = 0; i < Machine.Transitions.size() && InOrder; ++i) {
        const TTransition* E = Machine.Transitions[i];
        const auto It = StateIndex.find(E->Source);
        if (It == StateIndex.end()) continue;  // no run reaches a source outside the list
        const std::size_t s = static_cast<std::size_t>(It->second);
        std::size_t& At = Cursor[s];
        InOrder = At < Result.Offset[s + 1] && States[s]->Transitions[At - Result.Offset[s]].get() == E;
        if (InOrder) Result.Index[At++] = static_cast<std::int32_t>(i);
    }
    if (InOrder) return Result;

    std::unordered_map<const TTransition*, std::int32_t> TransitionIndex;
    TransitionIndex.reserve(Machine.Transitions.size());
    for (std::size_t i = 0; i < Machine.Transitions.size(); ++i)
        TransitionIndex.emplace(Machine.Transitions[i], static_cast<std::int32_t>(i));  // the first position counts
    for (std::size_t s = 0; s < States.size(); ++s)
        for (std::size_t p = 0; p < States[s]->Transitions.size(); ++p) {
            const auto It = TransitionIndex.find(States[s]->Transitions[p].get());
            Result.Index[Result.Offset[s] + p] = It == TransitionIndex.end() ? -1 : It->second;
        }
    return Result;
}

// One cell of the table as the suite runner reads it: where the step goes, as
// the row offset of the next state (so no multiplication sits in the chain of
// dependent loads), and the transition it takes, shifted by one so that "no
// transition" marks a spare slot instead of needing a branch.
struct TStep {
    std::uint32_t NextRow;
    std::uint32_t TakenSlot;
};

class TSuiteRunner {
public:
    explicit TSuiteRunner(const TCoverageTable& Coverage)
        : Table(Coverage.Table()), K(static_cast<std::uint32_t>(Table.SymbolCount())),
          SinkRow(static_cast<std::uint32_t>(Table.AcceptSink()) * K), Taken(Coverage.TransitionCount() + 1, 0),
          TargetOf(Coverage.TransitionCount(), -1) {
        std::fill(std::begin(ColumnOf), std::end(ColumnOf), -1);
        for (int j = static_cast<int>(K) - 1; j >= 0; --j) ColumnOf[Table.Symbol(j)] = j;
        const std::size_t Cells = static_cast<std::size_t>(Table.StateCount()) * K;
        // Row offsets are 32-bit; a table past that would already hold 16 GB.
        if (Cells > std::numeric_limits<std::uint32_t>::max()) throw std::length_error("machine too large to run tests on");
        Steps.resize(Cells);
        for (std::size_t Cell = 0; Cell < Cells; ++Cell) {
            const std::int32_t Next = Table.Targets()[Cell];
            const std::int32_t Transition = Coverage.Transition(static_cast<int>(Cell / K), static_cast<int>(Cell % K));
            Steps[Cell] = {static_cast<std::uint32_t>(Next) * K, static_cast<std::uint32_t>(Transition + 1)};
            if (Transition >= 0) TargetOf[Transition] = Next;
        }
    }

    bool IsValid(std::string_view Sentence) const {
        int Foreign = 0;
        for (unsigned char C : Sentence) Foreign |= ColumnOf[C];
        return Foreign >= 0;
    }

    // The verdict of a valid sentence; Mark: note the transitions it takes.
    template <bool Mark>
    bool Run(std::string_view Sentence) {
        if (K == 0) return Table.IsAccepting(Table.Start());
        std::uint32_t Row = static_cast<std::uint32_t>(Table.Start()) * K;
        const TStep* Cells = Steps.data();
        std::uint8_t* Marks = Taken.data();
        for (unsigned char C : Sentence) {
            // Both sinks keep the verdict they stand for: the run has ended.
            if (Row >= SinkRow) break;
            const TStep Step = Cells[Row + static_cast<std::uint32_t>(ColumnOf[C])];
            if constexpr (Mark) Marks[Step.TakenSlot] = 1;
            Row = Step.NextRow;
        }
        return Table.IsAccepting(static_cast<int>(Row / K));
    }

    // The coverage of the marked runs; AnyRun: some decided test was run.
    void Coverage(TSuiteRun& Result, bool AnyRun) const {
        const int N = Table.MachineStateCount();
        Result.TransitionTaken.assign(Taken.begin() + 1, Taken.end());
        Result.StateVisited.assign(N, 0);
        // Every run starts in the first state; any other state is entered by
        // a transition some run took.
        if (AnyRun && Table.Start() < N) Result.StateVisited[Table.Start()] = 1;
        for (std::size_t t = 0; t < TargetOf.size(); ++t)
            if (Result.TransitionTaken[t] && TargetOf[t] >= 0 && TargetOf[t] < N) Result.StateVisited[TargetOf[t]] = 1;
    }

private:
    const TRunTable& Table;
    const std::uint32_t K;
    const std::uint32_t SinkRow;  // rows from here on are the two sinks
    int ColumnOf[256];            // -1 for a byte outside the alphabet
    std::vector<TStep> Steps;
    std::vector<std::uint8_t> Taken;      // slot 0: "no transition"
    std::vector<std::int32_t> TargetOf;   // per transition: its target's table state
};

}  // namespace

TCoverageTable::TCoverageTable(const TMachine& Machine) : TCoverageTable(Machine, TMachineGuard(MachineLock())) {}

TCoverageTable::TCoverageTable(const TMachine& Machine, const TMachineGuard&)
    : Runs(Machine, false), Transitions(static_cast<int>(Machine.Transitions.size())) {
    const std::size_t N = Machine.States.size();
    const int K = Runs.SymbolCount();
    Taken.assign((N + 2) * K, -1);
    const TOwnListIndices Own = OwnListIndices(Machine);
    for (std::size_t s = 0; s < N; ++s) {
        const TState& State = *Machine.States[s];
        for (int j = 0; j < K; ++j) {
            const unsigned char Symbol = Runs.Symbol(j);
            if (!Machine.Alphabet.Contains(Symbol)) continue;  // never run, so nothing is taken
            // The evaluator's own choice, then where it stands in the list.
            const TTransition* Chosen = State.FindTransitionFor(Symbol);
            if (!Chosen) continue;
            std::size_t p = 0;
            while (State.Transitions[p].get() != Chosen) ++p;
            Taken[s * K + j] = Own.Index[Own.Offset[s] + p];
        }
    }
}

TSuiteRun RunTestSuite(const TMachine& Machine, const TTestSuite& Suite, bool UndecidedCover) {
    return RunTestSuite(TCoverageTable(Machine), Suite, UndecidedCover);
}

TSuiteRun RunTestSuite(const TCoverageTable& Table, const TTestSuite& Suite, bool UndecidedCover) {
    TSuiteRunner Runner(Table);
    TSuiteRun Result;
    Result.Verdicts.reserve(Suite.Tests.size());
    bool AnyRun = false;
    for (std::size_t I = 0; I < Suite.Tests.size(); ++I) {
        const std::string_view Sentence = Suite.Tests.Sentence(I);
        const TExpectedVerdict Expected = Suite.Tests.Expected(I);
        const bool Decided = Expected != TExpectedVerdict::Undecided;
        const bool Covers = Decided || UndecidedCover;
        TRunVerdict Got = TRunVerdict::Invalid;
        if (Runner.IsValid(Sentence)) {
            const bool Accepted = Covers ? Runner.Run<true>(Sentence) : Runner.Run<false>(Sentence);
            Got = Accepted ? TRunVerdict::Accepted : TRunVerdict::Refused;
            AnyRun = AnyRun || Covers;
        }
        Result.Verdicts.push_back(Got);
        if (!Decided) continue;
        if (IsPass(Expected, Got))
            ++Result.Passed;
        else
            ++Result.Failed;
    }
    Runner.Coverage(Result, AnyRun);
    return Result;
}

TTransitionSentences::TTransitionSentences(const TMachine& Machine)
    : TTransitionSentences(TCoverageTable(Machine)) {}

TTransitionSentences::TTransitionSentences(const TCoverageTable& Coverage)
    : Symbols(Coverage.Table().Symbols()), Parent(Coverage.Table().MachineStateCount(), -1),
      Column(Coverage.Table().MachineStateCount(), 0), ViaState(Coverage.TransitionCount(), -1),
      ViaColumn(Coverage.TransitionCount(), 0) {
    const TRunTable& Table = Coverage.Table();
    const int N = Table.MachineStateCount();
    const int K = Table.SymbolCount();
    if (N == 0) return;
    Start = Table.Start();
    // Breadth-first with the symbols in ascending order: states leave the
    // queue in shortlex order of the least sentences that reach them, so the
    // first step found for a transition extends the least such sentence by
    // the least symbol, which makes it the least sentence taking it.
    std::vector<std::int32_t> Queue;
    Queue.reserve(N);
    Queue.push_back(Start);
    Parent[Start] = Start;
    for (std::size_t Head = 0; Head < Queue.size(); ++Head) {
        const int S = Queue[Head];
        for (int j = 0; j < K; ++j) {
            const std::int32_t T = Coverage.Transition(S, j);
            if (T >= 0 && ViaState[T] < 0) {
                ViaState[T] = S;
                ViaColumn[T] = static_cast<std::uint8_t>(j);
            }
            const std::int32_t Next = Table.Next(S, j);
            if (Next < N && Parent[Next] < 0) {
                Parent[Next] = S;
                Column[Next] = static_cast<std::uint8_t>(j);
                Queue.push_back(Next);
            }
        }
    }
    Parent[Start] = -1;
}

std::string TTransitionSentences::SentenceTo(int State) const {
    std::string Sentence;
    if (!Reaches(State)) return Sentence;
    for (int S = State; S != Start; S = Parent[S]) Sentence.push_back(Symbols[Column[S]]);
    std::reverse(Sentence.begin(), Sentence.end());
    return Sentence;
}

std::string TTransitionSentences::SentenceFor(int Transition) const {
    if (!CanBeTaken(Transition)) return std::string();
    std::string Sentence = SentenceTo(ViaState[Transition]);
    Sentence.push_back(Symbols[ViaColumn[Transition]]);
    return Sentence;
}
