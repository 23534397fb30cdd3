// The language at a glance: the first sentences a machine accepts (or
// refuses) in shortlex order, and whether it accepts none, finitely many
// (how many) or infinitely many. Sentences are over the machine's alphabet;
// verdicts are the evaluator's.
#pragma once

#include <atomic>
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

// Lets another thread follow a long enumeration and stop it. The window
// builds the TRunTable under MachineLock on its own thread (the table holds
// no reference to the machine), then runs EnumerateSentences on a worker with
// one of these: it polls Found and Length for progress and sets Cancel to
// stop, after which the call returns soon with the sentences found so far.
struct TWordsControl {
    std::atomic<bool> Cancel{false};         // set by any thread
    std::atomic<std::uint64_t> Found{0};     // sentences given to Visit so far
    std::atomic<std::uint64_t> Length{0};    // the sentence length being looked at
};

// Calls Visit with the first Count sentences in shortlex order, fewer when
// there are fewer; Visit returns false to stop. Visit runs on the calling
// thread. Memory stays linear in the table: for each length the states that
// can end a wanted sentence after exactly that many more symbols than their
// shortest way are worked out once (states x alphabet), and a depth-first
// walk guided by them takes no step that leads to no sentence, so each
// sentence costs its length times the alphabet. The shortest sentences need
// no such work at all.
void EnumerateSentences(const TRunTable& Table, bool Accepted, std::uint64_t Count,
                        const std::function<bool(std::string_view)>& Visit, TWordsControl* Control = nullptr);
// The same collected; the machine under MachineLock while its table is built.
std::vector<std::string> FirstSentences(const TMachine& Machine, std::size_t Count, bool Accepted = true,
                                        TWordsControl* Control = nullptr);
