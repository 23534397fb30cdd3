// Nondeterministic machines as flat arrays, their runs over sets of states
// and the subset construction.
#include "model/nfa.h"

#include <algorithm>
#include <cstring>

#include "model/machine.h"
#include "model/machine_records.h"
#include "model/quiet_report.h"
#include "model/run_table.h"

// ---------------------------------------------------------------- flat form

int TNfa::ColumnOf(unsigned char Symbol) const
{
    // The search needs Symbols sorted by unsigned byte value. Where plain char is signed, the
    // default comparison would put bytes from 128 up before the letters and the search could miss
    // them.
    const auto Found = std::lower_bound(Symbols.begin(), Symbols.end(), static_cast<char>(Symbol),
                                        [](char L, char R) { return static_cast<unsigned char>(L) < static_cast<unsigned char>(R); });
    if (Found == Symbols.end() || static_cast<unsigned char>(*Found) != Symbol) return -1;
    return static_cast<int>(Found - Symbols.begin());
}

// Flattens the machine into offset arrays. State s and column j share cell s * K + j, whose moves
// lie in MoveTarget from MoveStart[cell] up to MoveStart[cell + 1]. With K = 2, state 1 on column
// 0 is cell 2. Epsilon moves use the same scheme with one cell per state. State numbers are list
// positions, which StateLabels relies on as well.
TNfa NfaOfMachine(const TMachine& Machine)
{
    TNfa Nfa;
    const std::size_t N = Machine.States.size();
    Nfa.StateCount = static_cast<std::int32_t>(N);
    Nfa.Start = N == 0 ? -1 : 0;
    Nfa.Symbols = Machine.Alphabet.ToText();
    const std::size_t K = Nfa.Symbols.size();
    Nfa.Accepting.assign(N, 0);

    // Where each state and transition stands in the machine's lists.
    std::vector<std::pair<const void*, std::int32_t>> Index;
    // States and transitions share one index sorted by address, so a pointer is turned into its
    // list position by binary search instead of a scan of the list for each transition.
    Index.reserve(N + Machine.Transitions.size());
    for (std::size_t s = 0; s < N; ++s) Index.emplace_back(Machine.States[s].get(), static_cast<std::int32_t>(s));
    for (std::size_t t = 0; t < Machine.Transitions.size(); ++t)
        Index.emplace_back(Machine.Transitions[t], static_cast<std::int32_t>(t));
    std::sort(Index.begin(), Index.end());
    const auto Find = [&Index](const void* Item) {
        // The search key carries -1, which sorts before the real positions, so lower_bound lands
        // on the item's own entry if there is one. An address that is not in the lists gives -1,
        // and the callers treat that as no target.
        const auto At = std::lower_bound(Index.begin(), Index.end(), std::pair<const void*, std::int32_t>(Item, -1));
        return At != Index.end() && At->first == Item ? At->second : -1;
    };

    Nfa.MoveStart.assign(N * K + 1, 0);
    Nfa.EpsilonStart.assign(N + 1, 0);
    // Targets and Through are parallel: Through[i] is the list position of the transition that
    // leads to Targets[i], or -1 if no transition does.
    std::vector<std::uint32_t> Targets;
    std::vector<std::int32_t> Through;
    std::vector<std::size_t> Order;

    for (std::size_t s = 0; s < N; ++s) {
        const TState& State = *Machine.States[s];
        Nfa.Accepting[s] = State.Kind == skAccept || State.Kind == skAcceptAndEnd;
        const bool End = State.Kind == skAcceptAndEnd || State.Kind == skFailAndEnd;
        for (std::size_t j = 0; j < K; ++j) {
            Targets.clear();
            Through.clear();
            const auto Symbol = static_cast<unsigned char>(Nfa.Symbols[j]);
            // An end state keeps the run where it is on each symbol, whatever transitions it has.
            // The loop is made here and belongs to no transition, hence the -1.
            if (End) {
                Targets.push_back(static_cast<std::uint32_t>(s));
                Through.push_back(-1);
            } else if (!Machine.Nondeterministic) {
                // At most one move comes from a deterministic state. If no transition is found, or
                // its target is not in the list, the cell stays empty; ListOrderDfa reports such a
                // cell as an incomplete machine.
                const TTransition* Taken = State.FindTransitionFor(Symbol);
                const std::int32_t To = Taken ? Find(Taken->Target) : -1;
                if (To >= 0) {
                    Targets.push_back(static_cast<std::uint32_t>(To));
                    Through.push_back(Find(Taken));
                }
            } else {
                // Whether an else transition applies depends on all normal transitions of the
                // state, and one of those may stand later in the list, so a full pass comes first.
                // With one normal transition on a and two else transitions, a takes just the
                // normal one and b takes both else transitions.
                bool Read = false;
                for (const auto& Transition : State.Transitions)
                    if (Transition->Kind == ekNormal && Transition->Symbols.Contains(Symbol)) Read = true;
                for (const auto& Transition : State.Transitions) {
                    const bool Takes = Transition->Kind == ekNormal ? Transition->Symbols.Contains(Symbol)
                                                                   : Transition->Kind == ekElse && !Read;
                    const std::int32_t To = Takes ? Find(Transition->Target) : -1;
                    if (To < 0) continue;
                    Targets.push_back(static_cast<std::uint32_t>(To));
                    Through.push_back(Find(Transition.get()));
                }
            }
            // Sorted by target; one move per target (the first transition's).
            Order.resize(Targets.size());
            for (std::size_t i = 0; i < Order.size(); ++i) Order[i] = i;
            // The sort must be stable so that among equal targets the earliest transition comes
            // first and is the one kept below. Targets {2, 0, 2} through transitions {5, 6, 7}
            // give the order {1, 0, 2}, and the cell stores targets 0, 2 with transitions 6, 5.
            if (Order.size() > 1)
                std::stable_sort(Order.begin(), Order.end(), [&](std::size_t L, std::size_t R) { return Targets[L] < Targets[R]; });
            for (std::size_t i = 0; i < Order.size(); ++i) {
                if (i > 0 && Targets[Order[i]] == Targets[Order[i - 1]]) continue;
                Nfa.MoveTarget.push_back(Targets[Order[i]]);
                Nfa.MoveTransition.push_back(Through[Order[i]]);
            }
            // Written for empty cells too: their two offsets are then equal, and the next cell
            // still finds its start.
            Nfa.MoveStart[s * K + j + 1] = static_cast<std::uint32_t>(Nfa.MoveTarget.size());
        }
        // Epsilon moves are recorded just for states that do not end the run, and just in
        // nondeterministic machines; elsewhere the state's range stays empty.
        if (!End && Machine.Nondeterministic)
            for (const auto& Transition : State.Transitions) {
                if (Transition->Kind != ekEpsilon) continue;
                const std::int32_t To = Find(Transition->Target);
                if (To < 0 || static_cast<std::size_t>(To) == s) continue;  // a loop reading nothing changes nothing
                Nfa.EpsilonTarget.push_back(static_cast<std::uint32_t>(To));
                Nfa.EpsilonTransition.push_back(Find(Transition.get()));
            }
        Nfa.EpsilonStart[s + 1] = static_cast<std::uint32_t>(Nfa.EpsilonTarget.size());
    }
    return Nfa;
}

