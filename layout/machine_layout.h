// Laying a machine out: Graphviz places the states, then the editor's rules
// are applied: every state on the grid, no two centres closer than the
// editing spacing, states stepped off lines they do not join and out of
// crossings where a few grid steps do it, loops turned away from the lines at
// their state, labels clear of the states. Only positions, angles and loop
// radii (the editor's own, so none is too large to show) change; the
// alphabet, the states with their kinds and order and the transitions stay
// as they are.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "model/point.h"

class TMachine;

enum class TLayoutEngine : std::uint8_t {
    Automatic,  // dot up to AutomaticDotLimit states, sfdp above
    Dot,        // ranks read left to right, the first state leftmost
    Neato,
    Sfdp,
};
constexpr int AutomaticDotLimit = 300;
// neato's work grows with the square of the states: above this many, sfdp
// lays the machine out instead.
constexpr int NeatoMostStates = 1000;

// Told how far the work is (Done of Total); returns false to stop it.
using TLayoutProgress = std::function<bool(int Done, int Total)>;

// What the placement needs of a machine, by index, so that it can run on
// another thread while the machine stays on screen.
struct TLayoutInput {
    struct TLine {
        int Source = 0;
        int Target = 0;
    };
    int StateCount = 0;
    std::vector<TLine> Transitions;  // the machine's transitions, in its order
};

struct TLayout {
    std::vector<TModelPoint> Positions;  // per state
    std::vector<double> LoopAngles;      // per transition; used for loops only
    std::vector<std::int32_t> LoopRadii;  // per transition; used for loops only
    double FirstStateArrowAngle = 270;
};

enum class TLayoutOutcome : std::uint8_t { Done, Cancelled, Failed };

struct TLayoutResult {
    TLayoutOutcome Outcome = TLayoutOutcome::Failed;
    std::optional<TLayout> Layout;
    std::string Problem;  // what Graphviz said when it failed
};

TLayoutInput LayoutInputOf(const TMachine& Machine);
// The engine that lays out this many states when Engine is asked for.
TLayoutEngine ResolveEngine(TLayoutEngine Engine, int StateCount);
// Safe from any thread; Graphviz itself runs one layout at a time.
TLayoutResult ComputeLayout(const TLayoutInput& Input, TLayoutEngine Engine, const TLayoutProgress& Progress = {});
// Puts the positions, angles and loop radii into the machine the input was
// taken from.
void ApplyLayout(TMachine& Machine, const TLayout& Layout);

// The three above in one call, for the companion and the file readers.
TLayoutResult LayOutMachine(TMachine& Machine, TLayoutEngine Engine, const TLayoutProgress& Progress = {});

// A transition's label centre is kept at least this far from every state's
// centre: the largest drawn state radius and half a line of label text.
constexpr int LabelClearance = 30;
// The label centre of a line from S to T as the drawing places it, Paired
// when T has a line back to S.
TModelPoint LineLabelCentre(TModelPoint S, TModelPoint T, bool Paired);
// The label centre of a loop at State with the loop radius and angle.
TModelPoint LoopLabelCentre(TModelPoint State, int Radius, double Angle);
