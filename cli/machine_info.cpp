/*
 * Prints a machine to a stream, either as lines for people or as one JSON object. Both printers
 * hold the machine lock for their whole output and build a TIndices table, which turns the
 * pointers between states and transitions into positions in the machine's lists. They share the
 * helpers for symbol codes, kind names and numbers, so an index or code means the same in both
 * forms. Transitions are described in one list, and each state refers to its own by index.
 */
#include "cli/machine_info.h"
#include "cli/report_text.h"

#include <charconv>
#include <cmath>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

const char* StateKindName(TStateKind Kind) {
    switch (Kind) {
        case skNormal: return "normal";
        case skAccept: return "accept";
        case skAcceptAndEnd: return "acceptAndEnd";
        case skFailAndEnd: return "failAndEnd";
    }
    return "normal";
}

const char* TransitionKindName(TTransitionKind Kind) {
    // Any kind other than these two reads as "normal".
    return Kind == ekElse ? "else" : Kind == ekEpsilon ? "epsilon" : "normal";
}

// Transition ends and own lists by index; a map keeps large machines linear.
class TIndices {
public:
    // The keys are addresses, so the table holds only while the machine's lists stay as they are;
    // the printers build and use it under the machine lock.
    explicit TIndices(const TMachine& Machine) {
        for (std::size_t i = 0; i < Machine.States.size(); ++i)
            States.emplace(Machine.States[i].get(), static_cast<int>(i));
        for (std::size_t i = 0; i < Machine.Transitions.size(); ++i)
            Transitions.emplace(Machine.Transitions[i], static_cast<int>(i));
    }
    int Of(const TState* S) const { return Find(States, S); }
    int Of(const TTransition* E) const { return Find(Transitions, E); }

private:
    template <class TKey>
    static int Find(const std::unordered_map<TKey, int>& Map, TKey Key) {
        auto It = Map.find(Key);
        // A pointer that is not in the lists, null included, comes out as -1 instead of stopping
        // the print.
        return It == Map.end() ? -1 : It->second;
    }
    std::unordered_map<const TState*, int> States;
    std::unordered_map<const TTransition*, int> Transitions;
};

std::string CodeList(const TSymbolSet& Set) {
    std::string Text;
    // unsigned char keeps high codes positive: byte 0xE9 prints as 233, where a signed char would
    // give -23.
    for (unsigned char C : Set.ToText()) {
        if (!Text.empty()) Text += ",";
        Text += std::to_string(C);
    }
    return Text;
}

// Symbols as they read, with codes outside printable ASCII written \xHH.
std::string Printable(const TSymbolSet& Set) {
    if (Set.IsEmpty()) return "none";
    std::string Text;
    for (unsigned char C : Set.ToText()) {
        // The range starts at 0x21, so a space is escaped too and shows as \x20. A backslash
        // becomes \x5C, so that a backslash in the output always begins an escape.
        if (C >= 0x21 && C < 0x7F && C != '\\') {
            Text.push_back(static_cast<char>(C));
        } else {
            char Escape[8];
            std::snprintf(Escape, sizeof Escape, "\\x%02X", C);
            Text += Escape;
        }
    }
    return Text;
}

// The separator lets one routine serve the text form, with spaces, and the JSON form, with commas.
std::string OwnTransitionList(const TState& State, const TIndices& Index, const char* Separator) {
    std::string Text;
    for (const auto& E : State.Transitions) {
        if (!Text.empty()) Text += Separator;
        Text += std::to_string(Index.Of(E.get()));
    }
    return Text;
}

}  // namespace

// An angle as the drawing uses it: the window's arrows take a non-finite
// angle (a crafted file's) as 0.
std::string JsonNumber(double Value) {
    if (!std::isfinite(Value)) return "0";
    // Catches negative zero as well, since -0.0 == 0; to_chars would write it as "-0".
    if (Value == 0) return "0";
    char Buffer[32];
    // Without a precision, to_chars writes the shortest text that reads back as the same double,
    // with a point as decimal sign whatever the locale. That takes at most 24 characters, so the
    // buffer cannot run out. No terminating zero is written, hence the string built up to
    // Result.ptr.
    auto Result = std::to_chars(Buffer, Buffer + sizeof Buffer, Value);
    return std::string(Buffer, Result.ptr);
}

