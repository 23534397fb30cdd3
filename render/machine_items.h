// One item of a machine's drawing at a time: the Classic look's states,
// lines and labels, and the marker on a transition that every look draws.
// The painters (render/machine_painter.h) lay them out; each can also be
// drawn, and looked at, alone.
#pragma once

class QPainter;
class TGraphicLibrary;
class TState;
class TSymbolSet;
class TTransition;
class TViewMapping;

// The state's picture: frame 1 when selected, else 2 when some symbol of
// Alphabet leads nowhere from it, else 0. Nothing for an unknown kind.
void DrawClassicState(QPainter& Canvas, const TViewMapping& View, const TGraphicLibrary* Library,
                      const TState& State, const TSymbolSet& Alphabet, bool Selected);
// The line or loop with its arrow heads. Uncovered: dashed and grey, as no
// test's run takes it.
void DrawClassicLine(QPainter& Canvas, const TViewMapping& View, const TGraphicLibrary* Library,
                     const TTransition& Transition, bool Selected, bool Uncovered = false);
// The framed label; with Compact, runs of symbols as ranges.
void DrawClassicLabel(QPainter& Canvas, const TViewMapping& View, const TTransition& Transition,
                      const TSymbolSet& Alphabet, bool Selected, bool Compact = false);
// The animation's marker at Step along the transition, in frame Frame.
void DrawTransitionMarker(QPainter& Canvas, const TViewMapping& View, const TGraphicLibrary* Library,
                          const TTransition& Transition, int Frame, int Step);
