/*
 * Turns a label's symbols into runs, and a direction into the number of its quadrant.
 */
#include "interop/label_pieces.h"

#include <cmath>

std::vector<TLabelPiece> LabelPieces(const TTransition& Transition, const TSymbolSet& Alphabet, bool Compact) {
    return SymbolRuns(Transition.LabelSymbols(Alphabet), Compact);
}

int NearestSide(double Degrees) {
    if (!std::isfinite(Degrees)) return 0;
    double D = std::fmod(Degrees, 360.0);
    if (D < 0) D += 360.0;
    // For 320 degrees, 365 / 90 floors to 4, which wraps to side 0.
    return static_cast<int>(std::floor((D + 45.0) / 90.0)) % 4;
}
