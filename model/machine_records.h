// A machine file read as its records, without building the machine's
// objects, and a machine file written record by record.
//
// Comparing, minimising and grading only run a machine or write a new file.
// On a machine of millions of states, building its states and transitions
// as objects (and freeing them) would take most of their time and memory,
// so they work on the file's own records: the bytes of each section as read
// (the file's layout is in machine_file.cpp) with where each record starts.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/binary_stream.h"
#include "model/machine.h"

struct TStateFields {
    std::int32_t X = 0, Y = 0;
    TStateKind Kind = skNormal;
};

struct TTransitionFields {
    std::int32_t Source = 0, Target = 0;
    TSymbolSet Symbols;
    double Angle = 0.0;
    std::int32_t Radius = NewLoopRadius;
    bool ShowLabel = true;
    TTransitionKind Kind = ekNormal;
};

class TMachineRecords {
public:
    TSymbolSet Alphabet;
    double FirstStateArrowAngle = 0.0;

    std::int32_t StateCount() const { return static_cast<std::int32_t>(StateAt.size()); }
    std::int32_t TransitionCount() const { return static_cast<std::int32_t>(TransitionAt.size()); }
    // Fields as a loaded machine has them (kinds folded into range as the
    // loader folds them; nothing selected).
    TStateFields State(std::int32_t Index) const;
    TTransitionFields Transition(std::int32_t Index) const;
    // What a run needs of a transition, read straight from its record (the
    // records were checked whole when read): its target, its symbol text as
    // the file holds it (codes may repeat) and its kind.
    struct TStep {
        std::int32_t Target;
        std::string_view Symbols;
        TTransitionKind Kind;
    };
    TStep Step(std::int32_t Index) const {
        const char* Record = TransitionBytes.data() + TransitionAt[static_cast<std::size_t>(Index)];
        const auto Length = static_cast<std::int32_t>(LittleEndian(Record + 8, 4));
        const std::size_t Text = Length > 0 ? static_cast<std::size_t>(Length) : 0;
        // After the text: angle 8, selected 1, radius 4, show label 1, kind 1.
        const auto Kind = static_cast<unsigned char>(Record[12 + Text + 14]);
        return {static_cast<std::int32_t>(LittleEndian(Record + 4, 4)), {Record + 12, Text},
                static_cast<TTransitionKind>(Extended ? Kind : Kind % 2)};
    }
    // The file's machine is nondeterministic (model/nfa.h); only its second
    // form holds such machines and names.
    bool IsNondeterministic() const { return Nondeterministic; }
    bool HasNames() const { return !NameAt.empty(); }
    // A state's name; empty when it has none.
    std::string_view Name(std::int32_t State) const;
    // The transitions a state owns, in the order of its list (their order
    // in the file).
    std::span<const std::int32_t> OwnTransitions(std::int32_t State) const {
        return {Own.data() + OwnStart[State], Own.data() + OwnStart[State + 1]};
    }
    // As TMachine::IsComplete (a nondeterministic machine always is).
    bool IsComplete() const;

private:
    friend struct TMachineRecordsReader;
    struct TNameSpan {
        std::int32_t State;
        std::uint32_t At, Length;
    };
    bool Extended = false;  // the file's second form: kinds as they are, checked when read
    bool Nondeterministic = false;
    std::string NameBytes;
    std::vector<TNameSpan> NameAt;  // by state
    std::string StateBytes, TransitionBytes;
    std::vector<std::size_t> StateAt, TransitionAt;  // where each record's fields start
    std::vector<std::uint32_t> OwnStart;        // StateCount + 1 entries into Own
    std::vector<std::int32_t> Own;
};

struct TMachineRecordsLoad {
    std::unique_ptr<TMachineRecords> Records;
    bool Reported = false;  // a message went to the report, also when records were read
};

// Reads a machine file as LoadMachineFile does, with the same checks and
// messages, but keeps its records instead of building the machine.
TMachineRecordsLoad LoadMachineRecords(const std::string& FileName, TFileReport& Report);
// The same from a file's bytes held in memory (a machine embedded in
// another file).
TMachineRecordsLoad LoadMachineRecordsFromBytes(std::string_view Bytes, TFileReport& Report);

// The machine of records read (as LoadMachineFile builds it).
std::unique_ptr<TMachine> MachineOfRecords(const TMachineRecords& Records, const TPictureSource* GraphicLibrary);

// The bytes TMachine::SaveToFile writes for the machine.
// The selection's state and transition carry the file's mark of being selected.
std::string SerializeMachine(const TMachine& Machine, const TSelection* Selection = nullptr);

// The longest state name the file keeps, in bytes; a longer one is cut.
inline constexpr std::size_t MaxStateNameBytes = 4096;

// Writes a machine file's bytes, record after record, in the layout
// TMachine::SaveToFile gives them: the states, then the transitions, then
// the alphabet. Records are numbered in the order they are written.
class TMachineFileWriter {
public:
    // The counts only size the buffer ahead. Extended: the file's second
    // form, which Finish must then end with the machine's kind and names.
    TMachineFileWriter(std::size_t States = 0, std::size_t Transitions = 0, bool Extended = false);
    void BeginStates();
    void State(std::int32_t X, std::int32_t Y, bool Selected, TStateKind Kind);
    void BeginTransitions();
    void Transition(std::int32_t Source, std::int32_t Target, const TSymbolSet& Symbols, double Angle, bool Selected,
               std::int32_t Radius, bool ShowLabel, TTransitionKind Kind);
    // The whole file's bytes.
    std::string Finish(const TSymbolSet& Alphabet, double FirstStateArrowAngle);
    // The second form's end: names as (state index, name), by index.
    std::string Finish(const TSymbolSet& Alphabet, double FirstStateArrowAngle, bool Nondeterministic,
                       std::span<const std::pair<std::int32_t, std::string_view>> Names);

private:
    void BeginSection(std::uint16_t Tag);
    void CloseSection();
    std::string Bytes;
    TBinaryWriter Out{Bytes};
    std::size_t CountAt = 0;  // where the open section's count goes
    std::int32_t Count = 0;   // records written in the open section
    bool Open = false;
};

// Writes bytes as TMachine::SaveToFile writes its own: the old file stays
// whole when anything fails, and the messages are the same.
bool SaveMachineFileBytes(const std::string& FileName, const std::string& Bytes, TFileReport& Report);