// ---------------------------------------------------------------- subsets

namespace {

// The hash depends on the order of the members, so equal sets must arrive in the same order.
// TSubsetStepper::Close sorts its result for this reason.
std::uint64_t HashOf(std::span<const std::uint32_t> Set)
{
    std::uint64_t H = 0x9E3779B97F4A7C15ull ^ Set.size();
    for (std::uint32_t V : Set) H = (H ^ V) * 0x100000001B3ull + (H >> 29);
    return H ^ (H >> 31);
}

}  // namespace

// Looks the set up in an open-addressed table with linear probing and appends it if it is new. A
// slot holds the subset's number plus one, so that 0 can mean free. Set must be sorted and free of
// duplicates, or one set could be stored under two numbers. It must not view this store's own
// members when it may be new, as the append can move them.
std::pair<std::size_t, bool> TSubsetStore::FindOrAdd(std::span<const std::uint32_t> Set)
{
    // Growing comes before probing because the slot depends on the table size. It keeps at least
    // half the slots free, so a probe always ends at a free one: with 64 slots, a call made with
    // 32 sets stored doubles the table. It also gives a cleared store its first slots, without
    // which Mask would wrap around.
    if (2 * (Count() + 1) > Slots.size()) Grow();
    const std::uint64_t Hash = HashOf(Set);
    const std::size_t Mask = Slots.size() - 1;
    std::size_t Slot = Hash & Mask;
    for (;; Slot = (Slot + 1) & Mask) {
        const std::uint32_t K = Slots[Slot];
        if (K == 0) break;
        // The stored hash rules out most other sets cheaply; the comparison of the members
        // decides, since different sets may share a hash.
        if (Hashes[K - 1] == Hash) {
            const auto Old = Subset(K - 1);
            if (std::equal(Old.begin(), Old.end(), Set.begin(), Set.end())) return {K - 1, false};
        }
    }
    Members.insert(Members.end(), Set.begin(), Set.end());
    // The end of this set is also the start of the next, so Start has one entry more than there
    // are sets.
    Start.push_back(Members.size());
    Hashes.push_back(Hash);
    // Count() already includes the new set here, so it equals the set's number plus one.
    Slots[Slot] = static_cast<std::uint32_t>(Count());
    return {Count() - 1, true};
}

