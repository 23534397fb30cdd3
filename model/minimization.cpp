#include "model/minimization.h"
#include "model/nfa.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "base/large_buffer.h"
#include "model/machine_records.h"
#include "model/partition_refinement.h"
#include "model/run_table.h"

namespace {

// The table states a run can reach from the start, in table order.
std::vector<std::int32_t> ReachableStates(const TRunTable& Table)
{
    // Breadth first: a state's row is read long after the state is found,
    // so it is fetched when found.
    const int K = Table.SymbolCount();
    const std::int32_t* Targets = Table.Targets().data();
    std::vector<std::uint8_t> Seen = LargeVector<std::uint8_t>(Table.StateCount(), 0);
    std::vector<std::int32_t> Queue{Table.Start()};
    Seen[Table.Start()] = 1;
    for (std::size_t Head = 0; Head < Queue.size(); ++Head) {
        const std::int32_t* Row = Targets + static_cast<std::size_t>(Queue[Head]) * K;
        for (int j = 0; j < K; ++j)
            if (!Seen[Row[j]]) {
                Seen[Row[j]] = 1;
                Queue.push_back(Row[j]);
                __builtin_prefetch(Targets + static_cast<std::size_t>(Row[j]) * K);
            }
    }
    std::vector<std::int32_t> Reachable;
    for (std::int32_t S = 0; S < Table.StateCount(); ++S)
        if (Seen[S]) Reachable.push_back(S);
    return Reachable;
}

// An item of the refinement's sorted lists: a key and a state.
struct TItem {
    std::uint64_t Key;
    std::int32_t State;
};

// Sorts by key, ascending. Long lists by radix (11 bits a pass, only as many
// passes as MaxKey needs), short ones by comparison, so a list costs time in
// proportion to its length whatever the machine's size.
void SortByKey(std::vector<TItem>& Items, std::vector<TItem>& Scratch, std::uint64_t MaxKey)
{
    constexpr int Bits = 11;
    constexpr std::size_t Buckets = std::size_t{1} << Bits;
    if (Items.size() < 4 * Buckets) {
        std::sort(Items.begin(), Items.end(), [](const TItem& A, const TItem& B) { return A.Key < B.Key; });
        return;
    }
    Scratch.resize(Items.size());
    std::size_t Count[Buckets];
    for (int Shift = 0; Shift < 64 && (MaxKey >> Shift) != 0; Shift += Bits) {
        std::fill(Count, Count + Buckets, 0);
        for (const TItem& I : Items) ++Count[(I.Key >> Shift) & (Buckets - 1)];
        std::size_t Sum = 0;
        for (auto& C : Count) {
            std::size_t Here = C;
            C = Sum;
            Sum += Here;
        }
        for (const TItem& I : Items) Scratch[Count[(I.Key >> Shift) & (Buckets - 1)]++] = I;
        Items.swap(Scratch);
    }
}

}  // namespace

