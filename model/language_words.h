// The language at a glance: the first sentences a machine accepts (or
// refuses) in shortlex order, and whether it accepts none, finitely many
// (how many) or infinitely many. Sentences are over the machine's alphabet;
// verdicts are the evaluator's.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class TMachine;
class TRunTable;

enum class TLanguageKind : std::uint8_t { Empty, Finite, Infinite };

struct TLanguageSize {
    TLanguageKind Kind = TLanguageKind::Empty;
    // The number of sentences of a finite language; at most UINT64_MAX, with
    // CountSaturated when the true number is larger still.
    std::uint64_t Count = 0;
    bool CountSaturated = false;
};

// Accepted: the sentences accepted, else the sentences refused.
TLanguageSize LanguageSize(const TRunTable& Table, bool Accepted = true);
TLanguageSize LanguageSize(const TMachine& Machine, bool Accepted = true);  // under MachineLock

// Calls Visit with the first Count sentences in shortlex order, fewer when
// there are fewer; Visit returns false to stop. Sentences are found length by
// length, walking only prefixes that some sentence of that length extends, so
// each one costs its length times the alphabet, after a setup of states x
// alphabet per length tried.
void EnumerateSentences(const TRunTable& Table, bool Accepted, std::uint64_t Count,
                        const std::function<bool(std::string_view)>& Visit);
std::vector<std::string> FirstSentences(const TMachine& Machine, std::size_t Count, bool Accepted = true);
