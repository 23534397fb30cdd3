// A machine as a Graphviz DOT graph: the states in list order named q0, q1,
// ..., the first state entered by an arrow from an invisible node, the kinds
// by shape and fill, transitions labelled as the drawing labels them.
#pragma once

#include <string>

#include "model/machine.h"

// Compact: labels with symbol ranges ("b–z") as the drawing's compact labels.
std::string MachineToDot(const TMachine& Machine, bool Compact);