// Places the sets again from their stored hashes. They are known to be distinct, so the first free
// slot will do and no members are compared. Sizes run 64, 128, 256 and so on; the masking needs a
// power of two.
void TSubsetStore::Grow()
{
    std::vector<std::uint32_t> Bigger(Slots.empty() ? 64 : 2 * Slots.size(), 0);
    const std::size_t Mask = Bigger.size() - 1;
    for (std::size_t K = 0; K < Count(); ++K) {
        std::size_t Slot = Hashes[K] & Mask;
        while (Bigger[Slot] != 0) Slot = (Slot + 1) & Mask;
        Bigger[Slot] = static_cast<std::uint32_t>(K + 1);
    }
    Slots.swap(Bigger);
}

void TSubsetStore::Clear()
{
    Members.clear();
    // The single 0 is the start of the first set to come; FindOrAdd pushes just the ends.
    Start.assign(1, 0);
    Hashes.clear();
    Slots.clear();
}

std::size_t TSubsetStore::Bytes() const
{
    return Members.capacity() * 4 + Start.capacity() * sizeof(std::size_t) + Hashes.capacity() * 8 + Slots.capacity() * 4;
}

TSubsetStepper::TSubsetStepper(const TNfa& Nfa) : Nfa(Nfa), Stamp(static_cast<std::size_t>(Nfa.StateCount), 0) {}

// A state counts as marked when its stamp equals Generation, so raising Generation unmarks all
// states without touching the array. When the counter wraps to 0, old stamps could match again, so
// they are wiped and counting resumes at 1.
void TSubsetStepper::NextGeneration()
{
    if (++Generation == 0) {
        std::fill(Stamp.begin(), Stamp.end(), 0);
        Generation = 1;
    }
}

// Extends Set in place by the states its epsilon moves lead to. Duplicates are dropped first, then
// the vector serves as its own work list. With epsilon moves 0 to 2 and 2 to 1, {0} grows to {0,
// 2, 1} and is sorted to {0, 1, 2}.
void TSubsetStepper::Close(std::vector<std::uint32_t>& Set)
{
    NextGeneration();
    std::size_t Kept = 0;
    for (std::uint32_t S : Set)
        if (Stamp[S] != Generation) {
            Stamp[S] = Generation;
            Set[Kept++] = S;
        }
    Set.resize(Kept);
    // Indexed on purpose: push_back may move the storage, which would invalidate iterators, and
    // Set.size() must be read again to visit the states just added.
    for (std::size_t Head = 0; Head < Set.size(); ++Head)
        for (std::uint32_t T : Nfa.Epsilons(Set[Head]))
            if (Stamp[T] != Generation) {
                Stamp[T] = Generation;
                Set.push_back(T);
            }
    std::sort(Set.begin(), Set.end());
}

