// Expression -> minimal complete machine: Glushkov's positions (one per
// symbol occurrence, repetitions copied), the subset construction over
// classes of symbols that no position tells apart, then Hopcroft.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>

#include "model/expression_tree.h"
#include "model/partition_refinement.h"

namespace {

// Positions are numbered in 32 bits, and no budget reaches this.
constexpr std::size_t MaxPositions = std::size_t{1} << 26;
// Cancelling is looked at by work done as well as by states made.
constexpr std::uint64_t LookEvery = std::uint64_t{1} << 20;

// What the construction may spend, scaled with the states it may make: the
// construction's own machine has at most 4 x MaxStates + 1000 states. Work
// is counted in steps of the subset construction (a position or reference
// looked at, a position gathered into a state, sorted, compared or
// stored), a few nanoseconds each; building positions costs BuildStep
// steps an item, for its allocations. Memory is counted in bytes of what
// the construction holds, with what the minimisation will need. With the
// default limit of 100 000 states the construction stops within well under
// a second of work and 300 MB, and an expression that would need more,
// short as it may be ("(a?){120}{120}", "(a{0,1000}){0,1000}"), is refused
// rather than built for minutes.
constexpr std::uint64_t BaseWork = std::uint64_t{1} << 22;
constexpr std::uint64_t WorkPerState = 320;
constexpr std::uint64_t BaseBytes = std::uint64_t{48} << 20;
constexpr std::uint64_t BytesPerState = 640;
constexpr std::uint64_t BuildStep = 12;
// The builder's items per position at the least: the position, a
// reference, a list entry, its place in the lists passed up.
constexpr std::uint64_t PositionItems = 4;
// What the reader's tree may take per node, with room to grow.
constexpr std::uint64_t TreeNodeBytes = 64;
// The minimisation per transition and per state of the construction's
// machine: its copies of the table, the reverse table, the blocks.
constexpr std::uint64_t MinimiseBytesPerTransition = 20;
constexpr std::uint64_t MinimiseBytesPerState = 64;

struct TBudget {
    std::uint64_t WorkLimit = 0, ByteLimit = 0;
    std::uint64_t Work = 0;
    std::uint64_t StateCap = 0;

    explicit TBudget(std::size_t MaxStates) {
        const std::uint64_t States = std::min<std::uint64_t>(MaxStates, std::uint64_t{1} << 32);
        StateCap = States * 4 + 1000;
        WorkLimit = BaseWork + WorkPerState * StateCap;
        ByteLimit = BaseBytes + BytesPerState * StateCap;
    }
};

std::uint64_t Capacity(const auto& Vector) {
    return Vector.capacity() * sizeof(Vector[0]);
}

// Positions and what may follow them. Follow sets are references to shared
// lists of positions (the first positions of what may come next), and a
// list may go on into another (what may come after that, when the part
// between may be empty), so "(w1|...|wn)*" costs n, not n², and so does a
// row of n optional parts "(a|)(a|)(a|)...".
struct TPositions {
    std::vector<std::int32_t> SetOf{-1};          // position 0: the start, reads nothing
    std::vector<std::uint8_t> Last{0};
    std::vector<std::pair<std::int32_t, std::int32_t>> Refs;  // (position, list), while building
    std::vector<std::int32_t> ListPool;
    std::vector<std::int64_t> ListStart{0};
    std::vector<std::int32_t> ListNext;           // the list it goes on into, or -1
    // The references by position, once built.
    std::vector<std::int64_t> RefStart;
    std::vector<std::int32_t> RefList;

