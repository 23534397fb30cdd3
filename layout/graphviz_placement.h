// The Graphviz step of a layout: state centres as Graphviz places them, in
// its points with y growing upwards, before any of the editor's rules.
#pragma once

#include <string>
#include <vector>

#include "layout/machine_layout.h"

struct TRawPlacement {
    bool Placed = false;
    std::string Problem;
    std::vector<double> X, Y;
};

// Engine is Dot, Neato or Sfdp. Graphviz keeps global state and is not safe
// to enter from two threads, so calls are serialised; its messages are
// collected instead of going to the standard error stream.
TRawPlacement PlaceWithGraphviz(const TLayoutInput& Input, TLayoutEngine Engine);
