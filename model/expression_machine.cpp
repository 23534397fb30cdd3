// Expression -> minimal complete machine: Glushkov's positions (one per
// symbol occurrence, repetitions copied), the subset construction over
// classes of symbols that no position tells apart, then Hopcroft.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>

#include "model/expression_tree.h"
#include "model/partition_refinement.h"

namespace {

constexpr std::size_t MaxPositions = std::size_t{1} << 21;
constexpr std::size_t MaxFollowEntries = std::size_t{1} << 26;
// Repetitions of what may be empty, nested ("(a?){120}{120}"), give every
// subset most of the positions and every position a reference per later
// copy: a 20-byte expression could keep the construction busy for hours.
// Its work (references looked at, positions gathered) has a budget, far
// above what the counted repetitions of what cannot be empty need.
constexpr std::uint64_t MaxSubsetWork = std::uint64_t{1} << 28;
// Cancelling is looked at by work done as well as by states made.
constexpr std::uint64_t LookEvery = std::uint64_t{1} << 22;

// Follow sets are kept as references to shared lists of positions (the
// first positions of what may come next), so "(w1|...|wn)*" costs n, not n².
struct TPositions {
    std::vector<TSymbolSet> Set{TSymbolSet()};   // position 0: the start, reads nothing
    std::vector<std::vector<std::int32_t>> FollowRefs{{}};
    std::vector<std::vector<std::int32_t>> Lists;  // shared lists
    std::vector<std::uint8_t> Last{0};
    std::size_t FollowEntries = 0;
};

struct TFragment {
    std::vector<std::int32_t> First, Last;
    bool Nullable = false;
};

std::size_t SaturatingProduct(std::size_t A, std::size_t B) {
    if (A != 0 && B > MaxPositions * 2 / A) return MaxPositions * 2;
    return A * B;
}

// Positions the tree becomes, saturating above the limit.
std::size_t CountPositions(const TExpressionTree& Tree, std::int32_t Node) {
    const TExpressionNode& N = Tree.Nodes[Node];
    switch (N.Kind) {
    case TExpressionNode::Symbols: return N.Set.IsEmpty() ? 0 : 1;
    case TExpressionNode::Concat:
    case TExpressionNode::Union: {
        std::size_t Sum = 0;
        for (std::int32_t C : N.Children) Sum = std::min(Sum + CountPositions(Tree, C), MaxPositions * 2);
        return Sum;
    }
    case TExpressionNode::Repeat: {
        const std::size_t Copies = N.Max < 0 ? std::max<std::int32_t>(N.Min, 1) + (N.Min > 0) : N.Max;
        return SaturatingProduct(CountPositions(Tree, N.Children[0]), Copies);
    }
    default: return 0;
    }
}

class TBuilder {
public:
    TBuilder(const TExpressionTree& Tree, TPositions& P) : Tree(Tree), P(P) {}
    bool TooLarge = false;