    std::int32_t Count() const { return static_cast<std::int32_t>(SetOf.size()); }
    std::int32_t AddList(const std::vector<std::int32_t>& Positions, std::int32_t Next) {
        ListPool.insert(ListPool.end(), Positions.begin(), Positions.end());
        ListStart.push_back(static_cast<std::int64_t>(ListPool.size()));
        ListNext.push_back(Next);
        return static_cast<std::int32_t>(ListNext.size() - 1);
    }
    std::uint64_t Bytes() const {
        return Capacity(SetOf) + Capacity(Last) + Capacity(Refs) + Capacity(ListPool) + Capacity(ListStart) +
               Capacity(ListNext) + Capacity(RefStart) + Capacity(RefList);
    }
    // The references sorted by position (counting sort), the pairs freed.
    void Index() {
        RefStart.assign(SetOf.size() + 1, 0);
        for (const auto& [p, L] : Refs) ++RefStart[p + 1];
        for (std::size_t p = 0; p < SetOf.size(); ++p) RefStart[p + 1] += RefStart[p];
        RefList.resize(Refs.size());
        std::vector<std::int64_t> Fill(RefStart.begin(), RefStart.end() - 1);
        for (const auto& [p, L] : Refs) RefList[Fill[p]++] = L;
        Refs = {};
    }
};

struct TFragment {
    std::vector<std::int32_t> First, Last;
    bool Nullable = false;
};

struct TSize {
    std::uint64_t Positions = 0, Visits = 0;
    bool Nullable = false;
};

// The positions the builder will make and the nodes it will visit, as it
// makes copies (saturating far above any budget), and whether the node
// may be empty.
TSize SizeOf(const TExpressionTree& Tree, std::int32_t Node) {
    constexpr std::uint64_t Huge = std::uint64_t{1} << 50;
    const auto Saturate = [&](std::uint64_t V) { return std::min(V, Huge); };
    const TExpressionNode& N = Tree.Nodes[Node];
    TSize Size;
    Size.Visits = 1;
    switch (N.Kind) {
    case TExpressionNode::Nothing: break;
    case TExpressionNode::Empty: Size.Nullable = true; break;
    case TExpressionNode::Symbols: Size.Positions = Tree.Sets[N.First].IsEmpty() ? 0 : 1; break;
    case TExpressionNode::Concat:
    case TExpressionNode::Union:
        Size.Nullable = N.Kind == TExpressionNode::Concat;
        for (std::int32_t C : Tree.Kids(N)) {
            const TSize Kid = SizeOf(Tree, C);
            Size.Positions = Saturate(Size.Positions + Kid.Positions);
            Size.Visits = Saturate(Size.Visits + Kid.Visits);
            Size.Nullable = N.Kind == TExpressionNode::Concat ? Size.Nullable && Kid.Nullable : Size.Nullable || Kid.Nullable;
        }
        break;
    case TExpressionNode::Repeat: {
        const TSize Kid = SizeOf(Tree, N.First);
        Size.Nullable = Kid.Nullable || N.Min == 0;
        if (N.Max == 0) break;
        if (Kid.Positions == 0) {
            Size.Visits = Saturate(1 + Kid.Visits);
            break;
        }
        const std::uint64_t Copies = N.Max >= 0 ? N.Max : Kid.Nullable ? 1 : std::max<std::int32_t>(N.Min, 1);
        Size.Positions = Saturate(Copies * Kid.Positions);
        Size.Visits = Saturate(1 + Copies * Kid.Visits);
        break;
    }
    }
    return Size;
}

class TBuilder {
public:
    TBuilder(const TExpressionTree& Tree, TPositions& P, TBudget& Budget) : Tree(Tree), P(P), Budget(Budget) {}
    bool TooLarge = false;

    TFragment Build(std::int32_t Node) {
        const TExpressionNode& N = Tree.Nodes[Node];
        TFragment F;
        Spend(1);
        if (TooLarge) return F;
        switch (N.Kind) {
        case TExpressionNode::Nothing: break;
        case TExpressionNode::Empty: F.Nullable = true; break;
        case TExpressionNode::Symbols:
            if (Tree.Sets[N.First].IsEmpty()) break;
            P.SetOf.push_back(N.First);
            P.Last.push_back(0);
            F.First = F.Last = {P.Count() - 1};
            break;
        case TExpressionNode::Concat: {
            std::vector<TFragment> Parts;
            for (std::int32_t C : Tree.Kids(N)) Parts.push_back(Build(C));
            F = Sequence(Parts);
            break;
        }
        case TExpressionNode::Union:
            for (std::int32_t C : Tree.Kids(N)) {
                TFragment G = Build(C);
                Append(F.First, G.First);
                Append(F.Last, G.Last);
                F.Nullable = F.Nullable || G.Nullable;
            }
            break;
        case TExpressionNode::Repeat: F = BuildRepeat(N); break;
        }
        return F;
    }

private:
    const TExpressionTree& Tree;
    TPositions& P;
    TBudget& Budget;