void PrintMachineText(const TMachine& Machine, std::FILE* Out) {
    // Taken before the index table is built, so the pointers mapped are the ones printed.
    TMachineGuard Guard(MachineLock());
    TIndices Index(Machine);
    std::fprintf(Out, "alphabet: %s (codes [%s])\n", Printable(Machine.Alphabet).c_str(),
                 CodeList(Machine.Alphabet).c_str());
    std::fprintf(Out, "first-state arrow angle: %s\n", JsonNumber(Machine.FirstStateArrowAngle).c_str());
    if (Machine.Nondeterministic) std::fputs("nondeterministic\n", Out);
    std::fprintf(Out, "complete: %s\n", Machine.IsComplete() ? "yes" : "no");
    std::fprintf(Out, "states: %zu\n", Machine.States.size());
    for (std::size_t i = 0; i < Machine.States.size(); ++i) {
        const TState& S = *Machine.States[i];
        const std::string Name = S.Name.empty() ? std::string() : " \"" + S.Name + "\"";
        // The start state is marked by position alone: it is the one at index 0.
        std::fprintf(Out, "  %zu%s%s: at (%d, %d), %s, transitions [%s]\n", i, Name.c_str(), i == 0 ? " (first)" : "",
                     S.X, S.Y, StateKindName(S.Kind), OwnTransitionList(S, Index, " ").c_str());
    }
    std::fprintf(Out, "transitions: %zu\n", Machine.Transitions.size());
    for (std::size_t i = 0; i < Machine.Transitions.size(); ++i) {
        const TTransition& E = *Machine.Transitions[i];
        std::fprintf(Out, "  %zu: %d -> %d, %s, symbols %s (codes [%s]), angle %s, radius %d, label %s\n", i,
                     Index.Of(E.Source), Index.Of(E.Target), TransitionKindName(E.Kind), Printable(E.Symbols).c_str(),
                     CodeList(E.Symbols).c_str(), JsonNumber(E.Angle).c_str(), E.Radius,
                     E.ShowLabel ? "shown" : "hidden");
    }
}

void PrintMachineJson(const TMachine& Machine, std::FILE* Out) {
    TMachineGuard Guard(MachineLock());
    TIndices Index(Machine);
    // A deterministic machine without names is printed as it always was;
    // the others say whether they are deterministic and name each state.
    const bool Extended = Machine.Nondeterministic || Machine.HasNames();
    // The optional field carries its own leading comma, so an empty string leaves the JSON around
    // it valid.
    const std::string Deterministic =
        Extended ? std::string(",\"deterministic\":") + (Machine.Nondeterministic ? "false" : "true") : "";
    std::fprintf(Out, "{\"alphabet\":[%s],\"firstStateArrowAngle\":%s,\"complete\":%s%s,\"states\":[",
                 CodeList(Machine.Alphabet).c_str(), JsonNumber(Machine.FirstStateArrowAngle).c_str(),
                 Machine.IsComplete() ? "true" : "false", Deterministic.c_str());
    for (std::size_t i = 0; i < Machine.States.size(); ++i) {
        const TState& S = *Machine.States[i];
        // One named state is enough to give each state the field: if only state 0 is called
        // "start", the others print "name":null.
        const std::string Name =
            Extended ? ",\"name\":" + (S.Name.empty() ? std::string("null") : JsonString(S.Name)) : std::string();
        // The comma goes before each element but the first, so none trails. The numbers under
        // "events" are positions, from 0, in the "transitions" array printed below.
        std::fprintf(Out, "%s{\"x\":%d,\"y\":%d,\"kind\":\"%s\"%s,\"events\":[%s]}", i ? "," : "", S.X, S.Y,
                     StateKindName(S.Kind), Name.c_str(), OwnTransitionList(S, Index, ",").c_str());
    }
    std::fputs("],\"transitions\":[", Out);
    for (std::size_t i = 0; i < Machine.Transitions.size(); ++i) {
        const TTransition& E = *Machine.Transitions[i];
        std::fprintf(Out,
                     "%s{\"source\":%d,\"target\":%d,\"kind\":\"%s\",\"symbols\":[%s],\"angle\":%s,\"radius\":%d,"
                     "\"showLabel\":%s}",
                     i ? "," : "", Index.Of(E.Source), Index.Of(E.Target), TransitionKindName(E.Kind),
                     CodeList(E.Symbols).c_str(), JsonNumber(E.Angle).c_str(), E.Radius,
                     E.ShowLabel ? "true" : "false");
    }
    std::fputs("]}\n", Out);
}
