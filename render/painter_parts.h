// What the painters of the looks share: the scene of one Paint, the part of
// the model the surface shows, and the small drawing steps every look uses.
// For render/'s painters only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <QColor>
#include <QPainter>
#include <QPointF>

#include "render/machine_painter.h"

class TGraphicLibrary;
class TMachine;
class TState;
class TTransition;
class TViewMapping;
struct TDisplayOptions;
struct TMachineArt;
struct TSelection;
struct TTheme;

// What no test's run reaches, on every look's background.
inline const QColor UntestedGrey(150, 150, 150);

// The part of the model a drawing onto the window's surface can show, so that
// a machine far bigger than the view costs only what is in sight. Other
// devices (pictures for export, painters with a transform) get everything.
class TVisibleArea {
public:
    TVisibleArea(const QPainter& Canvas, const TViewMapping& View);
    // Whether the box around (X, Y) reaching Reach model units either way
    // meets the surface.
    bool Shows(std::int64_t X, std::int64_t Y, std::int64_t Reach) const { return Shows(X, Y, X, Y, Reach); }
    bool Shows(std::int64_t X1, std::int64_t Y1, std::int64_t X2, std::int64_t Y2, std::int64_t Reach) const
    {
        return All || (std::max(X1, X2) + Reach >= Left && std::min(X1, X2) - Reach <= Right &&
                       std::max(Y1, Y2) + Reach >= Top && std::min(Y1, Y2) - Reach <= Bottom);
    }
    bool ShowsState(const TState& State) const;
    bool ShowsTransition(const TTransition& Transition) const;

private:
    bool All = true;
    std::int64_t Left = 0, Top = 0, Right = 0, Bottom = 0;
};

struct TMachinePainter::TScene {
    const TMachine& Machine;
    const TViewMapping& View;
    const TDisplayOptions& Options;
    const TSelection& Selection;
    const TTheme& Theme;
    const TVisibleArea& Area;
};

// Restores the painter's antialiasing hint when a drawing step ends.
class TAntialiasing {
public:
    explicit TAntialiasing(QPainter& Canvas) : Canvas(Canvas), Was(Canvas.testRenderHint(QPainter::Antialiasing))
    {
        if (!Was) Canvas.setRenderHint(QPainter::Antialiasing, true);
    }
    ~TAntialiasing()
    {
        if (!Was) Canvas.setRenderHint(QPainter::Antialiasing, false);
    }
    TAntialiasing(const TAntialiasing&) = delete;
    TAntialiasing& operator=(const TAntialiasing&) = delete;

private:
    QPainter& Canvas;
    bool Was;
};

// Lines and circles are drawn antialiased through pixel centres, so a
// straight line of width 1 or 3 covers exactly 1 or 3 whole pixel rows.
inline QPointF PixelCentre(int X, int Y) { return QPointF(X + 0.5, Y + 0.5); }

bool IsRaster(const QPainter& Canvas);

// The art of a picture: as vectors on a vector device (an exported SVG or
// PDF stays sharp at any size), from the cache of pictures on the surface.
void DrawArt(QPainter& Canvas, const TMachineArt& Art, int Frame, int X, int Y, double Angle, double Scale);

// A library picture on the surface at 100 %; at any other zoom, or on a
// vector device, its art at the size drawn, so that it stays sharp. Nothing
// without a library.
void DrawItem(QPainter& Canvas, const TViewMapping& View, const TGraphicLibrary* Library, const std::string& Name,
              int Frame, int X, int Y, double Angle);

// "q<Index>" inside a state, in any look.
void DrawStateNumber(QPainter& Canvas, const TViewMapping& View, const TState& State, std::size_t Index,
                     bool Selected, const TTheme& Theme);

// The fill of the class a state falls into, in any look; none while the
// classes are not shown or the state is alone in its class.
const QColor* StateClassFill(const TMachine& Machine, const TDisplayOptions& Options, std::size_t Index);
// The state's number is drawn: all are with State numbers on, a named one always.
bool StateNumbered(const TMachine& Machine, const TDisplayOptions& Options, std::size_t Index);