    void Spend(std::uint64_t Items) {
        Budget.Work += Items * BuildStep;
        if (Budget.Work > Budget.WorkLimit || P.Bytes() > Budget.ByteLimit) TooLarge = true;
    }
    void Append(std::vector<std::int32_t>& To, const std::vector<std::int32_t>& From) {
        if (To.empty()) {
            To = From;
        } else {
            To.insert(To.end(), From.begin(), From.end());
        }
        Spend(From.size());
    }
    // The positions of From may be followed by the list.
    void Link(const std::vector<std::int32_t>& From, std::int32_t List) {
        if (List < 0) return;
        for (std::int32_t p : From) P.Refs.push_back({p, List});
        Spend(From.size());
    }
    std::int32_t NewList(const std::vector<std::int32_t>& Positions, std::int32_t Next) {
        if (Positions.empty()) return Next;
        Spend(Positions.size() + 1);
        return P.AddList(Positions, Next);
    }

    // The parts one after another. Linked from the last back, so what may
    // follow a part is one list going on into the lists after it (as far
    // as the parts between may be empty), and each position of a part's
    // end gets one reference, not one per later part.
    TFragment Sequence(std::vector<TFragment>& Parts) {
        TFragment F;
        F.Nullable = true;
        if (Parts.empty()) return F;
        std::int32_t After = -1;  // the list of what may follow the part
        for (std::size_t i = Parts.size(); i-- > 0;) {
            Link(Parts[i].Last, After);
            After = Parts[i].Nullable ? NewList(Parts[i].First, After) : NewList(Parts[i].First, -1);
        }
        F.First = std::move(Parts.front().First);
        for (std::size_t i = 1; i < Parts.size() && Parts[i - 1].Nullable; ++i) Append(F.First, Parts[i].First);
        F.Last = std::move(Parts.back().Last);
        for (std::size_t i = Parts.size() - 1; i > 0 && Parts[i].Nullable; --i) Append(F.Last, Parts[i - 1].Last);
        for (const TFragment& Part : Parts) F.Nullable = F.Nullable && Part.Nullable;
        return F;
    }

    TFragment BuildRepeat(const TExpressionNode& N) {
        TFragment F;
        F.Nullable = true;
        if (N.Max == 0) return F;
        // The first copy tells whether x may be empty; the others are built
        // when wanted, so positions are numbered in reading order.
        const std::int32_t Before = P.Count();
        std::optional<TFragment> First = Build(N.First);
        if (TooLarge) return F;
        // No positions: x is the empty sentence or nothing, and so is x{m,k}.
        if (P.Count() == Before) {
            F.Nullable = First->Nullable || N.Min == 0;
            return F;
        }
        // With the empty sentence in x, x{m,k} is x{0,k} and x{m,} is x*.
        const bool MayBeEmpty = First->Nullable;
        auto Copy = [&] {
            if (!First) return Build(N.First);
            TFragment Taken = std::move(*First);
            First.reset();
            return Taken;
        };
        const std::int32_t Required = MayBeEmpty ? 0 : N.Min;
        std::vector<TFragment> Parts;
        if (N.Max < 0) {
            // x{m,} as x{m-1} x+, and x* as x+ that may be empty.
            for (std::int32_t i = 0; i < std::max<std::int32_t>(Required, 1) && !TooLarge; ++i) Parts.push_back(Copy());
            TFragment& Loop = Parts.back();
            Link(Loop.Last, NewList(Loop.First, -1));
            if (Required == 0) Loop.Nullable = true;
            return Sequence(Parts);
        }
        for (std::int32_t i = 0; i < N.Max && !TooLarge; ++i) Parts.push_back(Copy());
        // What may be empty repeats as x x x: every copy is optional already,
        // and a copy's end is followed by one list going on into the later
        // copies. (Nested, a copy that may be empty would start with all
        // the later ones, and the states of the construction would tell
        // apart how many copies a sentence used, which x x x does not.)
        if (TooLarge || MayBeEmpty || static_cast<std::int32_t>(Parts.size()) == Required) return Sequence(Parts);
        // Otherwise the optional copies nest, x{0,k} as (x(x(x)?)?)?: the
        // same language as x? x? x?, but a copy is followed by the next copy
        // alone, and a state of the construction holds one copy's positions
        // instead of all those after it.
        TFragment Tail = std::move(Parts.back());
        Parts.pop_back();
        Tail.Nullable = true;
        while (static_cast<std::int32_t>(Parts.size()) > Required) {
            std::vector<TFragment> Pair;
            Pair.push_back(std::move(Parts.back()));
            Parts.pop_back();
            Pair.push_back(std::move(Tail));
            Tail = Sequence(Pair);
            Tail.Nullable = true;
        }
        Parts.push_back(std::move(Tail));
        return Sequence(Parts);
    }
};

// Open addressing from a sorted list of positions to its state number.
class TSubsetTable {
public:
    std::vector<std::int32_t> Pool;
    std::vector<std::int64_t> Offset{0};

