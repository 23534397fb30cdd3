// A complete deterministic machine as flat arrays: what the conversions
// (expressions, set operations) build and minimise before a TMachine with
// positions and transitions is made of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TMachine;
class TPictureSource;
class TRunTable;

struct TDfa {
    std::string Symbols;                 // ascending bytes, one column each
    std::int32_t Start = 0;
    std::vector<std::int32_t> Next;      // state-major: Next[s * Symbols.size() + j]
    std::vector<std::uint8_t> Accepting; // one flag per state

    int StateCount() const { return static_cast<int>(Accepting.size()); }
    int SymbolCount() const { return static_cast<int>(Symbols.size()); }
    std::int32_t Target(std::int32_t State, int Column) const {
        return Next[static_cast<std::size_t>(State) * Symbols.size() + Column];
    }
    // Runs a sentence from Start; a byte not among the symbols refuses.
    bool Accepts(const std::string& Sentence) const;
};

// A run table (of a machine, over its own or a wider list of symbols) as a
// TDfa with the same states, sinks included, and the same columns.
TDfa DfaOfRunTable(const TRunTable& Table);

// The minimal complete machine of the same language over the same symbols:
// unreachable states dropped, equal futures merged (Hopcroft). State 0 is the
// start; the others are numbered breadth-first, each state's targets taken in
// column order.
TDfa MinimiseDfa(const TDfa& Dfa);

// The same numbering, states no run reaches dropped, without merging.
TDfa RenumberBreadthFirst(const TDfa& Dfa);

// The sentences over Dfa's symbols it refuses (minimal again).
TDfa ComplementDfa(const TDfa& Dfa);

enum class TSetOperation { Union, Intersection, Difference, SymmetricDifference };

// The minimal machine of A op B over the union of both machines' alphabets;
// a symbol outside a machine's alphabet is refused by it, as in equiv.
// (Difference is A minus B.)
TDfa CombineMachines(const TMachine& A, const TMachine& B, TSetOperation Operation);
// The same on two tables over the same symbols (else std::invalid_argument).
TDfa CombineDfas(const TDfa& A, const TDfa& B, TSetOperation Operation);
// The minimal complement of a complete machine over its own alphabet.
TDfa ComplementMachine(const TMachine& Machine);

// Grid placement: state s at column s mod W, row s div W (W about the
// square root of the count), 120 units apart, so on the 20-unit grid and no
// two centres closer than 100. States in the given order, which for a
// MinimiseDfa result is breadth-first.
void PlaceOnGrid(TMachine& Machine);

// A machine of the DFA: its symbols as the alphabet, one state per state
// (normal or accept), the start first, one transition per target with the
// symbols grouped, states placed by PlaceOnGrid.
std::unique_ptr<TMachine> MachineOfDfa(const TDfa& Dfa, const TPictureSource* GraphicLibrary);
// The bytes of the .mch file MachineOfDfa's machine is saved as, written
// straight from the arrays (no objects: large results stay cheap).
std::string MachineFileOfDfa(const TDfa& Dfa);