// Hopcroft's refinement on states 0 .. N-1 with transitions Delta (N x K,
// state-major) and the initial split by Accepting.
//
// It runs in rounds: all blocks waiting at the start of a round are the
// round's splitters, taken as they stand then. For each symbol, every block
// is split at once by which splitter (if any) its states lead into. The
// largest part keeps the block; all other parts wait for the next round,
// whether or not the block itself was waiting: if it was, all its parts
// wait; if not, the block already split the others (or is what is left of
// the whole), so all parts but one suffice. A state is in a splitter only
// when its block has at most half the size it had the time before, so each
// state is looked at O(log n) times per symbol: O(k n log n) in all.
//
// Rounds keep memory access in order on large machines: the splitters'
// states are sorted, so their predecessors come from a forward sweep of the
// predecessor array, and the predecessors are sorted by block, so each block
// is split in one go with the records it needs fetched a few steps early.
std::vector<std::int32_t> RefineBlocks(std::int32_t N, int K, const std::vector<std::int32_t>& Delta,
                                       const std::vector<std::uint8_t>& Accepting)
{
    // Predecessors, state-major: the states p with Delta(p, a) = t lie in
    // Preds[PredStart[t * K + a] .. PredStart[t * K + a + 1]), so all that a
    // splitter state needs, for every symbol, is one stretch of memory.
    const std::size_t Cells = static_cast<std::size_t>(N) * K;
    std::vector<std::int32_t> PredStart = LargeVector<std::int32_t>(Cells + 1, 0);
    std::vector<std::int32_t> Preds = LargeVector<std::int32_t>(Cells);
    for (std::size_t c = 0; c < Cells; ++c) ++PredStart[static_cast<std::size_t>(Delta[c]) * K + c % K + 1];
    for (std::size_t i = 1; i < PredStart.size(); ++i) PredStart[i] += PredStart[i - 1];
    {
        std::vector<std::int32_t> Fill;
        ReserveLarge(Fill, Cells);
        Fill.assign(PredStart.begin(), PredStart.end() - 1);
        for (std::size_t c = 0; c < Cells; ++c)
            Preds[Fill[static_cast<std::size_t>(Delta[c]) * K + c % K]++] = static_cast<std::int32_t>(c / K);
    }

    struct TStateRecord {
        std::int32_t Block;
        std::int32_t Loc;  // position in Elems
    };
    struct TBlock {
        std::int32_t First, End;  // range in Elems
    };
    std::vector<std::int32_t> Elems = LargeVector<std::int32_t>(N);
    std::vector<TStateRecord> States = LargeVector<TStateRecord>(N);
    std::vector<TBlock> Blocks;
    std::int32_t AcceptingCount = 0;
    for (std::int32_t s = 0; s < N; ++s) AcceptingCount += Accepting[s];
    {
        // Refusing states first, then accepting ones.
        std::int32_t Next[2] = {0, N - AcceptingCount};
        for (std::int32_t s = 0; s < N; ++s) {
            std::int32_t Pos = Next[Accepting[s]]++;
            Elems[Pos] = s;
            States[s].Loc = Pos;
        }
    }
    std::vector<std::int32_t> Work;
    auto AddBlock = [&](std::int32_t From, std::int32_t To) {
        std::int32_t B = static_cast<std::int32_t>(Blocks.size());
        Blocks.push_back({From, To});
        for (std::int32_t i = From; i < To; ++i) States[Elems[i]].Block = B;
        return B;
    };
    // The smaller group is the block that waits.
    if (AcceptingCount == 0 || AcceptingCount == N) {
        AddBlock(0, N);
    } else if (AcceptingCount * 2 <= N) {
        AddBlock(0, N - AcceptingCount);
        Work.push_back(AddBlock(N - AcceptingCount, N));
    } else {
        AddBlock(N - AcceptingCount, N);
        Work.push_back(AddBlock(0, N - AcceptingCount));
    }

    constexpr std::size_t Ahead = 16;
    std::vector<std::int32_t> Round;
    std::vector<TItem> Splitters, Items, Scratch;
    struct TPart {
        std::int32_t First, End;
    };
    std::vector<TPart> Parts;
    // Each list holds a state at most once.
    for (auto* List : {&Splitters, &Items, &Scratch}) ReserveLarge(*List, static_cast<std::size_t>(N));
    while (!Work.empty()) {
        Round.swap(Work);
        Work.clear();
        const std::uint64_t Labels = Round.size();
        // The splitters' states with the number of their splitter, by state.
        Splitters.clear();
        for (std::size_t r = 0; r < Round.size(); ++r)
            for (std::int32_t i = Blocks[Round[r]].First; i < Blocks[Round[r]].End; ++i)
                Splitters.push_back({static_cast<std::uint64_t>(Elems[i]), static_cast<std::int32_t>(r)});
        SortByKey(Splitters, Scratch, static_cast<std::uint64_t>(N));

        for (int a = 0; a < K; ++a) {
            // Each state leads on a into at most one splitter, so it occurs
            // at most once; the key is first the splitter's number.
            Items.clear();
            for (const TItem& T : Splitters) {
                const std::int32_t* Range = PredStart.data() + T.Key * K + a;
                for (std::int32_t i = Range[0]; i < Range[1]; ++i) Items.push_back({static_cast<std::uint64_t>(T.State), Preds[i]});
            }
            const std::size_t Count = Items.size();
            for (std::size_t i = 0; i < Count; ++i) {
                if (i + Ahead < Count) __builtin_prefetch(&States[Items[i + Ahead].State]);
                Items[i].Key += static_cast<std::uint64_t>(States[Items[i].State].Block) * Labels;
            }
            SortByKey(Items, Scratch, static_cast<std::uint64_t>(Blocks.size()) * Labels);

            // One block at a time: its states that lead into splitters move
            // to the front, grouped by splitter; the rest stay behind them.
            for (std::size_t Run = 0; Run < Count;) {
                const std::int32_t B = static_cast<std::int32_t>(Items[Run].Key / Labels);
                std::size_t RunEnd = Run;
                while (RunEnd < Count && Items[RunEnd].Key / Labels == static_cast<std::uint64_t>(B)) ++RunEnd;
                const TBlock Old = Blocks[B];
                const bool Whole = Items[Run].Key == Items[RunEnd - 1].Key &&
                                   static_cast<std::int32_t>(RunEnd - Run) == Old.End - Old.First;
                if (Whole) {  // every state of the block leads into the same splitter
                    Run = RunEnd;
                    continue;
                }
                Parts.clear();
                std::int32_t Front = Old.First;
                for (std::size_t i = Run; i < RunEnd; ++i) {
                    if (i + Ahead < RunEnd) __builtin_prefetch(&States[Items[i + Ahead].State]);
                    if (Front + static_cast<std::int32_t>(Ahead) < Old.End) __builtin_prefetch(&States[Elems[Front + Ahead]]);
                    if (i == Run || Items[i].Key != Items[i - 1].Key) Parts.push_back({Front, Front});
                    std::int32_t p = Items[i].State;
                    std::int32_t Pos = States[p].Loc;
                    std::int32_t Other = Elems[Front];
                    Elems[Front] = p;
                    States[p].Loc = Front;
                    Elems[Pos] = Other;
                    States[Other].Loc = Pos;
                    Parts.back().End = ++Front;
                }
                if (Front < Old.End) Parts.push_back({Front, Old.End});
                std::size_t Largest = 0;
                for (std::size_t k = 1; k < Parts.size(); ++k)
                    if (Parts[k].End - Parts[k].First > Parts[Largest].End - Parts[Largest].First) Largest = k;
                for (std::size_t k = 0; k < Parts.size(); ++k)
                    if (k != Largest) Work.push_back(AddBlock(Parts[k].First, Parts[k].End));
                Blocks[B] = {Parts[Largest].First, Parts[Largest].End};
                Run = RunEnd;
            }
        }
    }
    std::vector<std::int32_t> BlockOf(N);
    for (std::int32_t s = 0; s < N; ++s) BlockOf[s] = States[s].Block;
    return BlockOf;
}