    std::int32_t Count() const { return static_cast<std::int32_t>(Offset.size() - 1); }
    std::uint64_t Bytes() const { return Capacity(Pool) + Capacity(Offset) + Capacity(Slots); }

    // The state of the list, made when new (then Added is set).
    std::int32_t Find(const std::vector<std::int32_t>& List, bool& Added) {
        if ((Offset.size()) * 2 >= Slots.size()) Grow();
        const std::uint64_t H = Hash(List.data(), List.size());
        for (std::size_t i = H & (Slots.size() - 1);; i = (i + 1) & (Slots.size() - 1)) {
            const std::int32_t S = Slots[i];
            if (S < 0) {
                Slots[i] = Count();
                Pool.insert(Pool.end(), List.begin(), List.end());
                Offset.push_back(static_cast<std::int64_t>(Pool.size()));
                Added = true;
                return Slots[i];
            }
            const std::size_t Size = static_cast<std::size_t>(Offset[S + 1] - Offset[S]);
            if (Size == List.size() && std::equal(List.begin(), List.end(), Pool.begin() + static_cast<std::ptrdiff_t>(Offset[S]))) {
                Added = false;
                return S;
            }
        }
    }

private:
    std::vector<std::int32_t> Slots = std::vector<std::int32_t>(1024, -1);

    static std::uint64_t Hash(const std::int32_t* Data, std::size_t Size) {
        std::uint64_t H = 0x9E3779B97F4A7C15ull ^ Size;
        for (std::size_t i = 0; i < Size; ++i) {
            H ^= static_cast<std::uint32_t>(Data[i]);
            H *= 0xFF51AFD7ED558CCDull;
            H ^= H >> 32;
        }
        return H;
    }
    void Grow() {
        Slots.assign(Slots.size() * 2, -1);
        for (std::int32_t S = 0; S < Count(); ++S) {
            const std::uint64_t H = Hash(Pool.data() + Offset[S], static_cast<std::size_t>(Offset[S + 1] - Offset[S]));
            std::size_t i = H & (Slots.size() - 1);
            while (Slots[i] >= 0) i = (i + 1) & (Slots.size() - 1);
            Slots[i] = S;
        }
    }
};

// Alphabet symbols split into classes that every set of the expression
// either holds whole or not at all.
struct TSymbolClasses {
    int Count = 0;
    std::vector<std::int32_t> Of = std::vector<std::int32_t>(256, -1);  // by byte, -1 outside the alphabet
    std::vector<std::vector<std::int32_t>> OfSet;                       // classes a set holds, by the tree's sets
};

TSymbolClasses ClassesOf(const std::vector<TSymbolSet>& Sets, const TSymbolSet& Alphabet) {
    TSymbolClasses Classes;
    for (unsigned C = 0; C < 256; ++C)
        if (Alphabet.Contains(static_cast<unsigned char>(C))) Classes.Of[C] = 0;
    Classes.Count = Alphabet.IsEmpty() ? 0 : 1;
    for (const TSymbolSet& Set : Sets) {
        std::vector<std::int32_t> Inside(Classes.Count, -1);  // the new class of a class's members in Set
        for (unsigned C = 0; C < 256; ++C) {
            std::int32_t& K = Classes.Of[C];
            if (K < 0 || !Set.Contains(static_cast<unsigned char>(C))) continue;
            if (Inside[K] < 0) Inside[K] = Classes.Count++;
            K = Inside[K];
        }
        // Classes whose members all moved are left empty: renumber densely.
        std::vector<std::int32_t> Dense(Classes.Count, -1);
        std::int32_t Next = 0;
        for (unsigned C = 0; C < 256; ++C) {
            std::int32_t& K = Classes.Of[C];
            if (K < 0) continue;
            if (Dense[K] < 0) Dense[K] = Next++;
            K = Dense[K];
        }
        Classes.Count = Next;
    }
    Classes.OfSet.resize(Sets.size());
    for (std::size_t s = 0; s < Sets.size(); ++s) {
        std::vector<std::uint8_t> Seen(Classes.Count, 0);
        for (unsigned C = 0; C < 256; ++C) {
            const std::int32_t K = Classes.Of[C];
            if (K >= 0 && Sets[s].Contains(static_cast<unsigned char>(C)) && !Seen[K]) {
                Seen[K] = 1;
                Classes.OfSet[s].push_back(K);
            }
        }
    }
    return Classes;
}

TExpressionError ConstructionError(const char* What, std::size_t Limit = 0) {
    TExpressionError Error;
    Error.What = What;
    Error.Limit = Limit;
    return Error;
}

}  // namespace

