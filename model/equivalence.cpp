// Breadth-first walk of the reachable part of the product of the two run
// tables, symbols in ascending order: pairs are found in the shortlex order of
// the shortest sentences reaching them, so the first pair whose verdicts
// differ ends the walk with the least counterexample. Time and memory are
// linear in the reachable pairs times the symbols.
#include "model/equivalence.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "base/large_buffer.h"
#include "model/machine.h"
#include "model/machine_records.h"
#include "model/run_table.h"

namespace {

// A set of 64-bit keys, open addressing over a flat array (a key is never
// ~0, which marks an empty slot).
class TKeySet {
public:
    TKeySet() { Resize(1024); }

    // False when Key was there already.
    bool Insert(std::uint64_t Key) {
        if ((Count + 1) * 2 > Slots.size()) Resize(Slots.size() * 2);
        std::size_t Slot = Hash(Key);
        while (Slots[Slot] != Empty) {
            if (Slots[Slot] == Key) return false;
            Slot = (Slot + 1) & Mask;
        }
        Slots[Slot] = Key;
        ++Count;
        return true;
    }

private:
    static constexpr std::uint64_t Empty = ~std::uint64_t{0};

    std::size_t Hash(std::uint64_t Key) const {
        return static_cast<std::size_t>((Key * 0x9E3779B97F4A7C15ull) >> Shift);
    }
    void Resize(std::size_t Size) {
        std::vector<std::uint64_t> Old = LargeVector<std::uint64_t>(Size, Empty);
        Old.swap(Slots);
        Mask = Size - 1;
        Shift = 64 - __builtin_ctzll(Size);
        for (std::uint64_t Key : Old) {
            if (Key == Empty) continue;
            std::size_t Slot = Hash(Key);
            while (Slots[Slot] != Empty) Slot = (Slot + 1) & Mask;
            Slots[Slot] = Key;
        }
    }

    std::vector<std::uint64_t> Slots;
    std::size_t Count = 0;
    std::size_t Mask = 0;
    int Shift = 64;
};

// The pairs met so far. Most states of the first machine meet one state of
// the second (always, when both machines are minimal and equivalent), so
// each keeps its first partner in a flat array, a quarter of the memory of
// a hash table and one access; only further partners go to a hash set.
class TPairSet {
public:
    TPairSet(std::int32_t FirstStates, std::int32_t SecondStates)
        : Partner(LargeVector<std::int32_t>(static_cast<std::size_t>(FirstStates), -1)), Width(static_cast<std::uint64_t>(SecondStates)) {}

    // False when the pair was met already.
    bool Insert(std::int32_t A, std::int32_t B) {
        std::int32_t& P = Partner[A];
        if (P == B) return false;
        if (P < 0) {
            P = B;
            return true;
        }
        return Others.Insert(static_cast<std::uint64_t>(A) * Width + static_cast<std::uint64_t>(B));
    }
    void Prefetch(std::int32_t A) const { __builtin_prefetch(&Partner[A]); }

private:
    std::vector<std::int32_t> Partner;
    std::uint64_t Width;
    TKeySet Others;
};

}  // namespace

TLanguageComparison CompareLanguages(const TRunTable& A, const TRunTable& B)
{
    if (A.Symbols() != B.Symbols()) throw std::invalid_argument("run tables over different symbols");
    const int K = A.SymbolCount();

    // Pair number i: states PairA[i], PairB[i], reached from pair Parent[i]
    // on column Column[i]. The arrays are also the queue.
    std::vector<std::int32_t> PairA{A.Start()}, PairB{B.Start()}, Parent{-1};
    std::vector<std::uint8_t> Column{0};
    const std::size_t Expected = static_cast<std::size_t>(std::max(A.StateCount(), B.StateCount()));
    for (auto* V : {&PairA, &PairB, &Parent}) ReserveLarge(*V, Expected);
    ReserveLarge(Column, Expected);
    TPairSet Met(A.StateCount(), B.StateCount());
    Met.Insert(A.Start(), B.Start());
    const std::int32_t* TA = A.Targets().data();
    const std::int32_t* TB = B.Targets().data();
    auto RowA = [&](std::size_t i) { return TA + static_cast<std::size_t>(PairA[i]) * K; };
    auto RowB = [&](std::size_t i) { return TB + static_cast<std::size_t>(PairB[i]) * K; };

    // On large machines each pair's rows and what is known of its
    // successors are far apart in memory: rows are fetched early for the
    // pairs a few places ahead in the queue, the rest for those nearer.
    constexpr std::size_t RowsAhead = 16, SlotsAhead = 8;
    std::int32_t Found = -1;
    if (A.IsAccepting(A.Start()) != B.IsAccepting(B.Start())) Found = 0;
    for (std::size_t Head = 0; Found < 0 && Head < PairA.size(); ++Head) {
        if (Head + RowsAhead < PairA.size()) {
            __builtin_prefetch(RowA(Head + RowsAhead));
            __builtin_prefetch(RowB(Head + RowsAhead));
        }
        if (Head + SlotsAhead < PairA.size()) {
            const std::int32_t *NA = RowA(Head + SlotsAhead), *NB = RowB(Head + SlotsAhead);
            for (int j = 0; j < K; ++j) {
                Met.Prefetch(NA[j]);
                __builtin_prefetch(&A.AcceptingFlags()[NA[j]]);
                __builtin_prefetch(&B.AcceptingFlags()[NB[j]]);
            }
        }
        const std::int32_t *NA = RowA(Head), *NB = RowB(Head);
        for (int j = 0; j < K; ++j) {
            std::int32_t New = static_cast<std::int32_t>(PairA.size());
            if (!Met.Insert(NA[j], NB[j])) continue;
            PairA.push_back(NA[j]);
            PairB.push_back(NB[j]);
            Parent.push_back(static_cast<std::int32_t>(Head));
            Column.push_back(static_cast<std::uint8_t>(j));
            if (A.IsAccepting(NA[j]) != B.IsAccepting(NB[j])) {
                Found = New;
                break;
            }
        }
    }

    TLanguageComparison Result;
    if (Found < 0) return Result;
    Result.Equivalent = false;
    Result.AcceptedByFirst = A.IsAccepting(PairA[Found]);
    for (std::int32_t i = Found; Parent[i] >= 0; i = Parent[i]) Result.Counterexample.push_back(static_cast<char>(A.Symbol(Column[i])));
    std::reverse(Result.Counterexample.begin(), Result.Counterexample.end());
    return Result;
}

TLanguageComparison CompareLanguages(const TMachine& First, const TMachine& Second)
{
    std::string Union = (First.Alphabet | Second.Alphabet).ToText();
    TRunTable A(First, Union, false), B(Second, Union, false);
    return CompareLanguages(A, B);
}

TLanguageComparison CompareLanguages(const TMachineRecords& First, const TMachineRecords& Second)
{
    std::string Union = (First.Alphabet | Second.Alphabet).ToText();
    TRunTable A(First, Union, false), B(Second, Union, false);
    return CompareLanguages(A, B);
}