// Reached receives the states entered directly by the symbol, Closed the same set with epsilon
// moves followed. Set is taken as already closed. It must not view Reached, which is cleared
// before Set is read. An empty Set gives two empty results.
void TSubsetStepper::Step(std::span<const std::uint32_t> Set, int Column, std::vector<std::uint32_t>& Reached,
                          std::vector<std::uint32_t>& Closed)
{
    Reached.clear();
    for (std::uint32_t S : Set) {
        const auto Targets = Nfa.Moves(S, Column);
        Reached.insert(Reached.end(), Targets.begin(), Targets.end());
    }
    std::sort(Reached.begin(), Reached.end());
    Reached.erase(std::unique(Reached.begin(), Reached.end()), Reached.end());
    Closed = Reached;
    Close(Closed);
}

// ---------------------------------------------------------------- runs

TNfaRunner::TNfaRunner(TNfa Machine, std::size_t MaxCacheBytes)
    : Nfa(std::move(Machine)), Stepper(Nfa), MaxCacheBytes(MaxCacheBytes)
{
    // One column more than there are symbols: the last one stands for bytes outside the alphabet.
    // With 256 symbols its number would be 256, too large for a byte, hence the 16-bit map.
    Width = static_cast<std::uint32_t>(Nfa.Symbols.size()) + 1;
    std::fill(std::begin(ColumnOfByte), std::end(ColumnOfByte), static_cast<std::uint16_t>(Width - 1));
    for (std::size_t j = 0; j < Nfa.Symbols.size(); ++j)
        ColumnOfByte[static_cast<unsigned char>(Nfa.Symbols[j])] = static_cast<std::uint16_t>(j);
    StartAfresh();
    Current = StartRow;
}

// Returns the set's row as an offset into Table, already multiplied by Width, so that Feed needs
// just an addition per symbol. With Width 3 the set numbered 2 has row 6 and cells 6 to 8. Store,
// Table and Accepting grow together, one entry or row per set.
std::uint32_t TNfaRunner::AddRow(std::span<const std::uint32_t> Set)
{
    const auto [K, Added] = Store.FindOrAdd(Set);
    if (Added) {
        Table.resize(Table.size() + Width, Unknown);
        // Every other byte leads to the empty set.
        Table.back() = DeadRow;
        Accepting.push_back(std::any_of(Set.begin(), Set.end(), [this](std::uint32_t S) { return Nfa.Accepting[S] != 0; }));
    }
    return static_cast<std::uint32_t>(K) * Width;
}

// Empties the cache and puts back the empty set and the start set. Row offsets taken earlier are
// void afterwards, except that the empty set's row is 0 again. Current is left alone, so the
// caller has to replace it.
void TNfaRunner::StartAfresh()
{
    Store.Clear();
    Table.clear();
    Accepting.clear();
    // The empty set first, so its row is 0 and every row's last cell can
    // name it before it exists.
    DeadRow = 0;
    AddRow({});
    // At this point the table holds just the empty set's row. Filling it with its own offset makes
    // it lead to itself on each column, so a dead run never causes a miss.
    std::fill(Table.begin(), Table.end(), DeadRow);
    std::vector<std::uint32_t> First;
    if (Nfa.Start >= 0) First.push_back(static_cast<std::uint32_t>(Nfa.Start));
    Stepper.Close(First);
    // Without a start state First is empty, AddRow finds the empty set again, and StartRow equals
    // DeadRow.
    StartRow = AddRow(First);
}

void TNfaRunner::Reset() { Current = StartRow; }

// Computes a cell that Feed found unknown and stores it. The step is taken before the cache may be
// emptied, and its result sits in Closed, outside the store, so it outlives StartAfresh.
std::uint32_t TNfaRunner::Miss(std::uint32_t Row, std::uint32_t Column)
{
    Stepper.Step(Store.Subset(Row / Width), static_cast<int>(Column), Reached, Closed);
    if (Table.size() * 4 + Store.Bytes() > MaxCacheBytes) {
        // Too many sets met: forget them all but the start, the set the run
        // stands on and the one it goes to.
        std::vector<std::uint32_t> Here(Store.Subset(Row / Width).begin(), Store.Subset(Row / Width).end());
        // Has to be a copy, because StartAfresh clears the store the view points into. Row is then
        // replaced, as the set may stand at another offset.
        StartAfresh();
        Row = AddRow(Here);
    }
    const std::uint32_t Next = AddRow(Closed);
    Table[Row + Column] = Next;
    return Next;
}