TExpressionResult DfaOfExpression(std::string_view Expression, const TExpressionOptions& Options)
{
    TBudget Budget(Options.MaxStates);
    std::optional<TSymbolSet> Given;
    if (Options.Alphabet) Given = TSymbolSet::FromText(*Options.Alphabet);
    TExpressionTree Tree;
    // The builder visits every node of the tree at least once, and the tree
    // takes its share of the memory.
    const std::size_t MaxNodes = static_cast<std::size_t>(std::min<std::uint64_t>(
        {Budget.WorkLimit / BuildStep, Budget.ByteLimit / TreeNodeBytes, MaxPositions}));
    if (auto Error = ReadExpression(Expression, Options.PlusUnion, Given, Tree, MaxNodes)) return *Error;
    if (Tree.TooLarge) return ConstructionError("regex_error_budget");
    const TSymbolSet Alphabet = Given ? *Given : Tree.Named;
    // A machine needs at least one symbol (its file does too).
    if (Alphabet.IsEmpty()) return ConstructionError("regex_error_no_symbols");
    // Repetitions may copy a short expression into more positions than the
    // budget has room for: known before building any.
    const TSize Size = SizeOf(Tree, Tree.Root);
    if (Size.Positions > MaxPositions || (Size.Positions * PositionItems + Size.Visits) * BuildStep > Budget.WorkLimit)
        return ConstructionError("regex_error_too_large");

    TPositions P;
    TBuilder Builder(Tree, P, Budget);
    TFragment Root = Builder.Build(Tree.Root);
    if (Builder.TooLarge) return ConstructionError("regex_error_budget");
    P.Refs.push_back({0, P.AddList(Root.First, -1)});
    for (std::int32_t p : Root.Last) P.Last[p] = 1;
    P.Last[0] = Root.Nullable;
    Root = TFragment();
    P.Index();
    const TSymbolClasses Classes = ClassesOf(Tree.Sets, Alphabet);
    Budget.Work += Tree.Sets.size() * 256 * BuildStep;
    const int K = Classes.Count;
    const std::uint64_t FixedBytes = P.Bytes() + Capacity(Tree.Nodes) + Capacity(Tree.Children) + Capacity(Tree.Sets);

    // The subset construction over classes, breadth-first.
    TSubsetTable Subsets;
    bool Added = false;
    Subsets.Find({0}, Added);
    std::vector<std::int32_t> Next;
    std::vector<std::uint8_t> Accepting;
    std::vector<std::vector<std::int32_t>> Bucket(K);
    std::vector<std::int32_t> ListSeen(P.ListNext.size(), -1);
    std::uint64_t NextLook = Budget.Work + LookEvery;
    for (std::int32_t S = 0; S < Subsets.Count(); ++S) {
        if ((S & 255) == 0 || Budget.Work >= NextLook) {
            NextLook = Budget.Work + LookEvery;
            if (Options.Cancel && Options.Cancel->load(std::memory_order_relaxed))
                return ConstructionError("regex_error_cancelled");
            if ((S & 4095) == 0 && Options.Progress) Options.Progress(static_cast<std::size_t>(S));
        }
        bool Accepts = false;
        std::uint64_t Work = 0;
        for (std::int64_t i = Subsets.Offset[S]; i < Subsets.Offset[S + 1]; ++i) {
            const std::int32_t p = Subsets.Pool[i];
            Accepts = Accepts || P.Last[p];
            Work += 1 + static_cast<std::uint64_t>(P.RefStart[p + 1] - P.RefStart[p]);
            for (std::int64_t r = P.RefStart[p]; r < P.RefStart[p + 1]; ++r) {
                // A list seen in this state went on into lists seen too.
                for (std::int32_t L = P.RefList[r]; L >= 0 && ListSeen[L] != S; L = P.ListNext[L]) {
                    ListSeen[L] = S;
                    Work += 1 + static_cast<std::uint64_t>(P.ListStart[L + 1] - P.ListStart[L]);
                    for (std::int64_t e = P.ListStart[L]; e < P.ListStart[L + 1]; ++e) {
                        const std::int32_t q = P.ListPool[e];
                        for (std::int32_t C : Classes.OfSet[P.SetOf[q]]) Bucket[C].push_back(q);
                        Work += Classes.OfSet[P.SetOf[q]].size();
                    }
                }
            }
        }
        Accepting.push_back(Accepts);
        for (int C = 0; C < K; ++C) {
            std::vector<std::int32_t>& List = Bucket[C];
            std::sort(List.begin(), List.end());
            List.erase(std::unique(List.begin(), List.end()), List.end());
            // Sorted, then hashed and compared or stored.
            Work += 1 + List.size() * (1 + static_cast<std::uint64_t>(std::bit_width(List.size())));
            Next.push_back(Subsets.Find(List, Added));
            List.clear();
        }
        Budget.Work += Work;
        const std::uint64_t States = static_cast<std::uint64_t>(Subsets.Count());
        const std::uint64_t Bytes = FixedBytes + Subsets.Bytes() + Capacity(Next) + Capacity(Accepting) +
                                    States * (K * MinimiseBytesPerTransition + MinimiseBytesPerState);
        if (States > Budget.StateCap) return ConstructionError("regex_error_state_limit", Options.MaxStates);
        if (Budget.Work > Budget.WorkLimit || Bytes > Budget.ByteLimit) return ConstructionError("regex_error_budget");
    }
    Subsets = TSubsetTable();

    TDfa ByClass;
    for (int C = 0; C < K; ++C) ByClass.Symbols.push_back(static_cast<char>(C));
    ByClass.Next = std::move(Next);
    ByClass.Accepting = std::move(Accepting);
    TDfa Minimal = MinimiseDfa(ByClass);
    if (static_cast<std::size_t>(Minimal.StateCount()) > Options.MaxStates)
        return ConstructionError("regex_error_state_limit", Options.MaxStates);

    // Back from classes to the alphabet's symbols, one column each.
    TDfa Result;
    Result.Symbols = Alphabet.ToText();
    const int Columns = Result.SymbolCount();
    Result.Accepting = Minimal.Accepting;
    Result.Next.resize(static_cast<std::size_t>(Minimal.StateCount()) * Columns);
    for (std::int32_t s = 0; s < Minimal.StateCount(); ++s)
        for (int j = 0; j < Columns; ++j)
            Result.Next[static_cast<std::size_t>(s) * Columns + j] =
                Minimal.Target(s, Classes.Of[static_cast<unsigned char>(Result.Symbols[j])]);
    return RenumberBreadthFirst(Result);
}
