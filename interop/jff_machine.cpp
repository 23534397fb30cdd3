// From the automaton read from a ".jff" file to a complete machine: the
// subset construction (each subset kept once, as a sorted run of one array,
// found again through a hash), the placement of the states, and the refusing
// state that completes it (one of its own when it has one).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <tuple>
#include <unordered_set>
#include <utility>
#include <vector>

#include "interop/jff_automaton.h"

namespace {

constexpr double MaxCoordinate = 1'000'000;  // model units; a file's are clamped to this
constexpr int GridSpacing = 100;             // the editor's least distance between two centres

double Clamp(double V) { return std::clamp(V, -MaxCoordinate, MaxCoordinate); }

// The file's moves, per state, in one flat array each (as state indices).
struct TMoveTable {
    std::vector<std::uint32_t> SymbolStart;                       // per state, into Symbol
    std::vector<std::pair<unsigned char, std::uint32_t>> Symbol;  // sorted by symbol, then target
    std::vector<std::uint32_t> EmptyStart;                        // per state, into Empty
    std::vector<std::uint32_t> Empty;
};

// The subsets found so far, each a sorted run of Members, found again by hash.
class TSubsetStore {
public:
    std::size_t Count() const { return Start.size() - 1; }
    std::size_t MemberCount() const { return Members.size(); }
    const std::uint32_t* Begin(std::size_t K) const { return Members.data() + Start[K]; }
    const std::uint32_t* End(std::size_t K) const { return Members.data() + Start[K + 1]; }

    // The index of Set (sorted, no repeats) and whether it is new.
    std::pair<std::size_t, bool> FindOrAdd(const std::vector<std::uint32_t>& Set) {
        if (2 * (Count() + 1) > Slots.size()) Grow();
        const std::uint64_t Hash = HashOf(Set.data(), Set.data() + Set.size());
        std::size_t Slot = Hash & (Slots.size() - 1);
        for (;; Slot = (Slot + 1) & (Slots.size() - 1)) {
            const std::uint32_t K = Slots[Slot];
            if (K == 0) break;
            if (Hashes[K - 1] == Hash && std::equal(Begin(K - 1), End(K - 1), Set.begin(), Set.end()))
                return {K - 1, false};
        }
        Members.insert(Members.end(), Set.begin(), Set.end());
        Start.push_back(Members.size());
        Hashes.push_back(Hash);
        Slots[Slot] = static_cast<std::uint32_t>(Count());
        return {Count() - 1, true};
    }

private:
    static std::uint64_t HashOf(const std::uint32_t* First, const std::uint32_t* Last) {
        std::uint64_t H = 0x9E3779B97F4A7C15ull ^ static_cast<std::uint64_t>(Last - First);
        for (; First != Last; ++First) H = (H ^ *First) * 0x100000001B3ull + (H >> 29);
        return H ^ (H >> 31);
    }
    void Grow() {
        std::vector<std::uint32_t> Bigger(Slots.empty() ? 64 : 2 * Slots.size(), 0);
        for (std::size_t K = 0; K < Count(); ++K) {
            std::size_t Slot = Hashes[K] & (Bigger.size() - 1);
            while (Bigger[Slot] != 0) Slot = (Slot + 1) & (Bigger.size() - 1);
            Bigger[Slot] = static_cast<std::uint32_t>(K + 1);
        }
        Slots.swap(Bigger);
    }

    std::vector<std::uint32_t> Members;
    std::vector<std::size_t> Start{0};
    std::vector<std::uint64_t> Hashes;
    std::vector<std::uint32_t> Slots;  // subset index + 1; 0 free
};

// A machine state under construction: its subset's index and its moves.
struct TBuiltMove {
    std::uint32_t From, To;
    unsigned char Symbol;
};

class TSubsetBuilder {
public:
    TSubsetBuilder(const TMoveTable& Moves, std::size_t FileStates) : Moves(Moves), Stamp(FileStates, 0) {}