// A sentence may come in several chunks: the row reached is kept in Current and the next call goes
// on from it.
void TNfaRunner::Feed(std::string_view Chunk)
{
    const auto* Symbol = reinterpret_cast<const unsigned char*>(Chunk.data());
    const auto* Last = Symbol + Chunk.size();
    const std::uint32_t* Cells = Table.data();
    std::uint32_t Row = Current;
    for (; Symbol != Last; ++Symbol) {
        const std::uint32_t Column = ColumnOfByte[*Symbol];
        std::uint32_t Next = Cells[Row + Column];
        if (Next == Unknown) [[unlikely]] {
            Next = Miss(Row, Column);
            // Miss may have made Table reallocate, so the cached pointer is fetched again. Row
            // needs no such care, since it is overwritten by Next, an offset valid in the present
            // table.
            Cells = Table.data();
        }
        Row = Next;
    }
    Current = Row;
}

bool TNfaRunner::Run(std::string_view Sentence)
{
    // Drops whatever was fed before, but keeps the cached rows, so later sentences reuse the steps
    // already computed.
    Reset();
    Feed(Sentence);
    return Verdict();
}

// ---------------------------------------------------------------- subset construction

bool Determinise(const TNfa& Nfa, TDeterminised& Out, TSubsetObserver* Observer, std::size_t MaxStates)
{
    TSubsetStepper Stepper(Nfa);
    Out = TDeterminised();
    Out.Dfa.Symbols = Nfa.Symbols;
    Out.Dfa.Start = 0;
    const int K = Nfa.SymbolCount();
    std::vector<std::uint32_t> Set, Reached, Closed;
    // A machine without states starts from the empty set, so the result still has a state 0. The
    // empty set is treated like the others: it does not accept and leads to itself.
    if (Nfa.Start >= 0) Set.push_back(static_cast<std::uint32_t>(Nfa.Start));
    Stepper.Close(Set);
    Out.Subsets.FindOrAdd(Set);
    if (Observer) Observer->Start(Out.Subsets);
    // The store doubles as the queue: sets added in the loop raise Count() and are visited later,
    // so subsets are numbered in order of discovery. Next is filled row by row, so the target of
    // state From on a column is at From * K + Column; with K = 2, state 3 on column 1 is Next[7].
    for (std::size_t From = 0; From < Out.Subsets.Count(); ++From) {
        const auto Members = Out.Subsets.Subset(From);
        Out.Dfa.Accepting.push_back(
            std::any_of(Members.begin(), Members.end(), [&Nfa](std::uint32_t S) { return Nfa.Accepting[S] != 0; }));
        for (int Column = 0; Column < K; ++Column) {
            // The store may move its members as it grows: step from a copy.
            Set.assign(Out.Subsets.Subset(From).begin(), Out.Subsets.Subset(From).end());
            Stepper.Step(Set, Column, Reached, Closed);
            const auto [To, New] = Out.Subsets.FindOrAdd(Closed);
            Out.Dfa.Next.push_back(static_cast<std::int32_t>(To));
            if (Observer) {
                TSubsetStep Step;
                Step.From = static_cast<std::int32_t>(From);
                Step.Column = Column;
                Step.Symbol = static_cast<unsigned char>(Nfa.Symbols[static_cast<std::size_t>(Column)]);
                Step.To = static_cast<std::int32_t>(To);
                Step.New = New;
                Step.Reached = Reached;
                Observer->Step(Step, Out.Subsets);
            }
            // Out is left unfinished on false: the last row may be short and later subsets have no
            // rows or Accepting entries. The observer has already been told of the step that
            // passed the limit.
            if (New && Out.Subsets.Count() > MaxStates) return false;
        }
    }
    return true;
}

