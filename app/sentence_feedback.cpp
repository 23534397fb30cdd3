// The sentence tests' steering and feedback: the animation's speed, pause
// and single steps, the last run's trace, the foreign symbol of a refused
// sentence and the sentence offered again.
#include "app/sentence_feedback.h"

#include "model/state_names.h"
#include "render/graphic_library.h"

namespace {

// The length of the UTF-8 character Text[At] starts, or 0 when no whole
// well-formed character starts there.
std::size_t Utf8Length(const std::string& Text, std::size_t At) {
    const auto C = static_cast<unsigned char>(Text[At]);
    const std::size_t Length = C < 0x80 ? 1 : (C & 0xE0) == 0xC0 ? 2 : (C & 0xF0) == 0xE0 ? 3 : (C & 0xF8) == 0xF0 ? 4 : 0;
    if (Length == 0 || At + Length > Text.size()) return 0;
    for (std::size_t I = 1; I < Length; ++I)
        if ((static_cast<unsigned char>(Text[At + I]) & 0xC0) != 0x80) return 0;
    return Length;
}

std::string HexByte(unsigned char C) {
    static const char Hex[] = "0123456789ABCDEF";
    return std::string("\\x") + Hex[C >> 4] + Hex[C & 15];
}

// A symbol of a trace line: printable ASCII as it is, a space as the open
// box, anything else as \xHH, so a copied trace keeps every symbol visible.
std::string SymbolText(unsigned char C) {
    if (C == ' ') return "\xE2\x90\xA3";
    if (C > ' ' && C < 127) return std::string(1, static_cast<char>(C));
    return HexByte(C);
}

}  // namespace

int StepDelayFor(TAnimationSpeed Speed) {
    switch (Speed) {
    case TAnimationSpeed::Slow: return 200;
    case TAnimationSpeed::Fast: return 30;
    case TAnimationSpeed::Normal: break;
    }
    return 80;
}

bool FindForeignSymbol(const std::string& Sentence, const TSymbolSet& Alphabet, std::string& Symbol,
                       std::size_t& Position) {
    std::size_t Characters = 0;
    for (std::size_t At = 0; At < Sentence.size();) {
        ++Characters;
        const std::size_t Length = Utf8Length(Sentence, At);
        const std::size_t Bytes = Length ? Length : 1;
        for (std::size_t I = At; I < At + Bytes; ++I) {
            if (Alphabet.Contains(static_cast<unsigned char>(Sentence[I]))) continue;
            Symbol = Length ? Sentence.substr(At, Length) : HexByte(static_cast<unsigned char>(Sentence[At]));
            Position = Characters;
            return true;
        }
        At += Bytes;
    }
    return false;
}

std::string RunTraceText(const TRunTrace& Trace, const std::string& Sentence,
                         const std::function<std::string(const std::string&)>& Text, std::size_t MaxLines,
                         std::size_t StoppedAfter, bool Running) {
    std::string Out = ReplacePlaceholder(Text("anim_trace_sentence"), "#sentence#",
                                         Sentence.empty() ? Text("anim_trace_empty") : Sentence) + "\n";
    const bool Stopped = StoppedAfter < Trace.Read;
    const std::size_t Steps = Stopped ? StoppedAfter : Trace.Read;
    const std::size_t Shown = std::min({MaxLines, Steps, Trace.Steps.size()});
    for (std::size_t I = 0; I < Shown; ++I) {
        const TRunTraceStep& Step = Trace.Steps[I];
        Out += StateNumberName(Step.From) + " --" + SymbolText(Step.Symbol) + "--> " + StateNumberName(Step.To) + "\n";
    }
    if (Shown < Steps)
        Out += ReplacePlaceholder(Text("anim_trace_more"), "#count#", std::to_string(Steps - Shown)) + "\n";
    // The verdict waits for the marker.
    if (Running) return Out;
    if (Stopped)
        Out += ReplacePlaceholder(Text("anim_trace_stopped"), "#count#", std::to_string(Steps)) + "\n";
    else if (Trace.Read < Sentence.size())
        Out += ReplacePlaceholder(Text("anim_trace_unread"), "#rest#", Sentence.substr(Trace.Read)) + "\n";
    Out += ReplacePlaceholder(Text(Trace.Accepted ? "anim_trace_accepted" : "anim_trace_refused"), "#state#",
                              StateNumberName(Trace.Final));
    return Out;
}
