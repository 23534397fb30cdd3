// Symbol sets as short text for labels: a run of three or more consecutive
// codes reads as a range, "b–z" (an en dash), so an else transition over
// the lower-case letters is not a wall of letters.
#pragma once

#include <string>

#include "model/symbol_set.h"

std::string CompactSymbolText(const TSymbolSet& Symbols);
