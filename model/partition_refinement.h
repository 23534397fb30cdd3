// Hopcroft's partition refinement on flat arrays, shared by the minimisation
// of machines and of the conversions' tables.
#pragma once

#include <cstdint>
#include <vector>

// States 0 .. N-1 with Delta (N x K, state-major) split first by Accepting;
// returns each state's block number (blocks are the classes of equal futures).
std::vector<std::int32_t> RefineBlocks(std::int32_t N, int K, const std::vector<std::int32_t>& Delta,
                                       const std::vector<std::uint8_t>& Accepting);
