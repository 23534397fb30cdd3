// Symbol sets as short text for labels: a run of three or more consecutive
// codes reads as a range, "b–z" (an en dash), so an else transition over
// the lower-case letters is not a wall of letters. The writers of other
// formats cut labels into the same runs and spell each symbol their own way.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "model/symbol_set.h"

struct TSymbolRun {
    unsigned char First;
    unsigned char Last;  // First for a single symbol
};

// The symbols in code order: with Compact, three or more consecutive codes
// make one run; otherwise every symbol is a run of its own.
std::vector<TSymbolRun> SymbolRuns(const TSymbolSet& Symbols, bool Compact);

// The runs as text: each symbol through Append(Text, Symbol), the ends of a
// range joined by Dash.
template <typename TAppend>
std::string RunsText(const std::vector<TSymbolRun>& Runs, std::string_view Dash, TAppend Append) {
    std::string Text;
    for (const TSymbolRun& Run : Runs) {
        Append(Text, Run.First);
        if (Run.Last != Run.First) {
            Text += Dash;
            Append(Text, Run.Last);
        }
    }
    return Text;
}

// One symbol as a drawn label shows it: a control byte (below 32, and DEL)
// has no glyph, and a picture's XML may not hold it, so it is spelt "\xHH" as
// the other formats' labels spell it; any other byte is itself.
void AppendShownSymbol(std::string& Text, unsigned char Symbol);

// The en dash in UTF-8, as labels are drawn.
constexpr std::string_view RangeDash = "\xE2\x80\x93";

std::string CompactSymbolText(const TSymbolSet& Symbols);
