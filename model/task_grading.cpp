#include "model/task_grading.h"
#include "model/nfa.h"

#include <algorithm>
#include <algorithm>
#include <cmath>
#include <new>
#include <unordered_map>
#include <vector>

#include "model/equivalence.h"
#include "model/machine_records.h"

namespace {

using TWord = std::vector<std::uint8_t>;  // columns

// The submission as the hint search edits it: its run table, each state's
// kind, and the row each state's own transitions give whatever its kind
// (an end state ignores them, but a kind edit brings them back).
struct TEditable {
    TEditable(const TMachineRecords& Records, const TRunTable& Table) : Table(Table) {
        N = Records.StateCount();
        K = Table.SymbolCount();
        const std::int32_t Refuse = Table.RefuseSink();
        Inside.resize(static_cast<std::size_t>(K));
        int ColumnOf[256];
        std::fill(std::begin(ColumnOf), std::end(ColumnOf), -1);
        for (int j = 0; j < K; ++j) {
            Inside[j] = Records.Alphabet.Contains(Table.Symbol(j));
            if (Inside[j] && ColumnOf[Table.Symbol(j)] < 0) ColumnOf[Table.Symbol(j)] = j;
        }
        Kinds.resize(static_cast<std::size_t>(N));
        Own.assign(static_cast<std::size_t>(N) * K, Refuse);
        std::vector<std::uint8_t> Claimed(static_cast<std::size_t>(K));
        for (std::int32_t i = 0; i < N; ++i) {
            Kinds[i] = Records.State(i).Kind;
            std::int32_t* Row = Own.data() + static_cast<std::size_t>(i) * K;
            if (Kinds[i] == skNormal || Kinds[i] == skAccept) {
                for (int j = 0; j < K; ++j) Row[j] = Table.Next(i, j);
                continue;
            }
            // As the run table fills a row: the last else transition, then
            // symbol transitions in list order, the first claim winning.
            for (std::int32_t k : Records.OwnTransitions(i)) {
                const TMachineRecords::TStep Step = Records.Step(k);
                if (Step.Kind == ekElse)
                    for (int j = 0; j < K; ++j)
                        if (Inside[j]) Row[j] = Step.Target;
            }
            std::fill(Claimed.begin(), Claimed.end(), 0);
            for (std::int32_t k : Records.OwnTransitions(i)) {
                const TMachineRecords::TStep Step = Records.Step(k);
                if (Step.Kind != ekNormal) continue;
                for (char C : Step.Symbols) {
                    const int j = ColumnOf[static_cast<unsigned char>(C)];
                    if (j < 0 || Claimed[j]) continue;
                    Claimed[j] = 1;
                    Row[j] = Step.Target;
                }
            }
        }
    }
    const TRunTable& Table;
    std::int32_t N = 0;
    int K = 0;
    std::vector<TStateKind> Kinds;
    std::vector<std::int32_t> Own;
    std::vector<std::uint8_t> Inside;  // columns whose symbol the submission reads
};

struct TEdit {
    std::int32_t State = -1;  // -1: the submission as it is
    int Kind = -1;            // the new kind, or -1
    int Column = -1;          // the redirected column, or -1
    std::int32_t Target = 0;
};

// The submission with one edit: only the edited state's row differs.
class TEdited {
public:
    TEdited(const TEditable& M, const TEdit& E) : M(M), E(E) {
        if (E.State < 0) return;
        const int K = M.K;
        const TStateKind Kind = E.Kind >= 0 ? static_cast<TStateKind>(E.Kind) : M.Kinds[E.State];
        Row.resize(static_cast<std::size_t>(K));
        for (int j = 0; j < K; ++j) {
            if (Kind == skAcceptAndEnd)
                Row[j] = M.Inside[j] ? M.Table.AcceptSink() : M.Table.RefuseSink();
            else if (Kind == skFailAndEnd)
                Row[j] = M.Table.RefuseSink();
            else
                Row[j] = j == E.Column ? E.Target : M.Own[static_cast<std::size_t>(E.State) * K + j];
        }
        Accept = Kind == skAccept || Kind == skAcceptAndEnd;
    }
    std::int32_t Next(std::int32_t P, int j) const { return P == E.State ? Row[j] : M.Table.Next(P, j); }
    bool IsAccepting(std::int32_t P) const { return P == E.State ? Accept : M.Table.IsAccepting(P); }
    bool Accepts(const TWord& W) const {
        std::int32_t P = M.Table.Start();
        for (std::uint8_t j : W) P = Next(P, j);
        return IsAccepting(P);
    }

private:
    const TEditable& M;
    TEdit E;
    std::vector<std::int32_t> Row;
    bool Accept = false;
};

bool Accepts(const TRunTable& Table, const TWord& W) {
    std::int32_t P = Table.Start();
    for (std::uint8_t j : W) P = Table.Next(P, j);
    return Table.IsAccepting(P);
}

// Breadth-first walks of the product of an edited submission and the
// reference. Pairs are marked with the walk's number, so nothing is
// cleared between walks.
class TProductWalk {
public:
    TProductWalk(const TEditable& M, const TRunTable& Reference)
        : Reference(Reference), Width(static_cast<std::size_t>(Reference.StateCount())),
          Mark(static_cast<std::size_t>(M.Table.StateCount()) * Width, 0) {}

