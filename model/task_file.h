// Assignments (.task): a title, the statement shown to the student and the
// reference language, as an expression or an embedded machine file.
//
// UTF-8 text (a leading byte-order mark is skipped), lines ending in LF or
// CR LF. The first line is "vostrel-task 1", then "KEY: VALUE" lines in any
// order, each key at most once ("#" lines are comments), up to a line
// "text:"; every line after it is the statement. Keys: title, regex or
// machine (base64 of a .mch file's bytes), alphabet, max-states, length,
// plus-union (yes: in regex, "+" is union, the textbook notation),
// nondeterministic ("allowed").
//
// Reading checks everything a grader relies on, including that the
// reference can be built, and builds it: a malformed file is told by the
// line that makes it so.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "model/symbol_set.h"

class TMachineRecords;

struct TTask {
    std::string Title;
    std::string Statement;     // lines joined by LF
    std::string Expression;    // the reference as an expression, or empty
    std::string MachineBytes;  // or as a machine file's bytes
    TSymbolSet Alphabet;       // the task's alphabet (given, or the machine's)
    bool AlphabetGiven = false;
    int MaxStates = 0;         // 0: no limit asked
    int Length = 10;           // lengths the wrong share counts: 0 .. Length
    // "nondeterministic: allowed": a nondeterministic submission is graded
    // on its language; without it, it cannot be graded.
    bool NondeterministicAllowed = false;
    bool PlusUnion = false;    // the expression's "+" is union

    // The reference's minimal complete machine, as a file's records; built
    // by ReadTask.
    std::shared_ptr<const TMachineRecords> Reference;
    int ReferenceStates() const;
};

struct TTaskProblem {
    int Line = 0;  // 1-based; 0 when the file could not be read at all
    std::string What;
    // A malformed expression's reason as a translation key, which ends
    // What: a caller with the language files puts the text in its place.
    std::string Key;
    std::size_t Limit = 0;  // what "#max#" in the key's text stands for
    // "line N: WHAT", or WHAT alone for an unreadable file.
    std::string Message() const;
    // The same with the key's text (from Text) in place of the key, its
    // "#max#" filled in.
    std::string Message(const std::function<std::string(const std::string&)>& Text) const;
};

struct TTaskRead {
    std::optional<TTask> Task;
    TTaskProblem Problem;  // when there is no task
};

TTaskRead ReadTask(std::string_view Bytes);
// The file read whole (up to a size limit that no real task reaches).
TTaskRead LoadTaskFile(const std::string& FileName);

// The file's text; reading it back gives the same task. The title is kept
// on one line; the alphabet is written only when it was given.
std::string WriteTask(const TTask& Task);

// The alphabet as the "alphabet:" key spells it: bytes, "x-y" ranges,
// "\" before a byte taking it as it is.
std::optional<TSymbolSet> ParseSymbols(std::string_view Text);
std::string SymbolsText(const TSymbolSet& Symbols);

std::string EncodeBase64(std::string_view Bytes);
std::optional<std::string> DecodeBase64(std::string_view Text);
