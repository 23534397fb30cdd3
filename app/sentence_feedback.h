// What the sentence tests tell the user beyond the verdict: the animation's
// speed and pause, the path of the last animated run as text, the first
// symbol of a sentence that is not in the alphabet, and the last sentence
// typed (offered again by the next sentence box).
#pragma once

#include <cstddef>
#include <functional>
#include <limits>
#include <string>

#include "model/run_trace.h"
#include "model/symbol_set.h"

enum class TAnimationSpeed { Slow, Normal, Fast };

// Steps the trace panel lists; a longer run says how many more there were.
constexpr std::size_t MaxTraceLines = 5000;

// Milliseconds between two steps of the marker; Normal is the animation's
// own timing.
int StepDelayFor(TAnimationSpeed Speed);

struct TSentenceFeedback {
    TAnimationSpeed Speed = TAnimationSpeed::Normal;  // remembered
    bool Paused = false;      // kept from one run to the next: a run can start paused
    bool VerdictBar = false;  // remembered: the verdict over the canvas, not in a box
    std::string LastSentence; // remembered
    // The last animated run, from its start on; a run stopped early shows
    // only the symbols the marker had read.
    bool HasTrace = false;
    std::string TraceSentence;
    TRunTrace Trace;
    std::size_t StoppedAfter = NotStopped;
    static constexpr std::size_t NotStopped = std::numeric_limits<std::size_t>::max();
};

// The first symbol of Sentence outside Alphabet as the user typed it (a whole
// UTF-8 character; a stray byte as \xHH) and its position counted in
// characters from 1. False when every byte is in the alphabet.
bool FindForeignSymbol(const std::string& Sentence, const TSymbolSet& Alphabet, std::string& Symbol,
                       std::size_t& Position);

// The trace as lines: the sentence, one "q0 --a--> q1" line a symbol read
// (at most MaxLines of them, then how many more), what was left unread, and
// the verdict naming the final state. A run stopped after StoppedAfter
// symbols lists only those and says where it stopped; one still Running
// lists the symbols read so far and nothing after them. Text gives the
// translated texts.
std::string RunTraceText(const TRunTrace& Trace, const std::string& Sentence,
                         const std::function<std::string(const std::string&)>& Text,
                         std::size_t MaxLines = MaxTraceLines,
                         std::size_t StoppedAfter = TSentenceFeedback::NotStopped, bool Running = false);