    // The shortest words of up to Limit pairs whose verdicts differ, the
    // shortlex-least first; none when the two are equivalent.
    std::vector<TWord> Differences(const TEdited& M, std::int32_t Start, std::size_t Limit) {
        ++Walk;
        Queue.clear();
        std::vector<TWord> Found;
        auto Visit = [&](std::int32_t A, std::int32_t B, std::int32_t Parent, std::uint8_t Column) {
            std::uint32_t& Seen = Mark[static_cast<std::size_t>(A) * Width + static_cast<std::size_t>(B)];
            if (Seen == Walk) return;
            Seen = Walk;
            Queue.push_back({A, B, Parent, Column});
            if (M.IsAccepting(A) != Reference.IsAccepting(B)) Found.push_back(WordTo(Queue.size() - 1));
        };
        Visit(Start, Reference.Start(), -1, 0);
        const int K = Reference.SymbolCount();
        for (std::size_t Head = 0; Head < Queue.size() && Found.size() < Limit; ++Head) {
            const TPair P = Queue[Head];
            for (int j = 0; j < K && Found.size() < Limit; ++j)
                Visit(M.Next(P.A, j), Reference.Next(P.B, j), static_cast<std::int32_t>(Head), static_cast<std::uint8_t>(j));
        }
        return Found;
    }

private:
    struct TPair {
        std::int32_t A, B, Parent;
        std::uint8_t Column;
    };
    TWord WordTo(std::size_t i) const {
        TWord W;
        for (auto P = static_cast<std::int32_t>(i); Queue[P].Parent >= 0; P = Queue[P].Parent) W.push_back(Queue[P].Column);
        std::reverse(W.begin(), W.end());
        return W;
    }
    const TRunTable& Reference;
    std::size_t Width;
    std::vector<std::uint32_t> Mark;
    std::uint32_t Walk = 0;
    std::vector<TPair> Queue;
};

// How many of the witnesses' runs on the submission pass each state, and
// read each column in each state that follows its own transitions. An edit
// can only mend the submission if the run of every sentence it gets wrong
// passes the edited place: elsewhere the run, and so the verdict, stays.
struct TTouched {
    TTouched(const TEditable& M, const std::vector<TWord>& Witnesses)
        : States(static_cast<std::size_t>(M.N), 0), Steps(static_cast<std::size_t>(M.N) * M.K, 0),
          Needed(static_cast<int>(Witnesses.size())) {
        std::vector<int> StateSeen(static_cast<std::size_t>(M.N), -1), StepSeen(Steps.size(), -1);
        for (int w = 0; w < Needed; ++w) {
            std::int32_t P = M.Table.Start();
            auto Pass = [&](std::int32_t S) {
                if (S < M.N && StateSeen[S] != w) {
                    StateSeen[S] = w;
                    ++States[S];
                }
            };
            Pass(P);
            for (std::uint8_t j : Witnesses[w]) {
                if (P < M.N && (M.Kinds[P] == skNormal || M.Kinds[P] == skAccept)) {
                    const std::size_t Step = static_cast<std::size_t>(P) * M.K + j;
                    if (StepSeen[Step] != w) {
                        StepSeen[Step] = w;
                        ++Steps[Step];
                    }
                }
                P = M.Table.Next(P, j);
                Pass(P);
            }
        }
    }
    bool State(std::int32_t S) const { return States[S] == Needed; }
    bool Step(std::int32_t S, int j, int K) const { return Steps[static_cast<std::size_t>(S) * K + j] == Needed; }
    std::vector<int> States, Steps;
    int Needed;
};

}  // namespace

