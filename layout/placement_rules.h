// The editor's rules applied to states placed by Graphviz: the grid, the
// spacing between centres, the first state leftmost (dot), labels clear of
// the states, and the first-state arrow and loops turned into free room.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "layout/machine_layout.h"

class TPlacementRules {
public:
    TPlacementRules(const TLayoutInput& Input, std::vector<TModelPoint>& Positions, bool FirstLeftmost);

    // Each state, in list order, on the nearest grid point no placed state
    // is closer to than the editing spacing.
    void SpreadOnGrid();
    // With dot: nothing else as far left as the first state.
    void KeepFirstLeftmost();
    // States move, a few grid steps at most, to where their lines cross
    // fewer others, run through no state and put no label on one. Work is
    // bounded, so a big machine keeps most of Graphviz's placement.
    void Untangle();
    // States a label would sit on move to the nearest room that is clear of
    // every label and keeps their own labels clear.
    void ClearLabels();
    void TurnArrowAndLoops(double& FirstStateArrowAngle, std::vector<double>& LoopAngles) const;

private:
    const TLayoutInput& Input;
    std::vector<TModelPoint>& Positions;
    bool FirstLeftmost;
    std::vector<std::vector<int>> Lines;  // per state: its transitions that are not loops
    std::vector<bool> Paired;             // per transition: a line runs back

    TModelPoint LabelOf(int Transition) const;
    double UntangleCost(int State, const std::vector<std::pair<int, int>>& Segments,
                        const std::vector<std::vector<int>>& SegmentsAt, double Limit, std::int64_t& Work) const;
    bool MayStandAt(int State, TModelPoint Point) const;
};
