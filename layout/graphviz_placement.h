// The Graphviz step of a layout: state centres as Graphviz places them, in
// its points with y growing upwards, before any of the editor's rules.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "layout/machine_layout.h"

struct TRawPlacement {
    bool Placed = false;
    TLayoutEngine Engine = TLayoutEngine::Dot;  // the engine that placed them
    std::string Problem;
    std::vector<double> X, Y;
};

// A line Graphviz is shown, by state index. Lines that do not rank leave
// dot's ranks alone; hidden ones stand for no transition.
struct TGraphvizLine {
    int Tail = 0;
    int Head = 0;
    bool Ranks = true;
    bool Hidden = false;
};

// What Graphviz is handed for a machine of a given size and density: the
// engine, the lines (each pair of states once, turned or thinned so that the
// engine's work stays bounded) and the limits on its iterations.
struct TGraphvizGraph {
    TLayoutEngine Engine = TLayoutEngine::Dot;
    int StateCount = 0;
    std::vector<TGraphvizLine> Lines;
    bool RanksByDistance = false;  // dot: ranks are the distances from the first state
    std::vector<std::pair<std::string, std::string>> Limits;  // graph attributes
};

// What dot would make of the lines, in the virtual nodes a line spanning
// several ranks takes: beyond this the ranks are the distances from the
// first state instead, and lines past the budget are not shown to dot.
constexpr std::size_t DotSpanBudget = 1500;
// The lines handed to sfdp, a spanning forest first: its time grows with
// them, and beyond this many the picture is dark with lines anyway.
constexpr std::size_t SfdpLineBudget = 120000;

// The one place where size and density choose the engine and its options.
TGraphvizGraph PlanGraphvizLayout(const TLayoutInput& Input, TLayoutEngine Engine);

// Engine is Dot, Neato, Sfdp or Automatic. Graphviz keeps global state and
// is not safe to enter from two threads, so calls are serialised; its
// messages are collected instead of going to the standard error stream.
TRawPlacement PlaceWithGraphviz(const TLayoutInput& Input, TLayoutEngine Engine);
