#include "model/run_table.h"

#include <algorithm>
#include <unordered_map>

#include "model/machine.h"

TRunTable::TRunTable(const TMachine& Machine, bool RecordTransitions)
    : TRunTable(Machine, Machine.Alphabet.ToText(), RecordTransitions)
{
}

TRunTable::TRunTable(const TMachine& Machine, std::string_view Symbols, bool RecordTransitions)
    : Codes(Symbols)
{
    TMachineGuard Guard(MachineLock());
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

    std::unordered_map<const TState*, std::int32_t> StateIndex;
    StateIndex.reserve(N);
    for (std::size_t i = 0; i < N; ++i) StateIndex.emplace(Machine.States[i].get(), static_cast<std::int32_t>(i));
    std::unordered_map<const TStateEvent*, std::int32_t> EventIndex;
    if (RecordTransitions) {
        EventIndex.reserve(Machine.Events.size());
        for (std::size_t i = 0; i < Machine.Events.size(); ++i)
            EventIndex.emplace(Machine.Events[i], static_cast<std::int32_t>(i));
    }
    auto TargetOf = [&](const TStateEvent* E) -> std::int32_t {
        if (!E || !E->Target) return Refuse;
        auto It = StateIndex.find(E->Target);
        return It == StateIndex.end() ? Refuse : It->second;
    };
    auto IndexOf = [&](const TStateEvent* E) -> std::int32_t {
        if (!E) return -1;
        auto It = EventIndex.find(E);
        return It == EventIndex.end() ? -1 : It->second;
    };

    NextState.assign((N + 2) * K, Refuse);
    Accepting.assign(N + 2, 0);
    if (RecordTransitions) Taken.assign((N + 2) * K, -1);
    Accepting[Accept] = 1;
    for (std::int32_t j : Inside) NextState[Accept * K + j] = Accept;

    // One pass over each state's own list per row: the last else transition
    // fills the row, then the symbol transitions in list order claim their
    // symbols, the first claim winning, as FindEvent decides.
    std::vector<std::uint8_t> Claimed(K);
    for (std::size_t i = 0; i < N; ++i) {
        const TState& S = *Machine.States[i];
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