std::vector<std::string> StateLabels(const TMachine& Machine)
{
    std::vector<std::string> Labels;
    Labels.reserve(Machine.States.size());
    for (std::size_t s = 0; s < Machine.States.size(); ++s)
        Labels.push_back(Machine.States[s]->Name.empty() ? "q" + std::to_string(s) : Machine.States[s]->Name);
    return Labels;
}

// Subset {0, 2} with names q0, q1, B becomes "{q0,B}", and the empty subset "{}". A member beyond
// the list of names falls back to q and its number.
std::string SubsetName(std::span<const std::uint32_t> Subset, const std::vector<std::string>& StateNames)
{
    std::string Name = "{";
    for (std::size_t i = 0; i < Subset.size(); ++i) {
        if (i > 0) Name += ',';
        Name += Subset[i] < StateNames.size() ? StateNames[Subset[i]] : "q" + std::to_string(Subset[i]);
    }
    Name += '}';
    return Name;
}

std::unique_ptr<TMachine> MachineOfDeterminised(const TDeterminised& Result, const std::vector<std::string>& StateNames,
                                                const TPictureSource* GraphicLibrary)
{
    // The start is state 0, so the machine keeps the subsets' numbering.
    auto Machine = MachineOfDfa(Result.Dfa, GraphicLibrary);
    for (std::size_t k = 0; k < Machine->States.size(); ++k)
        Machine->States[k]->Name = SubsetName(Result.Subsets.Subset(k), StateNames);
    return Machine;
}

// MaxStates matters just for nondeterministic machines; a deterministic one is converted through
// its run table and gives true. On false, Out still receives the unfinished automaton and must not
// be run.
bool LanguageDfa(const TMachine& Machine, TDfa& Out, std::size_t MaxStates)
{
    if (!Machine.Nondeterministic) {
        Out = DfaOfRunTable(TRunTable(Machine, false));
        return true;
    }
    TDeterminised Result;
    const bool Done = Determinise(NfaOfMachine(Machine), Result, nullptr, MaxStates);
    Out = std::move(Result.Dfa);
    return Done;
}

std::unique_ptr<TMachine> DeterministicMachine(const TMachine& Machine)
{
    // Held until the return, so that the subsets and the state labels used to name them are read
    // from the same condition of the machine.
    TMachineGuard Guard(MachineLock());
    if (!Machine.Nondeterministic) {
        TQuietReport Quiet;
        // A deterministic machine is copied by saving it to bytes and loading them again. A load
        // that yields no machine is reported as std::bad_alloc.
        auto Copy = LoadMachineBytes(SerializeMachine(Machine), Machine.GraphicLibrary, Quiet).Machine;
        if (!Copy) throw std::bad_alloc();
        return Copy;
    }
    TDeterminised Result;
    if (!Determinise(NfaOfMachine(Machine), Result, nullptr, MaxDeterminisedStates)) throw TTooManySubsets();
    return MachineOfDeterminised(Result, StateLabels(Machine), Machine.GraphicLibrary);
}

std::unique_ptr<TMachineRecords> DeterminisedRecords(const TMachineRecords& Records)
{
    // Null means that the records are deterministic already and the caller can go on using them;
    // it does not signal a failure.
    if (!Records.IsNondeterministic()) return nullptr;
    const auto Machine = MachineOfRecords(Records, nullptr);
    TDeterminised Result;
    if (!Determinise(NfaOfMachine(*Machine), Result, nullptr, MaxDeterminisedStates)) throw TTooManySubsets();
    TQuietReport Quiet;
    auto Deterministic = LoadMachineRecordsFromBytes(MachineFileOfDfa(Result.Dfa), Quiet).Records;
    if (!Deterministic) throw std::bad_alloc();
    return Deterministic;
}

