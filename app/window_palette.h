// The whole window in the Dark look: Qt's Fusion style with a dark palette
// for menus, panels, dialogs and the status bar while Dark is on; the
// system's own style and palette again on leaving it.
#pragma once

#include <QColor>
#include <QPalette>

// The palette of the dark window: every text role at least 4.5:1 against
// the background it is drawn on, and what marks a control (its edge, the
// highlight) at least 3:1.
QPalette DarkWindowPalette();
// The edge of check boxes, radio buttons and text fields on the dark window.
QColor DarkControlBorder();

// Turns the application's dark palette on or off; does nothing when it is
// so already. The system's style and palette are kept at the first switch.
void ApplyWindowPalette(bool Dark);

// Whether the application's widgets are light text on dark ground now.
bool IsDarkPalette();
