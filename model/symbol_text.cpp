/*
 * Cuts a symbol set into runs of consecutive codes and turns them into label text. SymbolRuns
 * finds the runs; CompactSymbolText hands them to the header's RunsText with a callback that
 * appends each byte raw, whereas AppendShownSymbol has the same shape but spells control bytes in
 * hex.
 */
#include "model/symbol_text.h"

namespace {
constexpr int MinimumRun = 3;
}  // namespace

void AppendShownSymbol(std::string& Text, unsigned char Symbol) {
    if (Symbol >= 0x20 && Symbol != 0x7F) {
        Text += static_cast<char>(Symbol);
        return;
    }
    static constexpr char Hex[] = "0123456789ABCDEF";
    Text += "\\x";
    Text += Hex[Symbol >> 4];
    Text += Hex[Symbol & 15];
}

std::vector<TSymbolRun> SymbolRuns(const TSymbolSet& Symbols, bool Compact) {
    std::vector<TSymbolRun> Runs;
    // An int, so that it can reach 256 and end the loop; an unsigned char would wrap to 0.
    int Code = 0;
    while (Code < 256) {
        if (!Symbols.Contains(static_cast<unsigned char>(Code))) {
            ++Code;
            continue;
        }
        int End = Code;
        while (End + 1 < 256 && Symbols.Contains(static_cast<unsigned char>(End + 1))) ++End;
        // The codes of "abc" give one run {a, c}; "ab" is too short and gives {a, a} and {b, b}.
        if (Compact && End - Code + 1 >= MinimumRun) {
            Runs.push_back({static_cast<unsigned char>(Code), static_cast<unsigned char>(End)});
        } else {
            for (int C = Code; C <= End; ++C)
                Runs.push_back({static_cast<unsigned char>(C), static_cast<unsigned char>(C)});
        }
        Code = End + 1;
    }
    return Runs;
}

std::string CompactSymbolText(const TSymbolSet& Symbols) {
    return RunsText(SymbolRuns(Symbols, true), RangeDash,
                    [](std::string& Text, unsigned char Symbol) { Text += static_cast<char>(Symbol); });
}