// For a deterministic machine the states keep their list positions, including those no run
// reaches. For a nondeterministic one the numbers are those of Determinise, in order of discovery.
TDfa ListOrderDfa(const TMachine& Machine)
{
    const TNfa Nfa = NfaOfMachine(Machine);
    if (Machine.Nondeterministic) {
        TDeterminised Result;
        if (!Determinise(Nfa, Result, nullptr, MaxDeterminisedStates)) throw TTooManySubsets();
        // A member of a local is not moved implicitly on return, so std::move is what avoids
        // copying the arrays.
        return std::move(Result.Dfa);
    }
    TDfa Dfa;
    Dfa.Symbols = Nfa.Symbols;
    Dfa.Start = 0;
    Dfa.Accepting = Nfa.Accepting;
    const int K = Nfa.SymbolCount();
    for (std::int32_t s = 0; s < Nfa.StateCount; ++s)
        for (int c = 0; c < K; ++c) {
            const auto Targets = Nfa.Moves(static_cast<std::uint32_t>(s), c);
            // The result needs a target in each cell, so a missing one is refused. End states
            // never get here, as NfaOfMachine gives them a loop on each symbol.
            if (Targets.empty()) throw std::invalid_argument("the machine is incomplete");
            Dfa.Next.push_back(static_cast<std::int32_t>(Targets.front()));
        }
    return Dfa;
}

// Marks the transitions that any run on Sentence can take, including runs that die out later.
// Entries of Taken are set and never cleared, so calls for several sentences add up. Stepper must
// have been made for a machine with the same states and moves.
void MarkPathTransitions(const TNfa& Nfa, std::string_view Sentence, std::vector<std::uint8_t>& Taken,
                         TSubsetStepper& Stepper)
{
    if (Nfa.Start < 0) return;
    const auto Mark = [&Taken](std::int32_t Transition) {
        // Skips the -1 of an end state's loop, which has no transition to mark.
        if (Transition >= 0 && static_cast<std::size_t>(Transition) < Taken.size()) Taken[static_cast<std::size_t>(Transition)] = 1;
    };
    const auto MarkEpsilons = [&](const std::vector<std::uint32_t>& Set) {
        for (std::uint32_t S : Set)
            for (std::uint32_t E = Nfa.EpsilonStart[S]; E < Nfa.EpsilonStart[S + 1]; ++E) Mark(Nfa.EpsilonTransition[E]);
    };
    std::vector<std::uint32_t> Set{static_cast<std::uint32_t>(Nfa.Start)}, Reached, Closed;
    Stepper.Close(Set);
    MarkEpsilons(Set);
    for (unsigned char Symbol : Sentence) {
        const int Column = Nfa.ColumnOf(Symbol);
        // A byte outside the alphabet, or no state left to stand on, ends the marking; what was
        // marked up to there stays.
        if (Column < 0 || Set.empty()) return;
        const std::size_t K = Nfa.Symbols.size();
        // The moves are marked from the set before the symbol is read, so this has to precede the
        // step that replaces Set.
        for (std::uint32_t S : Set) {
            const std::size_t Cell = static_cast<std::size_t>(S) * K + static_cast<std::size_t>(Column);
            for (std::uint32_t M = Nfa.MoveStart[Cell]; M < Nfa.MoveStart[Cell + 1]; ++M) Mark(Nfa.MoveTransition[M]);
        }
        Stepper.Step(Set, Column, Reached, Closed);
        Set.swap(Closed);
        MarkEpsilons(Set);
    }
}

