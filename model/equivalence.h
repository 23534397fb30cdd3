// Whether two machines accept the same sentences, and if not the
// shortlex-least sentence (shorter first, then byte by byte by code) that
// exactly one of them accepts.
//
// Compared over the union of the two alphabets: a sentence holding a symbol
// outside one machine's alphabet counts as refused by that machine. Machines
// are taken as they are; an incomplete one refuses where no transition fits
// (callers that want complete machines check IsComplete first).
#pragma once

#include <string>

class TMachine;
class TMachineRecords;
class TRunTable;

struct TLanguageComparison {
    bool Equivalent = true;
    std::string Counterexample;    // empty when equivalent (and when the empty sentence differs)
    bool AcceptedByFirst = false;  // which machine accepts the counterexample
};

TLanguageComparison CompareLanguages(const TMachine& First, const TMachine& Second);
// The same on two files' records.
TLanguageComparison CompareLanguages(const TMachineRecords& First, const TMachineRecords& Second);

// The same on two run tables over the same columns, which must be in
// ascending code order for the counterexample to be the shortlex-least.
// Tables with different columns throw std::invalid_argument.
TLanguageComparison CompareLanguages(const TRunTable& First, const TRunTable& Second);
