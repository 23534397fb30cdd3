// A fingerprint of what decides a machine's runs, so that what was worked
// out on a machine (a test run's coverage, the classes of equivalent states,
// the language at a glance) is dropped once the machine changed.
#pragma once

#include <cstdint>

class TMachine;

// The alphabet, the states' kinds and the transitions' ends, kinds and
// symbols (not the drawing's positions). Under MachineLock.
std::uint64_t MachineShape(const TMachine& Machine);
