// What the canvas-side classes reach: the surface with its accessible items,
// keyboard editing and the transitions panel show the machine through the
// document and the view, and select and edit through the editing feature.
#pragma once

#include "app/feature.h"

class TEditingFeature;
class TViewFeature;

struct TCanvasFeatures {
    TFeatureContext Context;
    TEditingFeature& Editing;
    TViewFeature& View;
};