    TFragment Build(std::int32_t Node) {
        const TExpressionNode& N = Tree.Nodes[Node];
        TFragment F;
        switch (N.Kind) {
        case TExpressionNode::Nothing: break;
        case TExpressionNode::Empty: F.Nullable = true; break;
        case TExpressionNode::Symbols:
            if (N.Set.IsEmpty()) break;
            P.Set.push_back(N.Set);
            P.FollowRefs.emplace_back();
            P.Last.push_back(0);
            F.First = F.Last = {static_cast<std::int32_t>(P.Set.size() - 1)};
            break;
        case TExpressionNode::Concat:
            F.Nullable = true;
            for (std::int32_t C : N.Children) F = Then(std::move(F), Build(C));
            break;
        case TExpressionNode::Union:
            for (std::int32_t C : N.Children) {
                TFragment G = Build(C);
                F.First.insert(F.First.end(), G.First.begin(), G.First.end());
                F.Last.insert(F.Last.end(), G.Last.begin(), G.Last.end());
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

    // Every position of From may be followed by the positions of To.
    void Link(const std::vector<std::int32_t>& From, const std::vector<std::int32_t>& To) {
        if (From.empty() || To.empty()) return;
        P.Lists.push_back(To);
        const std::int32_t Ref = static_cast<std::int32_t>(P.Lists.size() - 1);
        for (std::int32_t p : From) P.FollowRefs[p].push_back(Ref);
        P.FollowEntries += From.size() + To.size();
        if (P.FollowEntries > MaxFollowEntries) TooLarge = true;
    }

    TFragment Then(TFragment A, TFragment B) {
        Link(A.Last, B.First);
        TFragment F;
        F.First = std::move(A.First);
        if (A.Nullable) F.First.insert(F.First.end(), B.First.begin(), B.First.end());
        F.Last = std::move(B.Last);
        if (B.Nullable) F.Last.insert(F.Last.end(), A.Last.begin(), A.Last.end());
        F.Nullable = A.Nullable && B.Nullable;
        return F;
    }

    TFragment BuildRepeat(const TExpressionNode& N) {
        TFragment F;
        F.Nullable = true;
        if (N.Max == 0) return F;
        // The first copy tells whether x may be empty; the others are built
        // when wanted, so positions are numbered in reading order.
        std::optional<TFragment> First = Build(N.Children[0]);
        auto Copy = [&] {
            if (!First) return Build(N.Children[0]);
            TFragment Taken = std::move(*First);
            First.reset();
            return Taken;
        };
        // With the empty sentence in x, x{m,k} is x{0,k} and x{m,} is x*.
        const bool MayBeEmpty = First->Nullable;
        const std::int32_t Required = MayBeEmpty ? 0 : N.Min;
        for (std::int32_t i = 0; i < Required && !TooLarge; ++i) F = Then(std::move(F), Copy());
        if (N.Max < 0) {
            TFragment Loop = Copy();
            Link(Loop.Last, Loop.First);
            Loop.Nullable = true;
            return Then(std::move(F), std::move(Loop));
        }
        // What may be empty repeats as x x x: every copy is optional already.
        std::vector<TFragment> Copies;
        for (std::int32_t i = Required; i < N.Max && !TooLarge; ++i) Copies.push_back(Copy());
        if (MayBeEmpty) {
            for (TFragment& C : Copies) F = Then(std::move(F), std::move(C));
            return F;
        }
        // Otherwise the optional copies nest, x{0,k} as (x(x(x)?)?)?: the
        // same language as x? x? x?, but a copy is followed by the next copy
        // alone, not by every later one, so k copies cost k references
        // instead of k²/2, and a state of the construction holds one copy's
        // positions instead of all those after it. (Nested, copies that may
        // be empty would each start with all the later ones.)
        if (Copies.empty()) return F;
        TFragment Tail = std::move(Copies.back());
        Tail.Nullable = true;
        for (std::size_t i = Copies.size() - 1; i-- > 0;) {
            Tail = Then(std::move(Copies[i]), std::move(Tail));
            Tail.Nullable = true;
        }
        return Then(std::move(F), std::move(Tail));
    }
};

// Open addressing from a sorted list of positions to its state number.
class TSubsetTable {
public:
    std::vector<std::int32_t> Pool;
    std::vector<std::size_t> Offset{0};

    std::int32_t Count() const { return static_cast<std::int32_t>(Offset.size() - 1); }

    // The state of the list, made when new (then Added is set).
    std::int32_t Find(const std::vector<std::int32_t>& List, bool& Added) {
        if ((Offset.size()) * 2 >= Slots.size()) Grow();
        const std::uint64_t H = Hash(List.data(), List.size());
        for (std::size_t i = H & (Slots.size() - 1);; i = (i + 1) & (Slots.size() - 1)) {
            const std::int32_t S = Slots[i];
            if (S < 0) {
                Slots[i] = Count();
                Pool.insert(Pool.end(), List.begin(), List.end());
                Offset.push_back(Pool.size());
                Added = true;
                return Slots[i];
            }
            const std::size_t Size = Offset[S + 1] - Offset[S];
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
            const std::uint64_t H = Hash(Pool.data() + Offset[S], Offset[S + 1] - Offset[S]);
            std::size_t i = H & (Slots.size() - 1);
            while (Slots[i] >= 0) i = (i + 1) & (Slots.size() - 1);
            Slots[i] = S;
        }
    }
};

// Alphabet symbols split into classes that every position's set either
// holds whole or not at all.
struct TSymbolClasses {
    int Count = 0;
    std::vector<std::int32_t> Of = std::vector<std::int32_t>(256, -1);  // by byte, -1 outside the alphabet
    std::vector<std::vector<std::int32_t>> OfPosition;                  // classes a position's set holds
};

TSymbolClasses ClassesOf(const TPositions& P, const TSymbolSet& Alphabet) {
    TSymbolClasses Classes;
    for (unsigned C = 0; C < 256; ++C)
        if (Alphabet.Contains(static_cast<unsigned char>(C))) Classes.Of[C] = 0;
    Classes.Count = Alphabet.IsEmpty() ? 0 : 1;
    std::vector<TSymbolSet> Distinct(P.Set.begin() + 1, P.Set.end());
    std::sort(Distinct.begin(), Distinct.end(), [](const TSymbolSet& A, const TSymbolSet& B) {
        for (int i = 0; i < 4; ++i)
            if (A.Word(i) != B.Word(i)) return A.Word(i) < B.Word(i);
        return false;
    });
    Distinct.erase(std::unique(Distinct.begin(), Distinct.end()), Distinct.end());
    for (const TSymbolSet& Set : Distinct) {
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
    Classes.OfPosition.resize(P.Set.size());
    for (std::size_t p = 1; p < P.Set.size(); ++p) {
        std::vector<std::uint8_t> Seen(Classes.Count, 0);
        for (unsigned C = 0; C < 256; ++C) {
            const std::int32_t K = Classes.Of[C];
            if (K >= 0 && P.Set[p].Contains(static_cast<unsigned char>(C)) && !Seen[K]) {
                Seen[K] = 1;
                Classes.OfPosition[p].push_back(K);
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
    std::optional<TSymbolSet> Given;
    if (Options.Alphabet) Given = TSymbolSet::FromText(*Options.Alphabet);
    TExpressionTree Tree;
    if (auto Error = ReadExpression(Expression, Options.PlusUnion, Given, Tree)) return *Error;
    const TSymbolSet Alphabet = Given ? *Given : Tree.Named;
    // A machine needs at least one symbol (its file does too).
    if (Alphabet.IsEmpty()) return ConstructionError("regex_error_no_symbols");
    if (CountPositions(Tree, Tree.Root) > MaxPositions) return ConstructionError("regex_error_too_large");

    TPositions P;
    TBuilder Builder(Tree, P);
    TFragment Root = Builder.Build(Tree.Root);
    if (Builder.TooLarge) return ConstructionError("regex_error_too_large");
    P.Lists.push_back(Root.First);
    P.FollowRefs[0].push_back(static_cast<std::int32_t>(P.Lists.size() - 1));
    for (std::int32_t p : Root.Last) P.Last[p] = 1;
    P.Last[0] = Root.Nullable;
    const TSymbolClasses Classes = ClassesOf(P, Alphabet);
    const int K = Classes.Count;

    // The subset construction over classes, breadth-first.
    const std::size_t Cap = Options.MaxStates * 4 + 1000;
    TSubsetTable Subsets;
    bool Added = false;
    Subsets.Find({0}, Added);
    std::vector<std::int32_t> Next;
    std::vector<std::uint8_t> Accepting;
    std::vector<std::vector<std::int32_t>> Bucket(K);
    std::vector<std::int32_t> ListSeen(P.Lists.size(), -1);
    std::uint64_t Work = 0, NextLook = LookEvery;
    for (std::int32_t S = 0; S < Subsets.Count(); ++S) {
        if ((S & 255) == 0 || Work >= NextLook) {
            NextLook = Work + LookEvery;
            if (Options.Cancel && Options.Cancel->load(std::memory_order_relaxed))
                return ConstructionError("regex_error_cancelled");
            if ((S & 4095) == 0 && Options.Progress) Options.Progress(static_cast<std::size_t>(S));
        }
        bool Accepts = false;
        for (std::size_t i = Subsets.Offset[S]; i < Subsets.Offset[S + 1]; ++i) {
            const std::int32_t p = Subsets.Pool[i];
            Accepts = Accepts || P.Last[p];
            Work += P.FollowRefs[p].size();
            for (std::int32_t Ref : P.FollowRefs[p]) {
                if (ListSeen[Ref] == S) continue;
                ListSeen[Ref] = S;
                Work += P.Lists[Ref].size();
                for (std::int32_t q : P.Lists[Ref])
                    for (std::int32_t C : Classes.OfPosition[q]) Bucket[C].push_back(q);
            }
        }
        if (Work > MaxSubsetWork) return ConstructionError("regex_error_too_large");
        Accepting.push_back(Accepts);
        for (int C = 0; C < K; ++C) {
            std::vector<std::int32_t>& List = Bucket[C];
            std::sort(List.begin(), List.end());
            List.erase(std::unique(List.begin(), List.end()), List.end());
            Next.push_back(Subsets.Find(List, Added));
            List.clear();
        }
        if (static_cast<std::size_t>(Subsets.Count()) > Cap)
            return ConstructionError("regex_error_state_limit", Options.MaxStates);
    }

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
