#include "model/minimization.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "model/run_table.h"

namespace {

// The table states a run can reach from the start, in table order.
std::vector<std::int32_t> ReachableStates(const TRunTable& Table)
{
    const int K = Table.SymbolCount();
    std::vector<std::uint8_t> Seen(Table.StateCount(), 0);
    std::vector<std::int32_t> Stack{Table.Start()};
    Seen[Table.Start()] = 1;
    while (!Stack.empty()) {
        std::int32_t S = Stack.back();
        Stack.pop_back();
        const std::int32_t* Row = Table.Targets().data() + static_cast<std::size_t>(S) * K;
        for (int j = 0; j < K; ++j)
            if (!Seen[Row[j]]) {
                Seen[Row[j]] = 1;
                Stack.push_back(Row[j]);
            }
    }
    std::vector<std::int32_t> Reachable;
    for (std::int32_t S = 0; S < Table.StateCount(); ++S)
        if (Seen[S]) Reachable.push_back(S);
    return Reachable;
}

// Hopcroft's refinement on states 0 .. N-1 with transitions Delta (N x K,
// state-major) and the initial split by Accepting. Blocks are ranges of one
// array of states; marking a state moves it to the front of its block, so a
// split needs no other storage. Each split puts the smaller half into a new
// block and onto the work list, whether or not the old block is waiting
// there: if it is, both halves wait; if not, the old block already split the
// others and the smaller half is all that is left to use.
std::vector<std::int32_t> RefineBlocks(std::int32_t N, int K, const std::vector<std::int32_t>& Delta,
                                       const std::vector<std::uint8_t>& Accepting)
{
    // Predecessors per symbol: for symbol a and state t, the states p with
    // Delta(p, a) = t lie in Preds[PredStart[a * (N + 1) + t] ..
    // PredStart[a * (N + 1) + t + 1]).
    std::vector<std::int32_t> PredStart(static_cast<std::size_t>(K) * (N + 1) + 1, 0);
    std::vector<std::int32_t> Preds(static_cast<std::size_t>(N) * K);
    for (std::int32_t p = 0; p < N; ++p)
        for (int a = 0; a < K; ++a) ++PredStart[static_cast<std::size_t>(a) * (N + 1) + Delta[static_cast<std::size_t>(p) * K + a] + 1];
    for (std::size_t i = 1; i < PredStart.size(); ++i) PredStart[i] += PredStart[i - 1];
    {
        std::vector<std::int32_t> Fill(PredStart.begin(), PredStart.end() - 1);
        for (std::int32_t p = 0; p < N; ++p)
            for (int a = 0; a < K; ++a)
                Preds[Fill[static_cast<std::size_t>(a) * (N + 1) + Delta[static_cast<std::size_t>(p) * K + a]]++] = p;
    }

    std::vector<std::int32_t> Elems(N), Loc(N), BlockOf(N);
    std::vector<std::int32_t> First, End, Marked;
    std::int32_t AcceptingCount = 0;
    for (std::int32_t s = 0; s < N; ++s) AcceptingCount += Accepting[s];
    {
        // Refusing states first, then accepting ones; the smaller group is
        // the block that waits.
        std::int32_t Next[2] = {0, N - AcceptingCount};
        for (std::int32_t s = 0; s < N; ++s) {
            std::int32_t Pos = Next[Accepting[s]]++;
            Elems[Pos] = s;
            Loc[s] = Pos;
        }
    }
    std::vector<std::int32_t> Work;
    auto AddBlock = [&](std::int32_t From, std::int32_t To) {
        std::int32_t B = static_cast<std::int32_t>(First.size());
        First.push_back(From);
        End.push_back(To);
        Marked.push_back(0);
        for (std::int32_t i = From; i < To; ++i) BlockOf[Elems[i]] = B;
        return B;
    };
    if (AcceptingCount == 0 || AcceptingCount == N) {
        AddBlock(0, N);
    } else if (AcceptingCount * 2 <= N) {
        AddBlock(0, N - AcceptingCount);
        Work.push_back(AddBlock(N - AcceptingCount, N));
    } else {
        AddBlock(N - AcceptingCount, N);
        Work.push_back(AddBlock(0, N - AcceptingCount));
    }

    std::vector<std::int32_t> Splitter, Touched;
    while (!Work.empty()) {
        std::int32_t S = Work.back();
        Work.pop_back();
        // The splitter as it stands now; it may itself split below.
        Splitter.assign(Elems.begin() + First[S], Elems.begin() + End[S]);
        for (int a = 0; a < K; ++a) {
            const std::int32_t* Start = PredStart.data() + static_cast<std::size_t>(a) * (N + 1);
            for (std::int32_t t : Splitter) {
                for (std::int32_t i = Start[t], e = Start[t + 1]; i < e; ++i) {
                    std::int32_t p = Preds[i];
                    std::int32_t B = BlockOf[p];
                    std::int32_t Front = First[B] + Marked[B];
                    std::int32_t Pos = Loc[p];
                    if (Pos < Front) continue;  // marked already
                    std::int32_t Other = Elems[Front];
                    Elems[Front] = p;
                    Loc[p] = Front;
                    Elems[Pos] = Other;
                    Loc[Other] = Pos;
                    if (Marked[B]++ == 0) Touched.push_back(B);
                }
            }
            for (std::int32_t B : Touched) {
                std::int32_t Mid = First[B] + Marked[B];
                Marked[B] = 0;
                if (Mid == End[B]) continue;  // every state of the block moves alike
                if (Mid - First[B] <= End[B] - Mid) {
                    std::int32_t From = First[B];
                    First[B] = Mid;
                    Work.push_back(AddBlock(From, Mid));
                } else {
                    std::int32_t To = End[B];
                    End[B] = Mid;
                    Work.push_back(AddBlock(Mid, To));
                }
            }
            Touched.clear();
        }
    }
    return BlockOf;
}

}  // namespace

