#include "interop/label_pieces.h"

#include <cmath>

namespace {
constexpr int MinimumRun = 3;  // as the drawn compact label
}  // namespace

std::vector<TLabelPiece> LabelPieces(const TStateEvent& Event, const TSymbolSet& Alphabet, bool Compact) {
    const TSymbolSet Symbols = Event.LabelSymbols(Alphabet);
    std::vector<TLabelPiece> Pieces;
    int Code = 0;
    while (Code < 256) {
        if (!Symbols.Contains(static_cast<unsigned char>(Code))) {
            ++Code;
            continue;
        }
        int End = Code;
        while (End + 1 < 256 && Symbols.Contains(static_cast<unsigned char>(End + 1))) ++End;
        if (Compact && End - Code + 1 >= MinimumRun) {
            Pieces.push_back({static_cast<unsigned char>(Code), static_cast<unsigned char>(End)});
        } else {
            for (int C = Code; C <= End; ++C)
                Pieces.push_back({static_cast<unsigned char>(C), static_cast<unsigned char>(C)});
        }
        Code = End + 1;
    }
    return Pieces;
}

int NearestSide(double Degrees) {
    if (!std::isfinite(Degrees)) return 0;
    double D = std::fmod(Degrees, 360.0);
    if (D < 0) D += 360.0;
    return static_cast<int>(std::floor((D + 45.0) / 90.0)) % 4;
}
