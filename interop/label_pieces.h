// A transition's label cut into pieces, for the writers of other formats:
// each piece one symbol or, in compact labels, a range "b–z" of three or
// more consecutive codes (the same runs the drawn label shows). Each format
// then spells and escapes a symbol its own way.
#pragma once

#include <vector>

#include "model/machine.h"
#include "model/symbol_text.h"

using TLabelPiece = TSymbolRun;

// The symbols the label of Transition shows (an else transition: those it takes).
std::vector<TLabelPiece> LabelPieces(const TTransition& Transition, const TSymbolSet& Alphabet, bool Compact);

// Whether a symbol is printed as itself; the others (controls, DEL and bytes
// above 127, which have no agreed character) are spelt "\xHH".
inline bool IsPlainSymbol(unsigned char Symbol) { return Symbol >= 0x20 && Symbol < 0x7F; }

// Nearest side for a direction in degrees (0 up, clockwise): 0 above,
// 1 right, 2 below, 3 left.
int NearestSide(double Degrees);
