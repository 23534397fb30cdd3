// Finite automata in the automaton XML (".jff"): <structure><type>fa</type>,
// states (id, optional x and y, initial, final) and transitions reading one
// character or nothing, with or without an <automaton> element around them.
// A nondeterministic automaton (empty reads, several moves on one symbol) is
// read as it is, a nondeterministic machine, its states named as the file
// names them, unless the caller asks for its subset machine, whose states
// are spread on the editor's grid. A read of several symbols becomes a chain
// of new states. A state that accepts nothing and has no way on (what a
// fail-and-end state becomes in the file) is read as fail-and-end. A
// deterministic machine lacking a way on for some symbol is completed with
// the first such state, or with one refusing state added to the right of the
// others. An automaton that reads no symbol at all is refused: a machine
// needs one. A subset machine,
// or one with a state that has no position, is then laid out afresh.
// Symbols are single bytes: a character beyond ASCII is refused by name. The
// XML is read with no document type, so no
// entity is expanded.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "model/machine.h"

struct TJffRead {
    std::unique_ptr<TMachine> Machine;  // none when refused
    std::string Error;                  // why, in English
    std::string ErrorKey;               // the same as a translation key, where there is one
    bool Determinised = false;          // the file's automaton was not deterministic
    bool Unplaced = false;              // some state had no position, or is a new subset
    bool Completed = false;             // a way on was added for some state and symbol
};

// Files beyond this size are refused unread.
constexpr std::uintmax_t MaxJffFileSize = 8 * 1024 * 1024;
// A subset machine may not grow beyond this many states, nor its subsets hold
// more than this many file states together (4 bytes each while it is built).
constexpr std::size_t MaxJffStates = 10000;
constexpr std::size_t MaxJffSubsetMembers = std::size_t{1} << 24;

TJffRead ReadJff(std::string_view Bytes, const TPictureSource* Library, bool Determinise = false);
TJffRead LoadJffFile(const std::string& FileName, const TPictureSource* Library, bool Determinise = false);

// The machine as a file of that kind: the same language, each state where the
// drawing has it. An accept-and-end state becomes a final state that reads
// every symbol into itself, a fail-and-end state one that reads nothing
// (unless no state reads anything: then the first state that accepts nothing
// reads every symbol into itself, so that the file keeps the alphabet).
// Each state writes, per symbol, only the transition the evaluator takes.
// A nondeterministic machine is written as it is: every transition, an ε
// transition as an empty read. States keep their names (q0, q1 ... where
// they have none) and positions.
// False, with the reason, for symbols the XML cannot carry (controls, bytes
// from 128 up).
bool WriteJff(const TMachine& Machine, std::string& Bytes, std::string& Error);
