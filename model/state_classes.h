// Which states of a machine have the same future: the classes its minimal
// machine merges, and the shortest sentence that tells two states apart.
#pragma once

#include <optional>
#include <string>
#include <vector>

class TRunTable;

// A class number per state of the table (sinks included); states with equal
// numbers accept exactly the same sentences from there on.
std::vector<int> StateClasses(const TRunTable& Table);
// The shortest sentence (least by column order among those) that one of the
// two states accepts and the other refuses; none when they are equivalent.
std::optional<std::string> TellingSentence(const TRunTable& Table, int A, int B);
