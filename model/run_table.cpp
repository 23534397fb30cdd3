#include "model/run_table.h"

#include <algorithm>

#include "model/machine.h"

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

}  // namespace

TRunTable::TRunTable(const TMachine& Machine, bool RecordTransitions)
    : TRunTable(Machine, Machine.Alphabet.ToText(), RecordTransitions)
{
}

TRunTable::TRunTable(const TMachine& Machine, std::string_view Symbols, bool RecordTransitions, TLocking Locking)
    : Codes(Symbols)
{
    std::unique_lock<std::recursive_mutex> Guard(MachineLock(), std::defer_lock);
    if (Locking == LockMachine) Guard.lock();
    const std::size_t N = Machine.States.size();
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
        if (Machine.Alphabet.Contains(C) && ColumnOf[C] < 0) ColumnOf[C] = static_cast<std::int32_t>(j);
    }
    std::vector<std::int32_t> Inside;  // columns whose code the machine reads
    for (std::size_t j = 0; j < K; ++j)
        if (Machine.Alphabet.Contains(Symbol(static_cast<int>(j)))) Inside.push_back(static_cast<std::int32_t>(j));

    TAddressIndex StateIndex(N);
    for (std::size_t i = 0; i < N; ++i) {
        if (i + 16 < N) StateIndex.Prefetch(Machine.States[i + 16].get());
        StateIndex.Insert(Machine.States[i].get(), static_cast<std::int32_t>(i));
    }
    TAddressIndex EventIndex(RecordTransitions ? Machine.Events.size() : 0);
    if (RecordTransitions)
        for (std::size_t i = 0; i < Machine.Events.size(); ++i)
            EventIndex.Insert(Machine.Events[i], static_cast<std::int32_t>(i));
    auto TargetOf = [&](const TStateEvent* E) -> std::int32_t {
        if (!E || !E->Target) return Refuse;
        std::int32_t T = StateIndex.Find(E->Target);
        return T < 0 ? Refuse : T;
    };
    auto IndexOf = [&](const TStateEvent* E) -> std::int32_t { return E ? EventIndex.Find(E) : -1; };

    NextState.assign((N + 2) * K, Refuse);
    Accepting.assign(N + 2, 0);
    if (RecordTransitions) Taken.assign((N + 2) * K, -1);
    Accepting[Accept] = 1;
    for (std::int32_t j : Inside) NextState[Accept * K + j] = Accept;

    // One pass over each state's own list per row: the last else transition
    // fills the row, then the symbol transitions in list order claim their
    // symbols, the first claim winning, as FindEvent decides.
    std::vector<std::uint8_t> Claimed(K);
    // On a large machine the state objects, their lists, the transitions and
    // the index slots of their targets all lie anywhere in memory: each is
    // fetched for a state a few rows ahead, in the order they depend on.
    const auto& List = Machine.States;
    auto Ahead = [&](std::size_t i, std::size_t Distance) { return i + Distance < N ? List[i + Distance].get() : nullptr; };
    for (std::size_t i = 0; i < N; ++i) {
        if (const TState* A = Ahead(i, 12)) __builtin_prefetch(A);
        if (const TState* A = Ahead(i, 8)) __builtin_prefetch(A->Events.data());
        if (const TState* A = Ahead(i, 4))
            for (const auto& E : A->Events) __builtin_prefetch(E.get());
        if (const TState* A = Ahead(i, 2))
            for (const auto& E : A->Events) StateIndex.Prefetch(E->Target);
        const TState& S = *List[i];
        std::int32_t* Row = NextState.data() + i * K;
        std::int32_t* TakenRow = RecordTransitions ? Taken.data() + i * K : nullptr;
        Accepting[i] = S.Kind == skAccept || S.Kind == skAcceptAndEnd;
        if (S.Kind == skAcceptAndEnd) {
            for (std::int32_t j : Inside) Row[j] = Accept;
            continue;
        }
        if (S.Kind == skFailAndEnd) continue;

        const TStateEvent* Else = nullptr;
        for (const auto& E : S.Events)
            if (E->Kind == ekElse) Else = E.get();
        if (Else) {
            std::int32_t T = TargetOf(Else), I = IndexOf(Else);
            for (std::int32_t j : Inside) {
                Row[j] = T;
                if (TakenRow) TakenRow[j] = I;
            }
        }
        std::fill(Claimed.begin(), Claimed.end(), 0);
        for (const auto& E : S.Events) {
            if (E->Kind != ekNormal) continue;
            std::int32_t T = -2, I = -2;  // looked up on the first claim only
            for (int w = 0; w < 4; ++w) {
                for (std::uint64_t Bits = E->Symbols.Word(w); Bits; Bits &= Bits - 1) {
                    std::int32_t j = ColumnOf[w * 64 + __builtin_ctzll(Bits)];
                    if (j < 0 || Claimed[j]) continue;
                    if (T == -2) {
                        T = TargetOf(E.get());
                        I = IndexOf(E.get());
                    }
                    Claimed[j] = 1;
                    Row[j] = T;
                    if (TakenRow) TakenRow[j] = I;
                }
            }
        }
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