std::vector<std::int32_t> EquivalentStateClasses(const TRunTable& Table)
{
    const int K = Table.SymbolCount();
    std::vector<std::int32_t> Reachable = ReachableStates(Table);
    const std::int32_t N = static_cast<std::int32_t>(Reachable.size());
    std::vector<std::int32_t> Local(Table.StateCount(), -1);
    for (std::int32_t i = 0; i < N; ++i) Local[Reachable[i]] = i;
    std::vector<std::int32_t> Delta(static_cast<std::size_t>(N) * K);
    std::vector<std::uint8_t> Accepting(N);
    for (std::int32_t i = 0; i < N; ++i) {
        const std::int32_t* Row = Table.Targets().data() + static_cast<std::size_t>(Reachable[i]) * K;
        for (int a = 0; a < K; ++a) Delta[static_cast<std::size_t>(i) * K + a] = Local[Row[a]];
        Accepting[i] = Table.IsAccepting(Reachable[i]);
    }
    Delta.shrink_to_fit();

    std::vector<std::int32_t> BlockOf = RefineBlocks(N, K, Delta, Accepting);
    std::vector<std::int32_t> ClassOfBlock(N, -1);
    std::vector<std::int32_t> Classes(Table.StateCount(), -1);
    std::int32_t Count = 0;
    for (std::int32_t i = 0; i < N; ++i) {
        std::int32_t& C = ClassOfBlock[BlockOf[i]];
        if (C < 0) C = Count++;
        Classes[Reachable[i]] = C;
    }
    return Classes;
}

std::unique_ptr<TMachine> MinimizeMachine(const TMachine& Machine)
{
    TMachineGuard Guard(MachineLock());
    auto Result = std::make_unique<TMachine>(Machine.Alphabet, Machine.GraphicLibrary);
    Result->FirstStateArrowAngle = Machine.FirstStateArrowAngle;
    if (Machine.States.empty()) return Result;

    TRunTable Table(Machine, true);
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
        if (s < N)
            for (const auto& E : Machine.States[s]->Events)
                if (E->Kind == ekElse) UsedElse[C] = 1;
    }

    // A class of a sink alone (only an incomplete machine has one) stands
    // right of the drawing.
    int RightX = std::numeric_limits<int>::min(), TopY = 0;
    for (const auto& S : Machine.States) {
        if (S->X > RightX) TopY = S->Y;
        RightX = std::max(RightX, S->X);
    }
    Result->States.reserve(ClassCount);
    for (std::int32_t C = 0; C < ClassCount; ++C) {
        std::int32_t R = Rep[C];
        if (R < N) {
            const TState& S = *Machine.States[R];
            Result->States.push_back(std::make_unique<TState>(S.X, S.Y, Result->GraphicLibrary));
            Result->States.back()->Kind = S.Kind;
        } else {
            int X = RightX > std::numeric_limits<int>::max() - 200 ? RightX : RightX + 200;
            Result->States.push_back(std::make_unique<TState>(X, TopY, Result->GraphicLibrary));
            Result->States.back()->Kind = R == Table.AcceptSink() ? skAcceptAndEnd : skFailAndEnd;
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
    Result->Events.reserve(static_cast<std::size_t>(ClassCount) * 2);
    for (std::int32_t C = 0; C < ClassCount; ++C) {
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
        TState* Source = Result->States[C].get();
        for (std::size_t g = 0; g < Groups.size(); ++g) {
            const TGroup& G = Groups[g];
            SlotOf[G.Target] = -1;
            TStateEvent* E = Source->AddEvent(Result->States[G.Target].get());
            if (g == ElseGroup) E->Kind = ekElse;
            else E->Symbols = G.Symbols;
            // What the first member showed for this step stays as it was.
            std::int32_t Original = R < N ? Table.Transition(R, G.FirstColumn) : -1;
            if (Original >= 0) {
                const TStateEvent& O = *Machine.Events[Original];
                E->ShowLabel = O.ShowLabel;
                if (O.IsLoop() && E->IsLoop()) {
                    E->Angle = O.Angle;
                    E->Radius = O.Radius;
                    E->UpdateGeometry();  // the arrow follows the kept rotation
                }
            }
            Result->Events.push_back(E);
        }
    }
    return Result;
}
