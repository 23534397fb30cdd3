// The minimal complete machine of a machine's language, over its alphabet.
//
// States no run reaches are dropped and states with the same future merged
// (Hopcroft's partition refinement over the run table, O(k n log n) for n
// states and k symbols). Each merged state is placed where the first of its
// members in list order stands and takes that member's kind; the first state
// stays first and the others keep the order of their first members. A merged
// state gets one transition per target; when one of its members used an else
// transition, the target taking the most symbols is reached by an else
// transition, so labels stay as short as in the original. Transitions are
// made as the editor makes them; a loop or line that the first member already
// had keeps its rotation, radius and label setting.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "model/machine.h"

class TRunTable;

// For each table state, the number of its class of equal futures, or -1 when
// no run reaches it. Classes are numbered in the order of their first
// reachable member (table state order: machine states, then the two sinks),
// so the start's class is 0 whenever the machine has states.
std::vector<std::int32_t> EquivalentStateClasses(const TRunTable& Table);

// The minimal machine; the input is read under MachineLock and not changed.
std::unique_ptr<TMachine> MinimizeMachine(const TMachine& Machine);

// The same from a file's records, straight to the bytes of its file: the
// bytes MinimizeMachine's machine would be saved as, without building it.
class TMachineRecords;
struct TMinimalFile {
    std::string Bytes;
    std::int32_t StateCount = 0;
};
TMinimalFile MinimizeRecords(const TMachineRecords& Records);
