#include "layout/machine_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>

#include "layout/graphviz_placement.h"
#include "layout/placement_rules.h"
#include "model/machine.h"
#include "model/rotation.h"

namespace {

// Graphviz's points to model units: dot's ranks then lie about 160 apart and
// neighbours in a rank about 110, so lines are long enough for their labels.
constexpr double DotScale = 1.25;
constexpr double FreeNearest = 160.0;
constexpr int Margin = 100;

// The median distance from a point to its nearest neighbour, looked for only
// within Reach (points with none so near do not count); 0 when none has one.
double MedianNearest(const std::vector<double>& X, const std::vector<double>& Y, double Reach)
{
    std::unordered_map<std::uint64_t, std::vector<std::size_t>> Cells;
    auto CellOf = [&](double V) { return static_cast<std::int64_t>(std::floor(V / Reach)); };
    auto Key = [](std::int64_t A, std::int64_t B) { return (static_cast<std::uint64_t>(A) << 32) ^ static_cast<std::uint32_t>(B); };
    for (std::size_t i = 0; i < X.size(); ++i) Cells[Key(CellOf(X[i]), CellOf(Y[i]))].push_back(i);
    std::vector<double> Nearest;
    for (std::size_t i = 0; i < X.size(); ++i) {
        double Best = Reach;
        for (std::int64_t DX = -1; DX <= 1; ++DX)
            for (std::int64_t DY = -1; DY <= 1; ++DY) {
                auto It = Cells.find(Key(CellOf(X[i]) + DX, CellOf(Y[i]) + DY));
                if (It == Cells.end()) continue;
                for (std::size_t j : It->second)
                    if (j != i) Best = std::min(Best, std::hypot(X[i] - X[j], Y[i] - Y[j]));
            }
        if (Best < Reach) Nearest.push_back(Best);
    }
    if (Nearest.empty()) return 0;
    std::nth_element(Nearest.begin(), Nearest.begin() + Nearest.size() / 2, Nearest.end());
    return Nearest[Nearest.size() / 2];
}

// Dot has a fixed scale. The others are scaled so that a state's nearest
// neighbour is typically FreeNearest away: the spacing rule then moves few
// states, and the room between them takes the labels.
double ScaleOf(const TRawPlacement& Raw, TLayoutEngine Engine)
{
    if (Engine == TLayoutEngine::Dot) return DotScale;
    // The spacing the states would have spread evenly over their box.
    const auto [MinX, MaxX] = std::minmax_element(Raw.X.begin(), Raw.X.end());
    const auto [MinY, MaxY] = std::minmax_element(Raw.Y.begin(), Raw.Y.end());
    const double Area = std::max(*MaxX - *MinX, 1.0) * std::max(*MaxY - *MinY, 1.0);
    const double Even = std::sqrt(Area / static_cast<double>(Raw.X.size()));
    const double Nearest = Raw.X.size() > 1 ? MedianNearest(Raw.X, Raw.Y, 2 * Even) : 0;
    return FreeNearest / (Nearest > 1e-6 ? Nearest : std::max(Even, 72.0));
}

std::vector<TModelPoint> ToModelUnits(const TRawPlacement& Raw, TLayoutEngine Engine)
{
    const std::size_t N = Raw.X.size();
    const double Scale = ScaleOf(Raw, Engine);
    double MinX = 0, MaxY = 0;
    if (N > 0) {
        MinX = *std::min_element(Raw.X.begin(), Raw.X.end());
        MaxY = *std::max_element(Raw.Y.begin(), Raw.Y.end());
    }
    std::vector<TModelPoint> Points(N);
    // Graphviz's y grows upwards, the editor's downwards.
    for (std::size_t i = 0; i < N; ++i)
        Points[i] = {Margin + RoundToPixel((Raw.X[i] - MinX) * Scale), Margin + RoundToPixel((MaxY - Raw.Y[i]) * Scale)};
    return Points;
}

}  // namespace

TLayoutInput LayoutInputOf(const TMachine& Machine)
{
    TLayoutInput Input;
    Input.StateCount = static_cast<int>(Machine.States.size());
    // Indices by a sorted copy of the state pointers: no quadratic lookups.
    std::vector<std::pair<const TState*, int>> Index;
    Index.reserve(Machine.States.size());
    for (int i = 0; i < Input.StateCount; ++i) Index.emplace_back(Machine.States[i].get(), i);
    std::sort(Index.begin(), Index.end());
    auto IndexOf = [&](const TState* State) {
        auto It = std::lower_bound(Index.begin(), Index.end(), std::make_pair(State, 0));
        return It != Index.end() && It->first == State ? It->second : 0;
    };
    Input.Transitions.reserve(Machine.Transitions.size());
    for (const TTransition* Event : Machine.Transitions)
        Input.Transitions.push_back({IndexOf(Event->Source), IndexOf(Event->Target)});
    return Input;
}

