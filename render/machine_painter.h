// Drawing a machine onto a surface: one interface, one painter per look.
// Classic draws the pictures of the graphic library; Vector draws Modern and
// Dark from the theme table. Both keep one layering (first-state arrow,
// transitions and labels, the marker on a transition, states, coverage
// rings, the marker on a state) and skip what lies outside the surface.
#pragma once

#include <memory>
#include <vector>

#include "model/point.h"

#include "render/theme.h"

class QPainter;
class TGraphicLibrary;
class TMachine;
class TState;
class TViewMapping;
struct TAnimationMarker;
struct TDisplayOptions;
struct TSelection;

class TMachinePainter {
public:
    // Library (not owned, may be null) gives the pictures: the Classic look's
    // states and arrows and, in every look, the animation markers.
    explicit TMachinePainter(const TGraphicLibrary* Library) : Library(Library) {}
    virtual ~TMachinePainter() = default;
    TMachinePainter(const TMachinePainter&) = delete;
    TMachinePainter& operator=(const TMachinePainter&) = delete;

    // Draws Machine through View as Options say, with the selection's marks
    // and the animation's marker (TAnimation::Marker) when given. Reads the
    // machine under its lock.
    void Paint(QPainter& Canvas, const TMachine& Machine, const TViewMapping& View, const TDisplayOptions& Options,
               const TSelection* Selection = nullptr, const TAnimationMarker* Marker = nullptr) const;

    struct TScene;  // what one Paint draws, for the looks (render/painter_parts.h)

protected:
    // The first-state arrow, the transitions and their labels.
    virtual void PaintTransitions(QPainter& Canvas, const TScene& Scene) const = 0;
    // The states with their class fills and numbers.
    virtual void PaintStates(QPainter& Canvas, const TScene& Scene) const = 0;
    // The marker circling State.
    virtual void PaintStateMarker(QPainter& Canvas, const TScene& Scene, const TState& State, int Frame,
                                  int Angle) const = 0;

    const TGraphicLibrary* Library;
};

class TClassicPainter final : public TMachinePainter {
public:
    using TMachinePainter::TMachinePainter;

protected:
    void PaintTransitions(QPainter& Canvas, const TScene& Scene) const override;
    void PaintStates(QPainter& Canvas, const TScene& Scene) const override;
    void PaintStateMarker(QPainter& Canvas, const TScene& Scene, const TState& State, int Frame,
                          int Angle) const override;
};

class TVectorPainter final : public TMachinePainter {
public:
    using TMachinePainter::TMachinePainter;

protected:
    void PaintTransitions(QPainter& Canvas, const TScene& Scene) const override;
    void PaintStates(QPainter& Canvas, const TScene& Scene) const override;
    void PaintStateMarker(QPainter& Canvas, const TScene& Scene, const TState& State, int Frame,
                          int Angle) const override;
};

// The painter of Look.
std::unique_ptr<TMachinePainter> MakePainter(TLook Look, const TGraphicLibrary* Library);

// Draws with the painter of Options' look.
void PaintMachine(QPainter& Canvas, const TMachine& Machine, const TViewMapping& View, const TDisplayOptions& Options,
                  const TGraphicLibrary* Library, const TSelection* Selection = nullptr,
                  const TAnimationMarker* Marker = nullptr);

// Where the vector looks draw each label (per Machine.Transitions): slid
// along its transition off the states and the labels before it
// (model/label_placement.h), measured in Theme's label font. Kept while the
// machine's geometry and labels stay as they were, so a redraw costs a
// look over the lists. The caller holds the machine's lock.
std::shared_ptr<const std::vector<TModelPoint>> VectorLabelCentres(const TMachine& Machine, const TTheme& Theme,
                                                                   bool Compact);