std::vector<std::int32_t> EquivalentStateClasses(const TRunTable& Table)
{
    const int K = Table.SymbolCount();
    std::vector<std::int32_t> Reachable = ReachableStates(Table);
    const std::int32_t N = static_cast<std::int32_t>(Reachable.size());
    std::vector<std::int32_t> Local = LargeVector<std::int32_t>(Table.StateCount(), -1);
    for (std::int32_t i = 0; i < N; ++i) Local[Reachable[i]] = i;
    std::vector<std::int32_t> Delta;
    std::vector<std::uint8_t> Accepting(N);
    for (std::int32_t i = 0; i < N; ++i) Accepting[i] = Table.IsAccepting(Reachable[i]);
    if (N == Table.StateCount()) {
        Delta = Table.Targets();  // every state reached: the numbers stay
    } else {
        Delta = LargeVector<std::int32_t>(static_cast<std::size_t>(N) * K);
        constexpr std::int32_t Ahead = 8;
        auto RowOf = [&](std::int32_t i) { return Table.Targets().data() + static_cast<std::size_t>(Reachable[i]) * K; };
        for (std::int32_t i = 0; i < N; ++i) {
            if (i + Ahead < N)
                for (int a = 0; a < K; ++a) __builtin_prefetch(&Local[RowOf(i + Ahead)[a]]);
            const std::int32_t* Row = RowOf(i);
            for (int a = 0; a < K; ++a) Delta[static_cast<std::size_t>(i) * K + a] = Local[Row[a]];
        }
    }

    std::vector<std::int32_t> BlockOf = RefineBlocks(N, K, Delta, Accepting);
    std::vector<std::int32_t> ClassOfBlock(N, -1);
    std::vector<std::int32_t> Classes = LargeVector<std::int32_t>(Table.StateCount(), -1);
    std::int32_t Count = 0;
    for (std::int32_t i = 0; i < N; ++i) {
        std::int32_t& C = ClassOfBlock[BlockOf[i]];
        if (C < 0) C = Count++;
        Classes[Reachable[i]] = C;
    }
    return Classes;
}