std::vector<std::optional<std::string>> PathSentences(const TNfa& Nfa, std::size_t TransitionCount)
{
    std::vector<std::optional<std::string>> Result(TransitionCount);
    if (Nfa.Start < 0) return Result;
    const std::size_t N = static_cast<std::size_t>(Nfa.StateCount), K = Nfa.Symbols.size();
    // Each state's shortlex-least sentence: the state it was first reached
    // from and the column (-1: by epsilon moves, the same sentence), and the
    // rank of that sentence among all in shortlex order.
    std::vector<std::int32_t> Parent(N, -1), Column(N, -1), Rank(N, -1);
    std::vector<std::uint32_t> Order;
    std::int32_t Ranks = 0;
    const auto Reach = [&](std::uint32_t From, std::uint32_t State, int On, std::int32_t WithRank) {
        // The state and all its epsilon moves reach, under one sentence.
        std::vector<std::uint32_t> Stack{State};
        // Just the first state popped was entered by reading column On; those after it came by
        // epsilon moves and get column -1, so Spell adds no symbol for them.
        bool First = true;
        while (!Stack.empty()) {
            const std::uint32_t S = Stack.back();
            Stack.pop_back();
            if (Rank[S] >= 0) continue;
            Rank[S] = WithRank;
            Parent[S] = static_cast<std::int32_t>(From);
            Column[S] = First ? On : -1;
            if (!First) Parent[S] = static_cast<std::int32_t>(From);
            First = false;
            Order.push_back(S);
            for (std::uint32_t T : Nfa.Epsilons(S)) Stack.push_back(T);
            // The next state popped gets this one as its parent even if another state's epsilon
            // move led to it. That is harmless for Spell, since all states of one call share one
            // sentence.
            From = S;
        }
    };
    Reach(static_cast<std::uint32_t>(Nfa.Start), static_cast<std::uint32_t>(Nfa.Start), -1, Ranks++);
    // Reach has made the start its own parent; without this reset Spell would never leave its
    // loop.
    Parent[static_cast<std::size_t>(Nfa.Start)] = -1;
    for (std::size_t Head = 0; Head < Order.size(); ++Head) {
        const std::uint32_t S = Order[Head];
        for (std::size_t C = 0; C < K; ++C) {
            const std::int32_t Before = Ranks;
            bool Added = false;
            for (std::uint32_t T : Nfa.Moves(S, static_cast<int>(C)))
                if (Rank[T] < 0) {
                    Reach(S, T, static_cast<int>(C), Before);
                    Added = true;
                }
            if (Added) ++Ranks;
        }
    }
    // Walks the parents back to the start, collecting symbols last to first, and reverses them at
    // the end.
    const auto Spell = [&](std::uint32_t State) {
        std::string Text;
        for (std::int32_t S = static_cast<std::int32_t>(State); S >= 0; S = Parent[static_cast<std::size_t>(S)])
            if (Column[static_cast<std::size_t>(S)] >= 0) Text.push_back(Nfa.Symbols[static_cast<std::size_t>(Column[static_cast<std::size_t>(S)])]);
        return std::string(Text.rbegin(), Text.rend());
    };
    // The least (rank of the source's sentence, column) for each transition;
    // column -1 for an epsilon transition, read after the same sentence.
    std::vector<std::pair<std::int32_t, int>> Best(TransitionCount, {-1, 0});
    std::vector<std::uint32_t> Via(TransitionCount, 0);
    // Keeps the smallest pair for a transition, comparing ranks first and columns second: (3, -1)
    // comes before (3, 0), and that before (4, -1). A transition reading both a and b is offered
    // once for each and keeps a. Order holds just ranked states, so a negative rank in Best can
    // mean that nothing was offered yet.
    const auto Offer = [&](std::int32_t Transition, std::uint32_t From, int On) {
        if (Transition < 0 || static_cast<std::size_t>(Transition) >= TransitionCount) return;
        const std::pair<std::int32_t, int> Key{Rank[From], On};
        auto& Old = Best[static_cast<std::size_t>(Transition)];
        if (Old.first < 0 || Key < Old) {
            Old = Key;
            Via[static_cast<std::size_t>(Transition)] = From;
        }
    };
    for (std::uint32_t S : Order) {
        for (std::uint32_t E = Nfa.EpsilonStart[S]; E < Nfa.EpsilonStart[S + 1]; ++E) Offer(Nfa.EpsilonTransition[E], S, -1);
        for (std::size_t C = 0; C < K; ++C) {
            const std::size_t Cell = S * K + C;
            for (std::uint32_t M = Nfa.MoveStart[Cell]; M < Nfa.MoveStart[Cell + 1]; ++M)
                Offer(Nfa.MoveTransition[M], S, static_cast<int>(C));
        }
    }
    for (std::size_t T = 0; T < TransitionCount; ++T) {
        // A transition that was never offered stays without a value, which differs from an empty
        // sentence: an epsilon transition leaving the start gets "".
        if (Best[T].first < 0) continue;
        std::string Text = Spell(Via[T]);
        // The source's sentence is followed by the transition's own symbol. If state 1 is reached
        // by a, its transition on b gets "ab"; an epsilon transition from there gets "a".
        if (Best[T].second >= 0) Text.push_back(Nfa.Symbols[static_cast<std::size_t>(Best[T].second)]);
        Result[T] = std::move(Text);
    }
    return Result;
}