    // Adds Set (not yet closed, any order) closed under empty reads; false
    // with Error when a bound is passed.
    bool Add(std::vector<std::uint32_t>& Set, std::size_t& Index, std::string& Error) {
        Close(Set);
        const auto [K, Added] = Store.FindOrAdd(Set);
        Index = K;
        if (!Added) return true;
        if (Store.Count() > MaxJffStates) {
            Error = "the deterministic machine would have more than " + std::to_string(MaxJffStates) + " states";
            return false;
        }
        if (Store.MemberCount() > MaxJffSubsetMembers) {
            Error = "the deterministic machine's states would together stand for more than " +
                    std::to_string(MaxJffSubsetMembers) + " of the file's states";
            return false;
        }
        return true;
    }

    // Every subset reachable from those added, with the moves between them.
    bool Explore(std::vector<TBuiltMove>& Out, std::string& Error) {
        std::vector<std::pair<unsigned char, std::uint32_t>> Pairs;
        std::vector<std::uint32_t> Targets;
        for (std::size_t K = 0; K < Store.Count(); ++K) {
            Pairs.clear();
            for (const std::uint32_t* M = Store.Begin(K); M != Store.End(K); ++M)
                Pairs.insert(Pairs.end(), Moves.Symbol.begin() + Moves.SymbolStart[*M],
                             Moves.Symbol.begin() + Moves.SymbolStart[*M + 1]);
            std::sort(Pairs.begin(), Pairs.end());
            for (std::size_t I = 0; I < Pairs.size();) {
                const unsigned char Symbol = Pairs[I].first;
                Targets.clear();
                for (; I < Pairs.size() && Pairs[I].first == Symbol; ++I)
                    if (Targets.empty() || Targets.back() != Pairs[I].second) Targets.push_back(Pairs[I].second);
                std::size_t To = 0;
                if (!Add(Targets, To, Error)) return false;
                Out.push_back({static_cast<std::uint32_t>(K), static_cast<std::uint32_t>(To), Symbol});
            }
        }
        return true;
    }

    const TSubsetStore& Subsets() const { return Store; }

private:
    // Adds every state the empty reads reach, and sorts.
    void Close(std::vector<std::uint32_t>& Set) {
        ++Generation;
        std::size_t Kept = 0;
        for (std::uint32_t S : Set)
            if (Stamp[S] != Generation) {
                Stamp[S] = Generation;
                Set[Kept++] = S;
            }
        Set.resize(Kept);
        for (std::size_t Head = 0; Head < Set.size(); ++Head) {
            const std::uint32_t S = Set[Head];
            for (std::uint32_t E = Moves.EmptyStart[S]; E < Moves.EmptyStart[S + 1]; ++E) {
                const std::uint32_t T = Moves.Empty[E];
                if (Stamp[T] != Generation) {
                    Stamp[T] = Generation;
                    Set.push_back(T);
                }
            }
        }
        std::sort(Set.begin(), Set.end());
    }

