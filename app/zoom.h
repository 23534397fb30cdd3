// The zoom steps of the view and the arithmetic of zooming; no widgets.
#pragma once

#include <array>

constexpr std::array<double, 11> ZoomSteps = {0.25, 1.0 / 3, 0.5, 2.0 / 3, 0.8, 1.0, 1.25, 1.5, 2.0, 3.0, 4.0};
constexpr double MinZoom = ZoomSteps.front();
constexpr double MaxZoom = ZoomSteps.back();

// The next step above (below) Zoom; the last (first) step stays.
double ZoomStepIn(double Zoom);
double ZoomStepOut(double Zoom);
double ClampZoom(double Zoom);
// The zoom as a whole percentage: 33 for a third.
int ZoomPercent(double Zoom);

// Along one axis of a view Size pixels long: the offset that keeps the model
// point under the surface coordinate Anchor in place when the scale goes
// from OldZoom to NewZoom.
int OffsetForZoom(int Size, int Offset, int Anchor, double OldZoom, double NewZoom);
