#include "model/run_table.h"

#include <algorithm>
#include <utility>

#include "base/large_buffer.h"
#include "model/machine.h"
#include "model/machine_records.h"

namespace {

// Object address -> number, open addressing over one flat array: cheaper
// than a node-based map when a machine has millions of states.
class TAddressIndex {
public:
    explicit TAddressIndex(std::size_t Count) {
        std::size_t Size = 16;
        while (Size < Count * 2) Size *= 2;
        Slots.assign(Size, {0, -1});
        Mask = Size - 1;
        Shift = 64 - __builtin_ctzll(Size);
    }
    void Insert(const void* Address, std::int32_t Value) {
        auto Key = reinterpret_cast<std::uintptr_t>(Address);
        std::size_t Slot = Hash(Key);
        while (Slots[Slot].Key != 0 && Slots[Slot].Key != Key) Slot = (Slot + 1) & Mask;
        if (Slots[Slot].Key == 0) Slots[Slot] = {Key, Value};  // the first position of an address counts
    }
    void Prefetch(const void* Address) const {
        __builtin_prefetch(&Slots[Hash(reinterpret_cast<std::uintptr_t>(Address))]);
    }
    std::int32_t Find(const void* Address) const {
        auto Key = reinterpret_cast<std::uintptr_t>(Address);
        for (std::size_t Slot = Hash(Key);; Slot = (Slot + 1) & Mask) {
            if (Slots[Slot].Key == Key) return Slots[Slot].Value;
            if (Slots[Slot].Key == 0) return -1;
        }
    }

private:
    std::size_t Hash(std::uintptr_t Key) const {
        return static_cast<std::size_t>((Key * 0x9E3779B97F4A7C15ull) >> Shift);
    }
    struct TSlot {
        std::uintptr_t Key;
        std::int32_t Value;
    };
    std::vector<TSlot> Slots;
    std::size_t Mask = 0;
    int Shift = 60;
};

// Calls Visit for each code of a set, or of a text (where codes may repeat).
template <class TVisit>
void ForEachCode(const TSymbolSet& Symbols, TVisit Visit) {
    for (int w = 0; w < 4; ++w)
        for (std::uint64_t Bits = Symbols.Word(w); Bits; Bits &= Bits - 1)
            Visit(static_cast<unsigned char>(w * 64 + __builtin_ctzll(Bits)));
}
template <class TVisit>
void ForEachCode(std::string_view Symbols, TVisit Visit) {
    for (char C : Symbols) Visit(static_cast<unsigned char>(C));
}

// A machine's states and transitions as the table is filled from them:
// objects, looked up by address, or a file's records, which name states by
// number. Each view gives a state's kind and walks its own transitions in
// list order, handing over the kind, the symbols (a set, or a file's text)
// and a way to learn the target and the transition's number (needed only
// for a symbol claimed).
class TObjectView {
public:
    TObjectView(const TMachine& Machine, bool RecordTransitions)
        : List(Machine.States), StateIndex(List.size()), TransitionIndex(RecordTransitions ? Machine.Transitions.size() : 0),
          Refuse(static_cast<std::int32_t>(List.size() + 1)) {
        for (std::size_t i = 0; i < List.size(); ++i) {
            if (i + 16 < List.size()) StateIndex.Prefetch(List[i + 16].get());
            StateIndex.Insert(List[i].get(), static_cast<std::int32_t>(i));
        }
        if (RecordTransitions)
            for (std::size_t i = 0; i < Machine.Transitions.size(); ++i)
                TransitionIndex.Insert(Machine.Transitions[i], static_cast<std::int32_t>(i));
    }
    std::size_t Count() const { return List.size(); }
    TStateKind Kind(std::size_t i) const { return List[i]->Kind; }
    // On a large machine the state objects, their lists, the transitions
    // and the index slots of their targets all lie anywhere in memory: each
    // is fetched for a state a few rows ahead, in the order they depend on.
    void Prefetch(std::size_t i) const {
        if (const TState* A = Ahead(i, 12)) __builtin_prefetch(A);
        if (const TState* A = Ahead(i, 8)) __builtin_prefetch(A->Transitions.data());
        if (const TState* A = Ahead(i, 4))
            for (const auto& E : A->Transitions) __builtin_prefetch(E.get());
        if (const TState* A = Ahead(i, 2))
            for (const auto& E : A->Transitions) StateIndex.Prefetch(E->Target);
    }
    template <class TVisit>
    void ForEachTransition(std::size_t i, TVisit Visit) const {
        for (const auto& E : List[i]->Transitions) {
            const TTransition* Transition = E.get();
            Visit(Transition->Kind, Transition->Symbols, [&] {
                std::int32_t T = Transition->Target ? StateIndex.Find(Transition->Target) : -1;
                return std::pair<std::int32_t, std::int32_t>{T < 0 ? Refuse : T, TransitionIndex.Find(Transition)};
            });
        }
    }

private:
    const TState* Ahead(std::size_t i, std::size_t Distance) const {
        return i + Distance < List.size() ? List[i + Distance].get() : nullptr;
    }
    const std::vector<std::unique_ptr<TState>>& List;
    TAddressIndex StateIndex, TransitionIndex;
    std::int32_t Refuse;
};

class TRecordView {
public:
    explicit TRecordView(const TMachineRecords& Records) : Records(Records) {}
    std::size_t Count() const { return static_cast<std::size_t>(Records.StateCount()); }
    TStateKind Kind(std::size_t i) const { return Records.State(static_cast<std::int32_t>(i)).Kind; }
    void Prefetch(std::size_t) const {}  // records lie in file order
    template <class TVisit>
    void ForEachTransition(std::size_t i, TVisit Visit) const {
        for (std::int32_t k : Records.OwnTransitions(static_cast<std::int32_t>(i))) {
            const TMachineRecords::TStep E = Records.Step(k);
            Visit(E.Kind, E.Symbols, [&] { return std::pair<std::int32_t, std::int32_t>{E.Target, k}; });
        }
    }

private:
    const TMachineRecords& Records;
};

}  // namespace

