// A machine as a LaTeX TikZ picture for the "automata" library: the states
// as nodes where the drawing has them (50 model units to the centimetre, y
// turned upwards, the lowest leftmost corner at the origin), the first state
// "initial" on the side of its arrow, loops on the side they stand out to,
// labels as the drawing shows them with LaTeX's special characters escaped.
#pragma once

#include <string>

#include "model/machine.h"

// Compact: labels with symbol ranges ("b--z") as the drawing's compact labels.
std::string MachineToTikz(const TMachine& Machine, bool Compact);

// The side a loop stands out to, from its angle (degrees, 0 up, clockwise):
// its circle is centred 45 degrees anticlockwise of the angle. 0 above,
// 1 right, 2 below, 3 left.
int LoopSide(double Angle);