std::optional<TTaskHint> FindHint(const TMachineRecords& Submission, const TRunTable& SubmissionTable,
                                  const TRunTable& Reference) {
    const TEditable M(Submission, SubmissionTable);
    if (M.N == 0) return std::nullopt;
    // Every walk marks pairs in a flat table; a reference so large that the
    // table would not fit gets no hint rather than an unusable grade.
    constexpr std::size_t MaxPairs = std::size_t{1} << 24;
    if (static_cast<std::size_t>(M.Table.StateCount()) * static_cast<std::size_t>(Reference.StateCount()) > MaxPairs)
        return std::nullopt;
    TProductWalk Walk(M, Reference);
    const std::vector<TWord> Witnesses = Walk.Differences(TEdited(M, {}), M.Table.Start(), 8);
    if (Witnesses.empty()) return std::nullopt;
    const TTouched Touched(M, Witnesses);

    // Sentences a candidate must get right before a whole comparison is
    // spent on it: the witnesses, and the counterexamples of candidates
    // that failed.
    struct TProbe {
        TWord Word;
        bool Accepted;
    };
    std::vector<TProbe> Probes;
    for (const TWord& W : Witnesses) Probes.push_back({W, Accepts(Reference, W)});
    auto Mends = [&](const TEdit& E) {
        const TEdited Edited(M, E);
        for (const TProbe& P : Probes)
            if (Edited.Accepts(P.Word) != P.Accepted) return false;
        std::vector<TWord> Left = Walk.Differences(Edited, M.Table.Start(), 1);
        if (Left.empty()) return true;
        if (Probes.size() < 64) Probes.push_back({Left[0], Accepts(Reference, Left[0])});
        return false;
    };

    for (std::int32_t S = 0; S < M.N; ++S) {
        if (!Touched.State(S)) continue;
        for (int Kind = skNormal; Kind <= skFailAndEnd; ++Kind) {
            if (Kind == M.Kinds[S]) continue;
            if (Mends({S, Kind, -1, 0})) return TTaskHint{S, true, static_cast<TStateKind>(Kind), 0, 0};
        }
    }
    for (std::int32_t S = 0; S < M.N; ++S)
        for (int j = 0; j < M.K; ++j) {
            if (!M.Inside[j] || !Touched.Step(S, j, M.K)) continue;
            const std::int32_t Current = M.Own[static_cast<std::size_t>(S) * M.K + j];
            for (std::int32_t T = 0; T < M.N; ++T)
                if (T != Current && Mends({S, -1, j, T}))
                    return TTaskHint{S, false, skNormal, M.Table.Symbol(j), T};
        }
    return std::nullopt;
}

std::optional<double> WrongShare(const TRunTable& Submission, const TRunTable& Reference, const TSymbolSet& Counted,
                                 int Length, std::size_t MaxBytes) {
    std::vector<int> Columns;
    for (int j = 0; j < Submission.SymbolCount(); ++j)
        if (Counted.Contains(Submission.Symbol(j))) Columns.push_back(j);
    const std::size_t K = Columns.size();

    // The pairs reachable in fewer than Length steps over the counted
    // symbols, each with its successors.
    const std::size_t Width = static_cast<std::size_t>(Reference.StateCount());
    const std::size_t Product = static_cast<std::size_t>(Submission.StateCount()) * Width;
    constexpr std::size_t FlatLimit = std::size_t{1} << 22;
    std::vector<std::int32_t> Flat(Product <= FlatLimit ? Product : 0, -1);
    // What each distinct pair costs: its two states and successors in
    // vectors that may hold twice what they use, its two shares, and its
    // entry in the sparse index. The pairs met within Length steps can grow
    // as the product does, so they are counted against the bound.
    const std::size_t PairBytes =
        2 * (2 * sizeof(std::int32_t) + K * sizeof(std::int32_t)) + 2 * sizeof(double) + (Flat.empty() ? 48 : 0);
    const std::size_t FixedBytes = Flat.size() * sizeof(std::int32_t);
    if (FixedBytes >= MaxBytes) return std::nullopt;
    const std::size_t MaxPairs = (MaxBytes - FixedBytes) / PairBytes;
    std::unordered_map<std::uint64_t, std::int32_t> Sparse;
    std::vector<std::int32_t> PairA, PairB;
    auto IndexOf = [&](std::int32_t A, std::int32_t B) {
        const std::size_t Key = static_cast<std::size_t>(A) * Width + static_cast<std::size_t>(B);
        std::int32_t* Slot;
        if (!Flat.empty()) {
            Slot = &Flat[Key];
        } else {
            auto [It, New] = Sparse.try_emplace(Key, -1);
            Slot = &It->second;
        }
        if (*Slot < 0) {
            *Slot = static_cast<std::int32_t>(PairA.size());
            PairA.push_back(A);
            PairB.push_back(B);
        }
        return *Slot;
    };
    IndexOf(Submission.Start(), Reference.Start());
    std::vector<std::int32_t> Successors;
    std::size_t LevelEnd = 1;
    for (int Depth = 0, Done = 0; Depth < Length; ++Depth) {
        for (std::size_t i = static_cast<std::size_t>(Done); i < LevelEnd; ++i) {
            for (int j : Columns) Successors.push_back(IndexOf(Submission.Next(PairA[i], j), Reference.Next(PairB[i], j)));
            if (PairA.size() > MaxPairs) return std::nullopt;
        }
        Done = static_cast<int>(LevelEnd);
        LevelEnd = PairA.size();
    }

    // The share of each length's sentences that ends in each pair.
    std::vector<double> Share(PairA.size(), 0.0), NextShare(PairA.size(), 0.0);
    Share[0] = 1.0;
    double Sum = 0.0;
    for (int n = 0; n <= Length; ++n) {
        double Wrong = 0.0;
        for (std::size_t i = 0; i < PairA.size(); ++i)
            if (Share[i] != 0.0 && Submission.IsAccepting(PairA[i]) != Reference.IsAccepting(PairB[i])) Wrong += Share[i];
        Sum += Wrong;
        if (n == Length || K == 0) break;
        std::fill(NextShare.begin(), NextShare.end(), 0.0);
        for (std::size_t i = 0; i < PairA.size(); ++i) {
            if (Share[i] == 0.0) continue;
            const double Part = Share[i] / static_cast<double>(K);
            for (std::size_t c = 0; c < K; ++c) NextShare[Successors[i * K + c]] += Part;
        }
        Share.swap(NextShare);
    }
    // The shares are sums of fractions of 1/K, so rounding can carry a machine
    // that is wrong everywhere a hair past 1.
    return std::clamp(Sum / static_cast<double>(Length + 1), 0.0, 1.0);
}