namespace {

// What the minimal machine keeps of a transition of the original: the one
// the first member of a class took for a group's first symbol.
struct TKeptLook {
    bool ShowLabel = true;
    bool Loop = false;
    double Angle = 0.0;
    std::int32_t Radius = NewLoopRadius;
};

// Builds the minimal machine from the original (read through Source: its
// states' places and kinds, whether a state uses an else transition, and
// the look of the transition a state takes on a symbol) into Sink: all
// states first, in class order, then each class's transitions. Returns the
// number of states.
template <class TSource, class TSink>
std::int32_t BuildMinimal(const TRunTable& Table, const TSource& Source, TSink& Sink)
{
    const int K = Table.SymbolCount();
    const std::int32_t N = Table.MachineStateCount();
    std::vector<std::int32_t> Classes = EquivalentStateClasses(Table);
    std::int32_t ClassCount = 0;
    for (std::int32_t C : Classes) ClassCount = std::max(ClassCount, C + 1);

    // The first member of each class, and whether any member used an else.
    std::vector<std::int32_t> Rep(ClassCount, -1);
    std::vector<std::uint8_t> UsedElse(ClassCount, 0);
    for (std::int32_t s = 0; s < Table.StateCount(); ++s) {
        std::int32_t C = Classes[s];
        if (C < 0) continue;
        if (Rep[C] < 0) Rep[C] = s;
        if (s < N && Source.UsesElse(s)) UsedElse[C] = 1;
    }

    // A class of a sink alone (only an incomplete machine has one) stands
    // right of the drawing.
    int RightX = std::numeric_limits<int>::min(), TopY = 0;
    for (std::int32_t s = 0; s < N; ++s) {
        const TStateFields S = Source.State(s);
        if (S.X > RightX) TopY = S.Y;
        RightX = std::max(RightX, S.X);
    }
    for (std::int32_t C = 0; C < ClassCount; ++C) {
        std::int32_t R = Rep[C];
        if (R < N) {
            const TStateFields S = Source.State(R);
            Sink.State(S.X, S.Y, S.Kind);
        } else {
            int X = RightX > std::numeric_limits<int>::max() - 200 ? RightX : RightX + 200;
            Sink.State(X, TopY, R == Table.AcceptSink() ? skAcceptAndEnd : skFailAndEnd);
            UsedElse[C] = 1;
        }
    }

    // One transition per target class, in the order of their first symbols.
    std::vector<std::int32_t> SlotOf(ClassCount, -1);
    struct TGroup {
        std::int32_t Target;
        std::int32_t FirstColumn;
        TSymbolSet Symbols;
        int Count;
    };
    std::vector<TGroup> Groups;
    // What a class's transitions need lies anywhere in memory on a large
    // machine: the classes its row leads to, then their slots. Both are
    // fetched early for the classes a few steps ahead.
    auto TargetClass = [&](std::int32_t C, int j) { return Classes[Table.Next(Rep[C], j)]; };
    constexpr std::int32_t ClassesAhead = 32, SlotsAhead = 16;
    for (std::int32_t C = 0; C < ClassCount; ++C) {
        for (int j = 0; j < K; ++j) {
            if (C + ClassesAhead < ClassCount) __builtin_prefetch(&Classes[Table.Next(Rep[C + ClassesAhead], j)]);
            if (C + SlotsAhead < ClassCount) {
                std::int32_t T = TargetClass(C + SlotsAhead, j);
                __builtin_prefetch(&SlotOf[T]);
                Sink.Prefetch(T);
            }
        }
        std::int32_t R = Rep[C];
        Groups.clear();
        for (int j = 0; j < K; ++j) {
            std::int32_t T = Classes[Table.Next(R, j)];
            if (SlotOf[T] < 0) {
                SlotOf[T] = static_cast<std::int32_t>(Groups.size());
                Groups.push_back({T, j, {}, 0});
            }
            TGroup& G = Groups[SlotOf[T]];
            G.Symbols.Include(Table.Symbol(j));
            ++G.Count;
        }
        std::size_t ElseGroup = Groups.size();
        if (UsedElse[C]) {
            ElseGroup = 0;
            for (std::size_t g = 1; g < Groups.size(); ++g)
                if (Groups[g].Count > Groups[ElseGroup].Count) ElseGroup = g;
        }
        for (std::size_t g = 0; g < Groups.size(); ++g) {
            const TGroup& G = Groups[g];
            SlotOf[G.Target] = -1;
            // What the first member showed for this step stays as it was.
            std::optional<TKeptLook> Kept;
            if (R < N) Kept = Source.Look(Table, R, G.FirstColumn);
            Sink.Transition(C, G.Target, g == ElseGroup ? TSymbolSet() : G.Symbols, g == ElseGroup ? ekElse : ekNormal,
                       Kept ? &*Kept : nullptr);
        }
    }
    return ClassCount;
}

// The original as objects.
class TObjectSource {
public:
    explicit TObjectSource(const TMachine& Machine) : Machine(Machine) {}
    TStateFields State(std::int32_t s) const {
        const TState& S = *Machine.States[s];
        return {S.X, S.Y, S.Kind};
    }
    bool UsesElse(std::int32_t s) const {
        for (const auto& E : Machine.States[s]->Transitions)
            if (E->Kind == ekElse) return true;
        return false;
    }
    std::optional<TKeptLook> Look(const TRunTable& Table, std::int32_t s, int Column) const {
        const TTransition* E = Machine.States[s]->FindTransitionFor(Table.Symbol(Column));
        if (!E) return std::nullopt;
        return TKeptLook{E->ShowLabel, E->IsLoop(), E->Angle, E->Radius};
    }

private:
    const TMachine& Machine;
};

// The minimal machine as objects, made as the editor makes them.
class TObjectSink {
public:
    explicit TObjectSink(TMachine& Result) : Result(Result) {}
    void Prefetch(std::int32_t C) const {
        if (static_cast<std::size_t>(C) < Result.States.size()) __builtin_prefetch(Result.States[C].get());
    }
    void State(std::int32_t X, std::int32_t Y, TStateKind Kind) {
        Result.States.push_back(std::make_unique<TState>(X, Y, Result.GraphicLibrary));
        Result.States.back()->Kind = Kind;
    }
    void Transition(std::int32_t C, std::int32_t T, const TSymbolSet& Symbols, TTransitionKind Kind, const TKeptLook* Kept) {
        TTransition* E = Result.States[C]->AddTransition(Result.States[T].get());
        E->Kind = Kind;
        E->Symbols = Symbols;
        if (Kept) {
            E->ShowLabel = Kept->ShowLabel;
            if (Kept->Loop && E->IsLoop()) {
                E->Angle = Kept->Angle;
                E->Radius = Kept->Radius;
                E->UpdateGeometry();  // the arrow follows the kept rotation
            }
        }
        Result.Transitions.push_back(E);
    }

private:
    TMachine& Result;
};

// The original as a file's records.
class TRecordSource {
public:
    explicit TRecordSource(const TMachineRecords& Records) : Records(Records) {}
    TStateFields State(std::int32_t s) const { return Records.State(s); }
    bool UsesElse(std::int32_t s) const {
        for (std::int32_t k : Records.OwnTransitions(s))
            if (Records.Step(k).Kind == ekElse) return true;
        return false;
    }
    // The table records the transitions taken, as FindTransitionFor would choose
    // them, so a state's list is not searched once per target.
    std::optional<TKeptLook> Look(const TRunTable& Table, std::int32_t s, int Column) const {
        const std::int32_t k = Table.Transition(s, Column);
        if (k < 0) return std::nullopt;
        const TTransitionFields E = Records.Transition(k);
        return TKeptLook{E.ShowLabel, E.Source == E.Target, E.Angle, E.Radius};
    }

private:
    const TMachineRecords& Records;
};

// The minimal machine written straight into a file's bytes: the same bytes
// the object sink's machine would save.
class TFileSink {
public:
    // Sized for a machine as large as the original.
    TFileSink(std::size_t States, std::size_t Transitions) : Out(States, Transitions) {}
    void Prefetch(std::int32_t C) const {
        if (static_cast<std::size_t>(C) < Places.size()) __builtin_prefetch(&Places[C]);
    }
    void State(std::int32_t X, std::int32_t Y, TStateKind Kind) {
        Places.push_back({X, Y});
        Out.State(X, Y, false, Kind);
    }
    void Transition(std::int32_t C, std::int32_t T, const TSymbolSet& Symbols, TTransitionKind Kind, const TKeptLook* Kept) {
        if (!TransitionsBegun) Out.BeginTransitions();
        TransitionsBegun = true;
        const bool Loop = C == T;
        const bool KeepsRotation = Loop && Kept && Kept->Loop;
        const double Angle = Loop ? (KeepsRotation ? Kept->Angle : 0.0)
                                  : LineBearing(Places[C].first, Places[C].second, Places[T].first, Places[T].second);
        Out.Transition(C, T, Symbols, Angle, false, KeepsRotation ? Kept->Radius : NewLoopRadius,
                  Kept ? Kept->ShowLabel : true, Kind);
    }
    std::string Finish(const TSymbolSet& Alphabet, double FirstStateArrowAngle) {
        if (!TransitionsBegun) Out.BeginTransitions();
        return Out.Finish(Alphabet, FirstStateArrowAngle);
    }
    TMachineFileWriter Out;

private:
    std::vector<std::pair<std::int32_t, std::int32_t>> Places;  // of the states written
    bool TransitionsBegun = false;
};

}  // namespace

