#include "model/symbol_text.h"

namespace {
constexpr const char* RangeDash = "\xE2\x80\x93";  // U+2013 in UTF-8, as labels are drawn
constexpr int MinimumRun = 3;
}  // namespace

std::string CompactSymbolText(const TSymbolSet& Symbols) {
    std::string Text;
    int Code = 0;
    while (Code < 256) {
        if (!Symbols.Contains(static_cast<unsigned char>(Code))) {
            ++Code;
            continue;
        }
        int End = Code;
        while (End + 1 < 256 && Symbols.Contains(static_cast<unsigned char>(End + 1))) ++End;
        if (End - Code + 1 >= MinimumRun) {
            Text += static_cast<char>(Code);
            Text += RangeDash;
            Text += static_cast<char>(End);
        } else {
            for (int C = Code; C <= End; ++C) Text += static_cast<char>(C);
        }
        Code = End + 1;
    }
    return Text;
}