    const TMoveTable& Moves;
    TSubsetStore Store;
    std::vector<std::uint32_t> Stamp;
    std::uint32_t Generation = 0;
};

// The moves as flat tables; Deterministic: no empty read leaves its state and
// no symbol leads two ways.
TMoveTable MoveTable(const TJffAutomaton& A, const std::vector<std::uint32_t>& FromOf,
                     const std::vector<std::uint32_t>& ToOf, bool& Deterministic) {
    const std::size_t N = A.States.size();
    TMoveTable T;
    T.SymbolStart.assign(N + 1, 0);
    T.EmptyStart.assign(N + 1, 0);
    for (std::size_t I = 0; I < A.Transitions.size(); ++I) {
        if (!A.Transitions[I].Empty) ++T.SymbolStart[FromOf[I] + 1];
        else if (FromOf[I] != ToOf[I]) ++T.EmptyStart[FromOf[I] + 1];  // a loop reading nothing changes nothing
    }
    for (std::size_t S = 0; S < N; ++S) {
        T.SymbolStart[S + 1] += T.SymbolStart[S];
        T.EmptyStart[S + 1] += T.EmptyStart[S];
    }
    T.Symbol.resize(T.SymbolStart[N]);
    T.Empty.resize(T.EmptyStart[N]);
    std::vector<std::uint32_t> FillSymbol(T.SymbolStart.begin(), T.SymbolStart.end() - 1);
    std::vector<std::uint32_t> FillEmpty(T.EmptyStart.begin(), T.EmptyStart.end() - 1);
    for (std::size_t I = 0; I < A.Transitions.size(); ++I) {
        const TJffTransition& Move = A.Transitions[I];
        if (!Move.Empty) T.Symbol[FillSymbol[FromOf[I]]++] = {Move.Symbol, ToOf[I]};
        else if (FromOf[I] != ToOf[I]) T.Empty[FillEmpty[FromOf[I]]++] = ToOf[I];
    }
    // Each state's moves sorted, repeats dropped, packed again.
    Deterministic = T.Empty.empty();
    std::vector<std::pair<unsigned char, std::uint32_t>> Compact;
    Compact.reserve(T.Symbol.size());
    std::vector<std::uint32_t> Start(N + 1, 0);
    for (std::size_t S = 0; S < N; ++S) {
        const auto First = T.Symbol.begin() + T.SymbolStart[S], Last = T.Symbol.begin() + T.SymbolStart[S + 1];
        std::sort(First, Last);
        const auto Kept = std::unique(First, Last);
        for (auto P = First; P != Kept; ++P) {
            if (Compact.size() > Start[S] && Compact.back().first == P->first) Deterministic = false;
            Compact.push_back(*P);
        }
        Start[S + 1] = static_cast<std::uint32_t>(Compact.size());
    }
    T.Symbol.swap(Compact);
    T.SymbolStart.swap(Start);
    return T;
}

// Places the subset machine's states on the editor's grid: each near its
// first member's place, on a free cell of the 100-unit grid; when the cells
// around it are taken, in rows below everything else.
void SpreadOnGrid(TMachine& Machine) {
    const auto Key = [](std::int64_t CX, std::int64_t CY) {
        return (static_cast<std::uint64_t>(CX) << 32) ^ static_cast<std::uint32_t>(CY);
    };
    const auto Cell = [](std::int32_t V) { return static_cast<std::int64_t>(std::lround(V / double(GridSpacing))); };
    std::int64_t Lowest = 0, Leftmost = 0;
    for (const auto& State : Machine.States) {
        Lowest = std::max(Lowest, Cell(State->Y));
        Leftmost = std::min(Leftmost, Cell(State->X));
    }
    std::unordered_set<std::uint64_t> Taken;
    Taken.reserve(Machine.States.size() * 2);
    std::int64_t Overflow = 0;
    const std::int64_t RowLength = 8;
    for (const auto& State : Machine.States) {
        const std::int64_t CX = Cell(State->X), CY = Cell(State->Y);
        bool Placed = false;
        for (std::int64_t Ring = 0; Ring <= 2 && !Placed; ++Ring)
            for (std::int64_t DY = -Ring; DY <= Ring && !Placed; ++DY)
                for (std::int64_t DX = -Ring; DX <= Ring && !Placed; ++DX) {
                    if (std::max(std::abs(DX), std::abs(DY)) != Ring) continue;
                    if (!Taken.insert(Key(CX + DX, CY + DY)).second) continue;
                    State->X = static_cast<std::int32_t>((CX + DX) * GridSpacing);
                    State->Y = static_cast<std::int32_t>((CY + DY) * GridSpacing);
                    Placed = true;
                }
        while (!Placed) {
            const std::int64_t X = Leftmost + Overflow % RowLength, Y = Lowest + 3 + Overflow / RowLength;
            ++Overflow;
            if (!Taken.insert(Key(X, Y)).second) continue;
            State->X = static_cast<std::int32_t>(X * GridSpacing);
            State->Y = static_cast<std::int32_t>(Y * GridSpacing);
            Placed = true;
        }
    }
}

void AddRefusingLoop(TMachine& Machine, TState& State) {
    TTransition* Loop = State.AddTransition(&State);
    Loop->Kind = ekElse;
    Loop->Angle = 45;  // the loop above the state
    Machine.Transitions.push_back(Loop);
}

// Gives every state a way on for every symbol. A state that accepts nothing
// and leads nowhere is what a fail-and-end state becomes in the file: it is
// read as one, and the first of them takes what the other states lack. Only
// a machine without one gets a fail-and-end state added, to the right of all
// others; nothing is added to a machine that needs nothing.
void Complete(TMachine& Machine, const TPictureSource* Library, bool& Completed) {
    TState* Refusing = nullptr;
    for (const auto& State : Machine.States)
        if (State->Kind == skNormal && State->Transitions.empty()) {
            State->Kind = skFailAndEnd;
            AddRefusingLoop(Machine, *State);
            if (!Refusing) Refusing = State.get();
        }
    std::vector<std::pair<TState*, TSymbolSet>> Lacking;
    for (const auto& State : Machine.States) {
        if (State->Kind == skFailAndEnd) continue;
        TSymbolSet Used;
        for (const auto& Transition : State->Transitions) Used |= Transition->Symbols;
        const TSymbolSet Missing = Machine.Alphabet - Used;
        if (!Missing.IsEmpty() || State->Transitions.empty()) Lacking.emplace_back(State.get(), Missing);
    }
    Completed = !Lacking.empty();
    if (Lacking.empty()) return;
    if (!Refusing) {
        std::int32_t Right = Machine.States.front()->X, Top = Machine.States.front()->Y;
        for (const auto& State : Machine.States) {
            Right = std::max(Right, State->X);
            Top = std::min(Top, State->Y);
        }
        auto Sink = std::make_unique<TState>(Right + 2 * GridSpacing, Top, Library);
        Sink->Kind = skFailAndEnd;
        Refusing = Sink.get();
        Machine.States.push_back(std::move(Sink));
        AddRefusingLoop(Machine, *Refusing);
    }
    for (auto& [State, Missing] : Lacking) {
        TTransition* Transition = State->AddTransition(Refusing);
        // Without symbols (an empty alphabet) only an else transition is a way on.
        if (Missing.IsEmpty()) Transition->Kind = ekElse;
        Transition->Symbols = Missing;
        Machine.Transitions.push_back(Transition);
    }
}

// A file's name for the state at Position of the machine's list; a name
// that only repeats the number the state is shown with is none.
std::string NameAt(const TJffState& State, std::size_t Position) {
    return State.Name == "q" + std::to_string(Position) ? std::string() : State.Name;
}

// The automaton as it is: states in the file's order with the initial one
// first, one transition per source and target holding the symbols read
// between them, and one ε transition where an empty read joins them.
TJffRead BuildNondeterministic(const TJffAutomaton& A, std::size_t Initial, const TSymbolSet& Alphabet,
                               const std::vector<std::uint32_t>& FromOf, const std::vector<std::uint32_t>& ToOf,
                               const TPictureSource* Library) {
    TJffRead Result;
    std::vector<std::size_t> Order{Initial};
    for (std::size_t I = 0; I < A.States.size(); ++I)
        if (I != Initial) Order.push_back(I);
    std::vector<std::size_t> PlaceOf(A.States.size());
    auto Machine = std::make_unique<TMachine>(Alphabet, Library);
    Machine->Nondeterministic = true;
    Machine->FirstStateArrowAngle = 270;  // from the left
    for (std::size_t K = 0; K < Order.size(); ++K) {
        const TJffState& Where = A.States[Order[K]];
        PlaceOf[Order[K]] = K;
        const double X = Where.HasPosition ? Clamp(Where.X) : double(GridSpacing) * static_cast<double>(K % 8);
        const double Y = Where.HasPosition ? Clamp(Where.Y) : double(GridSpacing) * static_cast<double>(K / 8);
        auto State = std::make_unique<TState>(static_cast<int>(std::lround(X)), static_cast<int>(std::lround(Y)),
                                              Library);
        State->Kind = Where.Final ? skAccept : skNormal;
        State->Name = NameAt(Where, K);
        Machine->States.push_back(std::move(State));
    }
    // (source, target, reads nothing) -> its transition, in the order first met.
    std::unordered_map<std::uint64_t, TTransition*> Joined;
    for (std::size_t I = 0; I < A.Transitions.size(); ++I) {
        const TJffTransition& Move = A.Transitions[I];
        const std::size_t From = PlaceOf[FromOf[I]], To = PlaceOf[ToOf[I]];
        const std::uint64_t Key = (static_cast<std::uint64_t>(From) << 33) | (static_cast<std::uint64_t>(To) << 1) |
                                  (Move.Empty ? 1u : 0u);
        auto [Slot, Added] = Joined.emplace(Key, nullptr);
        if (Added) {
            TTransition* Transition = Machine->States[From]->AddTransition(Machine->States[To].get());
            if (Move.Empty) Transition->Kind = ekEpsilon;
            if (Transition->IsLoop()) Transition->Angle = 45;  // the loop above the state
            Machine->Transitions.push_back(Transition);
            Slot->second = Transition;
        }
        if (!Move.Empty) Slot->second->Symbols.Include(Move.Symbol);
    }
    Result.Machine = std::move(Machine);
    Result.Unplaced = std::any_of(A.States.begin(), A.States.end(), [](const TJffState& S) { return !S.HasPosition; });
    return Result;
}

}  // namespace