int TaskScore(bool Equivalent, bool WithinLimit, bool HasHint, double Wrong) {
    if (Equivalent) return WithinLimit ? 100 : 90;
    return static_cast<int>(std::floor(100.0 * std::max(HasHint ? 0.8 : 0.0, 0.7 * (1.0 - Wrong)) + 0.5));
}

const char* StateKindName(TStateKind Kind) {
    switch (Kind) {
        case skNormal:
            return "normal";
        case skAccept:
            return "accept";
        case skAcceptAndEnd:
            return "acceptAndEnd";
        case skFailAndEnd:
            return "failAndEnd";
    }
    return "normal";
}

TTaskGrader::TTaskGrader(const TTask& Task, std::size_t WrongShareBytes)
    : Assignment(Task), Table(*Task.Reference, Task.Alphabet.ToText(), false), WrongShareBytes(WrongShareBytes) {}

TTaskGrade TTaskGrader::Grade(const TMachineRecords& Submission) const {
    TTaskGrade Grade;
    if (!Submission.IsComplete()) {
        Grade.Reason = "the machine is incomplete";
        return Grade;
    }
    if (!Submission.IsNondeterministic()) return GradeDeterministic(Submission, Submission.StateCount(), true);
    if (!Assignment.NondeterministicAllowed) {
        Grade.Reason = NondeterministicReason;
        return Grade;
    }
    // Graded on its language, through its subset machine; the hint's edits
    // are edits of a deterministic machine.
    try {
        return GradeDeterministic(*DeterminisedRecords(Submission), Submission.StateCount(), false);
    } catch (const std::bad_alloc&) {
        Grade.Reason = "not enough memory to grade it";
    } catch (const TTooManySubsets& Error) {
        Grade.Reason = Error.what();
    }
    return Grade;
}

TTaskGrade TTaskGrader::GradeDeterministic(const TMachineRecords& Submission, std::int32_t States, bool Hints) const {
    TTaskGrade Grade;
    try {
        const TRunTable Mine(Submission, Table.Symbols(), false);
        const TRunTable& Reference = Table;
        TLanguageComparison C = CompareLanguages(Mine, Reference);
        Grade.States = States;
        Grade.ExtraSymbols = Submission.Alphabet - Assignment.Alphabet;
        if (C.Equivalent) {
            Grade.Verdict = TTaskVerdict::Equivalent;
            Grade.Score = TaskScore(true, Assignment.MaxStates == 0 || States <= Assignment.MaxStates, false, 0.0);
            return Grade;
        }
        Grade.Verdict = TTaskVerdict::Different;
        Grade.Counterexample = std::move(C.Counterexample);
        Grade.AcceptedBySubmission = C.AcceptedByFirst;
        const std::optional<double> Wrong = WrongShare(Mine, Reference, Assignment.Alphabet, Assignment.Length, WrongShareBytes);
        Grade.Wrong = Wrong.value_or(1.0);
        Grade.WrongMeasured = Wrong.has_value();
        if (Hints && States <= MaxHintStates) Grade.Hint = FindHint(Submission, Mine, Reference);
        Grade.Score = TaskScore(false, true, Grade.Hint.has_value(), Grade.Wrong);
    } catch (const std::bad_alloc&) {
        Grade = {};
        Grade.Reason = "not enough memory to grade it";
    }
    return Grade;
}