TRunTable::TRunTable(const TMachine& Machine, bool RecordTransitions)
    : TRunTable(Machine, Machine.Alphabet.ToText(), RecordTransitions)
{
}

TRunTable::TRunTable(const TMachine& Machine, std::string_view Symbols, bool RecordTransitions)
    : Codes(Symbols)
{
    TMachineGuard Guard(MachineLock());
    Fill(TObjectView(Machine, RecordTransitions), Machine.Alphabet, RecordTransitions);
}

TRunTable::TRunTable(const TMachineRecords& Records, std::string_view Symbols, bool RecordTransitions)
    : Codes(Symbols)
{
    Fill(TRecordView(Records), Records.Alphabet, RecordTransitions);
}

TRunTable::TRunTable(const TMachineRecords& Records, bool RecordTransitions)
    : TRunTable(Records, Records.Alphabet.ToText(), RecordTransitions)
{
}

template <class TView>
void TRunTable::Fill(const TView& View, const TSymbolSet& Alphabet, bool RecordTransitions)
{
    const std::size_t N = View.Count();
    const std::size_t K = Codes.size();
    States = static_cast<int>(N + 2);
    const std::int32_t Accept = static_cast<std::int32_t>(N);
    const std::int32_t Refuse = static_cast<std::int32_t>(N + 1);
    StartState = N > 0 ? 0 : Refuse;

    // Column of each byte, -1 for bytes outside the machine's alphabet: those
    // always refuse, so no transition needs to be looked at for them.
    // Repeated codes get their first column here and are copied below.
    std::int32_t ColumnOf[256];
    for (auto& C : ColumnOf) C = -1;
    for (std::size_t j = 0; j < K; ++j) {
        unsigned char C = Symbol(static_cast<int>(j));
        if (Alphabet.Contains(C) && ColumnOf[C] < 0) ColumnOf[C] = static_cast<std::int32_t>(j);
    }
    std::vector<std::int32_t> Inside;  // columns whose code the machine reads
    for (std::size_t j = 0; j < K; ++j)
        if (Alphabet.Contains(Symbol(static_cast<int>(j)))) Inside.push_back(static_cast<std::int32_t>(j));

    NextState = LargeVector<std::int32_t>((N + 2) * K, Refuse);
    Accepting = LargeVector<std::uint8_t>(N + 2, 0);
    if (RecordTransitions) Taken = LargeVector<std::int32_t>((N + 2) * K, -1);
    Accepting[Accept] = 1;
    for (std::int32_t j : Inside) NextState[Accept * K + j] = Accept;

    // One pass over each state's own list per row: the last else transition
    // fills the row, then the symbol transitions in list order claim their
    // symbols, the first claim winning, as FindTransition decides.
    std::vector<std::uint8_t> Claimed(K);
    for (std::size_t i = 0; i < N; ++i) {
        View.Prefetch(i);
        const TStateKind Kind = View.Kind(i);
        std::int32_t* Row = NextState.data() + i * K;
        std::int32_t* TakenRow = RecordTransitions ? Taken.data() + i * K : nullptr;
        Accepting[i] = Kind == skAccept || Kind == skAcceptAndEnd;
        if (Kind == skAcceptAndEnd) {
            for (std::int32_t j : Inside) Row[j] = Accept;
            continue;
        }
        if (Kind == skFailAndEnd) continue;

        std::pair<std::int32_t, std::int32_t> Else{-1, -1};
        bool HasElse = false;
        View.ForEachTransition(i, [&](TTransitionKind TransitionKind, const auto&, auto Ends) {
            if (TransitionKind == ekElse) {
                Else = Ends();
                HasElse = true;
            }
        });
        if (HasElse)
            for (std::int32_t j : Inside) {
                Row[j] = Else.first;
                if (TakenRow) TakenRow[j] = Else.second;
            }
        std::fill(Claimed.begin(), Claimed.end(), 0);
        View.ForEachTransition(i, [&](TTransitionKind TransitionKind, const auto& Symbols, auto Ends) {
            if (TransitionKind != ekNormal) return;
            std::pair<std::int32_t, std::int32_t> Found{-2, -2};  // looked up on the first claim only
            ForEachCode(Symbols, [&](unsigned char Code) {
                std::int32_t j = ColumnOf[Code];
                if (j < 0 || Claimed[j]) return;
                if (Found.first == -2) Found = Ends();
                Claimed[j] = 1;
                Row[j] = Found.first;
                if (TakenRow) TakenRow[j] = Found.second;
            });
        });
    }

    // A code listed twice behaves the same in both columns.
    for (std::size_t j = 0; j < K; ++j) {
        std::int32_t First = ColumnOf[Symbol(static_cast<int>(j))];
        if (First < 0 || static_cast<std::size_t>(First) == j) continue;
        for (std::size_t s = 0; s < N + 2; ++s) {
            NextState[s * K + j] = NextState[s * K + First];
            if (RecordTransitions) Taken[s * K + j] = Taken[s * K + First];
        }
    }
}

bool TRunTable::Accepts(std::string_view Sentence) const
{
    int ColumnOf[256];
    for (auto& C : ColumnOf) C = -1;
    for (int j = SymbolCount() - 1; j >= 0; --j) ColumnOf[Symbol(j)] = j;
    std::int32_t S = StartState;
    for (unsigned char C : Sentence) {
        if (ColumnOf[C] < 0) return false;
        S = Next(S, ColumnOf[C]);
    }
    return IsAccepting(S);
}