std::unique_ptr<TMachine> MinimizeMachine(const TMachine& Machine)
{
    TMachineGuard Guard(MachineLock());
    // A nondeterministic machine: the minimal machine of its subset machine.
    if (Machine.Nondeterministic) {
        auto Deterministic = DeterministicMachine(Machine);
        for (auto& State : Deterministic->States) State->Name.clear();
        Deterministic->FirstStateArrowAngle = Machine.FirstStateArrowAngle;
        return MinimizeMachine(*Deterministic);
    }
    auto Result = std::make_unique<TMachine>(Machine.Alphabet, Machine.GraphicLibrary);
    Result->FirstStateArrowAngle = Machine.FirstStateArrowAngle;
    if (Machine.States.empty()) return Result;
    TRunTable Table(Machine, false);
    TObjectSink Sink(*Result);
    Result->States.reserve(static_cast<std::size_t>(Table.MachineStateCount()));
    BuildMinimal(Table, TObjectSource(Machine), Sink);
    return Result;
}

TMinimalFile MinimizeRecords(const TMachineRecords& Records)
{
    if (Records.IsNondeterministic()) {
        auto Deterministic = DeterminisedRecords(Records);
        Deterministic->FirstStateArrowAngle = Records.FirstStateArrowAngle;
        return MinimizeRecords(*Deterministic);
    }
    TMinimalFile Result;
    TFileSink Sink(static_cast<std::size_t>(Records.StateCount()), static_cast<std::size_t>(Records.TransitionCount()));
    Sink.Out.BeginStates();
    if (Records.StateCount() > 0) {
        TRunTable Table(Records, true);
        Result.StateCount = BuildMinimal(Table, TRecordSource(Records), Sink);
    }
    Result.Bytes = Sink.Finish(Records.Alphabet, Records.FirstStateArrowAngle);
    return Result;
}
