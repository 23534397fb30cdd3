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

#include "model/machine.h"
#include "model/run_table.h"

namespace {

// Pair -> number of the pair, open addressing over a flat array (a pair key
// is never ~0, which marks an empty slot).
class TPairIndex {
public:
    TPairIndex() { Resize(1024); }

    // The number stored for Key, or inserts Candidate and returns -1.
    std::int32_t FindOrInsert(std::uint64_t Key, std::int32_t Candidate) {
        if ((Count + 1) * 2 > Keys.size()) Resize(Keys.size() * 2);
        std::size_t Slot = Hash(Key);
        while (Keys[Slot] != Empty) {
            if (Keys[Slot] == Key) return Values[Slot];
            Slot = (Slot + 1) & Mask;
        }
        Keys[Slot] = Key;
        Values[Slot] = Candidate;
        ++Count;
        return -1;
    }

private:
    static constexpr std::uint64_t Empty = ~std::uint64_t{0};

    std::size_t Hash(std::uint64_t Key) const {
        return static_cast<std::size_t>((Key * 0x9E3779B97F4A7C15ull) >> Shift);
    }
    void Resize(std::size_t Size) {
        std::vector<std::uint64_t> OldKeys(Size, Empty);
        std::vector<std::int32_t> OldValues(Size);
        OldKeys.swap(Keys);
        OldValues.swap(Values);
        Mask = Size - 1;
        Shift = 64 - __builtin_ctzll(Size);
        for (std::size_t i = 0; i < OldKeys.size(); ++i) {
            if (OldKeys[i] == Empty) continue;
            std::size_t Slot = Hash(OldKeys[i]);
            while (Keys[Slot] != Empty) Slot = (Slot + 1) & Mask;
            Keys[Slot] = OldKeys[i];
            Values[Slot] = OldValues[i];
        }
    }

    std::vector<std::uint64_t> Keys;
    std::vector<std::int32_t> Values;
    std::size_t Count = 0;
    std::size_t Mask = 0;
    int Shift = 64;
};

}  // namespace

TLanguageComparison CompareLanguages(const TRunTable& A, const TRunTable& B)
{
    if (A.Symbols() != B.Symbols()) throw std::invalid_argument("run tables over different symbols");
    const int K = A.SymbolCount();
    const std::uint64_t Width = static_cast<std::uint64_t>(B.StateCount());

    // Pair number i: states PairA[i], PairB[i], reached from pair Parent[i]
    // on column Column[i]. The arrays are also the queue.
    std::vector<std::int32_t> PairA{A.Start()}, PairB{B.Start()}, Parent{-1};
    std::vector<std::uint8_t> Column{0};
    TPairIndex Index;
    Index.FindOrInsert(A.Start() * Width + B.Start(), 0);

    std::int32_t Found = -1;
    if (A.IsAccepting(A.Start()) != B.IsAccepting(B.Start())) Found = 0;
    for (std::size_t Head = 0; Found < 0 && Head < PairA.size(); ++Head) {
        const std::int32_t* RowA = A.Targets().data() + static_cast<std::size_t>(PairA[Head]) * K;
        const std::int32_t* RowB = B.Targets().data() + static_cast<std::size_t>(PairB[Head]) * K;
        for (int j = 0; j < K; ++j) {
            std::int32_t NA = RowA[j], NB = RowB[j];
            std::int32_t New = static_cast<std::int32_t>(PairA.size());
            if (Index.FindOrInsert(NA * Width + NB, New) >= 0) continue;
            PairA.push_back(NA);
            PairB.push_back(NB);
            Parent.push_back(static_cast<std::int32_t>(Head));
            Column.push_back(static_cast<std::uint8_t>(j));
            if (A.IsAccepting(NA) != B.IsAccepting(NB)) {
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