void SplitLongReads(TJffAutomaton& A) {
    int NextId = 0;
    for (const TJffState& S : A.States) NextId = std::max(NextId, S.Id + 1);
    std::unordered_map<int, std::size_t> Index;
    for (std::size_t I = 0; I < A.States.size(); ++I) Index.emplace(A.States[I].Id, I);
    const std::size_t Count = A.Transitions.size();
    for (std::size_t I = 0; I < Count; ++I) {
        if (A.Transitions[I].Read.size() < 2) continue;
        const TJffTransition Long = A.Transitions[I];
        const auto From = Index.find(Long.From), To = Index.find(Long.To);
        const bool Placed = From != Index.end() && To != Index.end() && A.States[From->second].HasPosition &&
                            A.States[To->second].HasPosition;
        const std::size_t Pieces = Long.Read.size();
        int Previous = Long.From;
        for (std::size_t K = 0; K < Pieces; ++K) {
            int Next = Long.To;
            if (K + 1 < Pieces) {
                TJffState Middle;
                Middle.Id = NextId++;
                if (Placed) {
                    const TJffState& S = A.States[From->second];
                    const TJffState& T = A.States[To->second];
                    const double Share = static_cast<double>(K + 1) / static_cast<double>(Pieces);
                    Middle.X = S.X + (T.X - S.X) * Share;
                    Middle.Y = S.Y + (T.Y - S.Y) * Share;
                    if (From->second == To->second) {  // a loop: the chain stands above the state
                        Middle.X = S.X + 2.0 * GridSpacing * (Share - 0.5);
                        Middle.Y = S.Y - 1.5 * GridSpacing;
                    }
                    Middle.HasPosition = true;
                }
                A.States.push_back(Middle);
                Next = Middle.Id;
            }
            TJffTransition Piece;
            Piece.From = Previous;
            Piece.To = Next;
            Piece.Symbol = static_cast<unsigned char>(Long.Read[K]);
            if (K == 0)
                A.Transitions[I] = Piece;
            else
                A.Transitions.push_back(Piece);
            Previous = Next;
        }
    }
}

