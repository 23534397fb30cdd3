// The looks the machine can be drawn in, as plain data: Classic draws the
// pictures and colours the program always had; Modern and Dark draw states
// and transitions as vectors in one ink, one accent colour for what is
// selected, labels without boxes and one arrow head per transition.
#pragma once

#include <cstdint>
#include <vector>

#include <QColor>

enum class TLook : std::uint8_t { Classic = 0, Modern = 1, Dark = 2 };

struct TTheme {
    TLook Look;
    QColor Background;
    QColor GridMinor, GridMajor;
    bool Axes;             // black lines through the model's origin
    QColor Ink;            // states, transitions, first-state arrow
    QColor StateFill;
    QColor Accent;         // selection
    QColor AccentFill;     // a selected state's disc
    QColor Warn;           // a state from which some symbol leads nowhere
    QColor Label;          // transition labels and state numbers
    QColor LabelPatch;     // behind a label, where it crosses a line
    QColor BadgeFill, BadgeText, BadgeEdge;  // the canvas messages
    double StateRadius;    // model units drawn
    int PickRadius;        // model units a click may miss the centre by
    double LineWidth, SelectedLineWidth;
    int LabelPixelSize;
};

const TTheme& ThemeOf(TLook Look);
// A look from its stored number; anything unknown is Classic.
TLook LookFromNumber(int Number);

// WCAG contrast ratio of two opaque colours: 1 (none) to 21 (black on white).
double ContrastRatio(const QColor& A, const QColor& B);

// Fills that tell classes of equivalent states apart, in slot order; the
// drawing cycles through them when there are more classes than fills.
const std::vector<QColor>& ClassFills(TLook Look);