TLayoutEngine ResolveEngine(TLayoutEngine Engine, int StateCount)
{
    if (Engine == TLayoutEngine::Neato && StateCount > NeatoMostStates) return TLayoutEngine::Sfdp;
    if (Engine != TLayoutEngine::Automatic) return Engine;
    return StateCount <= AutomaticDotLimit ? TLayoutEngine::Dot : TLayoutEngine::Sfdp;
}

TLayoutResult ComputeLayout(const TLayoutInput& Input, TLayoutEngine Engine, const TLayoutProgress& Progress)
{
    TLayoutResult Result;
    auto Going = [&](int Done) { return !Progress || Progress(Done, 100); };
    Engine = ResolveEngine(Engine, Input.StateCount);
    if (!Going(0)) return {TLayoutOutcome::Cancelled, std::nullopt, {}};
    TLayout Layout;
    if (Input.StateCount > 0) {
        const TRawPlacement Raw = PlaceWithGraphviz(Input, Engine);
        if (!Raw.Placed) return {TLayoutOutcome::Failed, std::nullopt, Raw.Problem};
        Engine = Raw.Engine;
        if (!Going(60)) return {TLayoutOutcome::Cancelled, std::nullopt, {}};
        Layout.Positions = ToModelUnits(Raw, Engine);
        TPlacementRules Rules(Input, Layout.Positions, Engine == TLayoutEngine::Dot);
        Rules.SpreadOnGrid();
        if (!Going(80)) return {TLayoutOutcome::Cancelled, std::nullopt, {}};
        Rules.KeepFirstLeftmost();
        Rules.Untangle();
        Rules.ClearLabels();
        if (!Going(95)) return {TLayoutOutcome::Cancelled, std::nullopt, {}};
        Rules.TurnArrowAndLoops(Layout.FirstStateArrowAngle, Layout.LoopAngles);
    }
    // Every loop as the editor draws a new one, so none is too large to show.
    Layout.LoopRadii.assign(Input.Transitions.size(), NewLoopRadius);
    if (!Going(100)) return {TLayoutOutcome::Cancelled, std::nullopt, {}};
    Result.Outcome = TLayoutOutcome::Done;
    Result.Layout = std::move(Layout);
    return Result;
}

void ApplyLayout(TMachine& Machine, const TLayout& Layout)
{
    TMachineGuard Guard(MachineLock());
    if (Layout.Positions.size() != Machine.States.size() || Layout.LoopAngles.size() != Machine.Transitions.size() ||
        Layout.LoopRadii.size() != Machine.Transitions.size())
        return;
    for (std::size_t i = 0; i < Machine.States.size(); ++i)
        Machine.States[i]->SetPosition(Layout.Positions[i].X, Layout.Positions[i].Y);
    for (std::size_t i = 0; i < Machine.Transitions.size(); ++i) {
        TTransition* Event = Machine.Transitions[i];
        if (Event->IsLoop())
            Event->Angle = Layout.LoopAngles[i], Event->Radius = Layout.LoopRadii[i];
        else
            Event->UpdateGeometry();
    }
    if (!Machine.States.empty()) Machine.FirstStateArrowAngle = Layout.FirstStateArrowAngle;
}

TLayoutResult LayOutMachine(TMachine& Machine, TLayoutEngine Engine, const TLayoutProgress& Progress)
{
    TLayoutResult Result = ComputeLayout(LayoutInputOf(Machine), Engine, Progress);
    if (Result.Layout) ApplyLayout(Machine, *Result.Layout);
    return Result;
}

// The drawing's placement of labels (TTransition::LabelAnchor), on bare
// points: a third of the way along the line, at least 30 from the source,
// shifted 10 to the right of travel when the pair runs both ways.
TModelPoint LineLabelCentre(TModelPoint S, TModelPoint T, bool Paired)
{
    const double Angle = LineBearing(S.X, S.Y, T.X, T.Y);
    const double Length = std::hypot(double(S.X) - T.X, double(S.Y) - T.Y);
    const int D = std::max(RoundToPixel(Length * 0.33), 30);
    const double Radians = Angle * 3.14159265358979323846 / 180.0;
    int SX = 0, SY = 0;
    if (Paired) RotatePoint(10, 0, SX, SY, Angle);
    return {SaturateToInt(std::int64_t{S.X} + RoundToPixel(D * std::sin(Radians)) + SX),
            SaturateToInt(std::int64_t{S.Y} - RoundToPixel(D * std::cos(Radians)) + SY)};
}

TModelPoint LoopLabelCentre(TModelPoint State, int Radius, double Angle)
{
    int CX, CY, RX, RY;
    RotatePoint(0, -Radius, CX, CY, Angle - 45);
    RotatePoint(0, -Radius, RX, RY, Angle);
    return {State.X + CX + RX, State.Y + CY + RY};
}