TJffRead BuildJffMachine(const TJffAutomaton& A, const TPictureSource* Library, bool Determinise) {
    TJffRead Result;
    std::unordered_map<int, std::uint32_t> Index;
    int Initial = -1;
    for (std::size_t I = 0; I < A.States.size(); ++I) {
        if (!Index.emplace(A.States[I].Id, static_cast<std::uint32_t>(I)).second) {
            Result.Error = "two states have the id " + std::to_string(A.States[I].Id);
            return Result;
        }
        if (A.States[I].Initial) {
            if (Initial >= 0) {
                Result.Error = "the automaton has more than one initial state";
                return Result;
            }
            Initial = static_cast<int>(I);
        }
    }
    if (Initial < 0) {
        Result.Error = "the automaton has no initial state";
        return Result;
    }
    if (A.States.size() > MaxJffStates) {
        Result.Error = "the automaton has more than " + std::to_string(MaxJffStates) + " states";
        return Result;
    }
    TSymbolSet Alphabet;
    std::vector<std::uint32_t> FromOf(A.Transitions.size()), ToOf(A.Transitions.size());
    for (std::size_t I = 0; I < A.Transitions.size(); ++I) {
        const TJffTransition& T = A.Transitions[I];
        const auto From = Index.find(T.From), To = Index.find(T.To);
        if (From == Index.end() || To == Index.end()) {
            Result.Error = "a transition joins a state that is not in the file (" + std::to_string(T.From) + " -> " +
                           std::to_string(T.To) + ")";
            return Result;
        }
        FromOf[I] = From->second;
        ToOf[I] = To->second;
        if (!T.Empty) Alphabet.Include(T.Symbol);
    }
    // A machine reads at least one symbol: one without any could be neither
    // saved nor tried.
    if (Alphabet.IsEmpty()) {
        Result.Error = "the automaton reads no symbol, and a machine needs at least one in its alphabet";
        Result.ErrorKey = "jff_no_symbols";
        return Result;
    }
    bool Deterministic = true;
    const TMoveTable Moves = MoveTable(A, FromOf, ToOf, Deterministic);
    // A nondeterministic automaton opens as it is, unless its subset machine
    // is asked for.
    if (!Deterministic && !Determinise)
        return BuildNondeterministic(A, static_cast<std::size_t>(Initial), Alphabet, FromOf, ToOf, Library);

    // Each machine state is a subset of the file's states; a deterministic
    // automaton keeps every state of its own, reached or not.
    TSubsetBuilder Builder(Moves, A.States.size());
    std::vector<std::uint32_t> Set{static_cast<std::uint32_t>(Initial)};
    std::size_t Unused = 0;
    if (!Builder.Add(Set, Unused, Result.Error)) return Result;
    if (Deterministic)
        for (std::size_t I = 0; I < A.States.size(); ++I)
            if (I != static_cast<std::size_t>(Initial)) {
                Set.assign(1, static_cast<std::uint32_t>(I));
                Builder.Add(Set, Unused, Result.Error);
            }
    std::vector<TBuiltMove> Built;
    if (!Builder.Explore(Built, Result.Error)) return Result;
    const TSubsetStore& Subsets = Builder.Subsets();

    auto Machine = std::make_unique<TMachine>(Alphabet, Library);
    Machine->FirstStateArrowAngle = 270;  // from the left
    for (std::size_t K = 0; K < Subsets.Count(); ++K) {
        // The first state stands where the initial one does, any other where
        // its first member does.
        const TJffState& Where = A.States[K == 0 ? static_cast<std::size_t>(Initial) : *Subsets.Begin(K)];
        // Without a position the states stand in rows of eight.
        const double X = Where.HasPosition ? Clamp(Where.X) : double(GridSpacing) * static_cast<double>(K % 8);
        const double Y = Where.HasPosition ? Clamp(Where.Y) : double(GridSpacing) * static_cast<double>(K / 8);
        auto State = std::make_unique<TState>(static_cast<int>(std::lround(X)), static_cast<int>(std::lround(Y)),
                                              Library);
        const bool Final = std::any_of(Subsets.Begin(K), Subsets.End(K),
                                       [&A](std::uint32_t Member) { return A.States[Member].Final; });
        State->Kind = Final ? skAccept : skNormal;
        if (Deterministic) State->Name = NameAt(Where, K);
        Machine->States.push_back(std::move(State));
    }
    // One transition per target, holding all its symbols, in target order.
    std::stable_sort(Built.begin(), Built.end(),
                     [](const TBuiltMove& L, const TBuiltMove& R) { return std::tie(L.From, L.To) < std::tie(R.From, R.To); });
    for (std::size_t I = 0; I < Built.size();) {
        TState* Source = Machine->States[Built[I].From].get();
        TTransition* Transition = Source->AddTransition(Machine->States[Built[I].To].get());
        for (const std::uint32_t From = Built[I].From, To = Built[I].To;
             I < Built.size() && Built[I].From == From && Built[I].To == To; ++I)
            Transition->Symbols.Include(Built[I].Symbol);
        if (Transition->IsLoop()) Transition->Angle = 45;  // the loop above the state
        Machine->Transitions.push_back(Transition);
    }
    if (!Deterministic) SpreadOnGrid(*Machine);
    Complete(*Machine, Library, Result.Completed);
    Result.Machine = std::move(Machine);
    Result.Determinised = !Deterministic;
    Result.Unplaced = !Deterministic || std::any_of(A.States.begin(), A.States.end(),
                                                    [](const TJffState& S) { return !S.HasPosition; });
    return Result;
}
