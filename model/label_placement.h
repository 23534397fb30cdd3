// Where the vector looks put the transitions' labels: each at its anchor
// (TTransition::LabelAnchor) when the box there is clear of every state and
// of the labels placed before it, else slid along its line, or round its
// loop, to the nearest clear spot. Classic keeps the anchors.
#pragma once

#include <vector>

#include "model/point.h"

class TMachine;

// A label box's half width and half height, in model units.
struct TLabelExtent {
    int HalfWidth = 0;
    int HalfHeight = 0;
};

// Per transition of Machine.Transitions, in its order, the label's centre;
// Extents likewise. StateRadius is the drawn states' radius. The caller
// holds the machine's lock.
std::vector<TModelPoint> SlideLabels(const TMachine& Machine, const std::vector<TLabelExtent>& Extents,
                                     int StateRadius);
