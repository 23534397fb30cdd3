#include "layout/placement_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <set>
#include <unordered_map>
#include <utility>

#include "model/machine.h"

namespace {

constexpr int GridStep = 20;
constexpr int Spacing = 100;     // the editor's least distance between two centres
constexpr int LabelSearchRings = 15;
// A line passing closer than this to a state's centre runs through it: the
// vector looks' radius and a little room.
constexpr double ThroughClearance = 30.0;
// How much a crossing, a line through a state and a label on a state weigh
// against each other when states are moved to untangle the drawing.
constexpr double CrossingCost = 1.0, ThroughCost = 3.0, LabelCost = 2.0;
// Tests Untangle may spend: some hundredths of a second.
constexpr std::int64_t UntangleWork = 6'000'000;
constexpr int UntanglePasses = 8;
// The places a state may move to: every second grid point up to a spacing
// away, so a state can step past a line or a neighbour.
constexpr int UntangleStep = 2 * GridStep, UntangleReach = 5;

// Points bucketed into square cells as wide as the distance asked about, so
// a question looks at nine cells.
class TPointIndex {
public:
    explicit TPointIndex(int Cell) : Cell(Cell) {}

    void Add(int Id, TModelPoint P) { Cells[Key(CellOf(P.X), CellOf(P.Y))].emplace_back(Id, P); }
    void Remove(int Id, TModelPoint P)
    {
        auto& Bucket = Cells[Key(CellOf(P.X), CellOf(P.Y))];
        Bucket.erase(std::remove_if(Bucket.begin(), Bucket.end(), [&](const auto& E) { return E.first == Id; }),
                     Bucket.end());
    }
    // Whether a point other than those Skip names lies strictly closer than
    // the cell width to P.
    bool AnyNear(TModelPoint P, const std::function<bool(int)>& Skip = {}) const
    {
        const std::int64_t CX = CellOf(P.X), CY = CellOf(P.Y);
        for (std::int64_t DX = -1; DX <= 1; ++DX)
            for (std::int64_t DY = -1; DY <= 1; ++DY) {
                auto It = Cells.find(Key(CX + DX, CY + DY));
                if (It == Cells.end()) continue;
                for (const auto& [Id, Q] : It->second)
                    if (IsCloserThan(P.X, P.Y, Q.X, Q.Y, Cell) && !(Skip && Skip(Id))) return true;
            }
        return false;
    }

private:
    int Cell;
    std::unordered_map<std::uint64_t, std::vector<std::pair<int, TModelPoint>>> Cells;

    std::int64_t CellOf(int V) const { return V >= 0 ? V / Cell : -((-std::int64_t{V} + Cell - 1) / Cell); }
    static std::uint64_t Key(std::int64_t X, std::int64_t Y)
    {
        return (static_cast<std::uint64_t>(X) << 32) ^ static_cast<std::uint32_t>(Y);
    }
};

TModelPoint Snapped(TModelPoint P) { return {SnapCoordinate(P.X), SnapCoordinate(P.Y)}; }

// The grid points around P ring by ring, nearest first within a ring, until
// Accept takes one; P snapped itself when no ring up to MaxRing has any.
TModelPoint NearestAccepted(TModelPoint P, int MaxRing, const std::function<bool(TModelPoint)>& Accept)
{
    const TModelPoint Base = Snapped(P);
    std::vector<TModelPoint> Ring;
    for (int R = 0; R <= MaxRing; ++R) {
        Ring.clear();
        for (int DX = -R; DX <= R; ++DX)
            for (int DY = -R; DY <= R; ++DY)
                if (std::max(std::abs(DX), std::abs(DY)) == R)
                    Ring.push_back({Base.X + DX * GridStep, Base.Y + DY * GridStep});
        std::sort(Ring.begin(), Ring.end(), [&](TModelPoint A, TModelPoint B) {
            const auto D = [&](TModelPoint Q) {
                const std::int64_t DX = std::int64_t{Q.X} - P.X, DY = std::int64_t{Q.Y} - P.Y;
                return DX * DX + DY * DY;
            };
            return D(A) < D(B);
        });
        for (TModelPoint Q : Ring)
            if (Accept(Q)) return Q;
    }
    return Base;
}

// The middle of the widest free arc between the bearings (degrees clockwise
// from up), or Preferred when no bearing comes within Margin of it.
double FreeBearing(std::vector<double> Bearings, double Preferred, double Margin)
{
    if (Bearings.empty()) return Preferred;
    auto Apart = [](double A, double B) {
        const double D = std::fmod(std::fabs(A - B), 360.0);
        return std::min(D, 360.0 - D);
    };
    if (std::none_of(Bearings.begin(), Bearings.end(), [&](double B) { return Apart(B, Preferred) < Margin; }))
        return Preferred;
    std::sort(Bearings.begin(), Bearings.end());
    double Start = Bearings.back(), Width = Bearings.front() + 360.0 - Bearings.back();
    for (std::size_t i = 1; i < Bearings.size(); ++i)
        if (Bearings[i] - Bearings[i - 1] > Width) Start = Bearings[i - 1], Width = Bearings[i] - Bearings[i - 1];
    return std::fmod(Start + Width / 2, 360.0);
}

// K loops share the widest free arc evenly.
std::vector<double> LoopBearings(std::vector<double> Bearings, int K)
{
    std::vector<double> Result;
    if (K == 1) {
        Result.push_back(FreeBearing(Bearings, 0.0, 50.0));
        return Result;
    }
    double Start = 0, Width = 360.0;
    if (!Bearings.empty()) {
        std::sort(Bearings.begin(), Bearings.end());
        Start = Bearings.back(), Width = Bearings.front() + 360.0 - Bearings.back();
        for (std::size_t i = 1; i < Bearings.size(); ++i)
            if (Bearings[i] - Bearings[i - 1] > Width) Start = Bearings[i - 1], Width = Bearings[i] - Bearings[i - 1];
    } else {
        Start = -360.0 / (2 * K), Width = 360.0 + 360.0 / K;  // evenly round, the first straight up
    }
    for (int i = 0; i < K; ++i) Result.push_back(std::fmod(Start + Width * (i + 1) / (K + 1) + 720.0, 360.0));
    return Result;
}

// Whether the segments AB and CD cross at a point inside both.
bool SegmentsCross(TModelPoint A, TModelPoint B, TModelPoint C, TModelPoint D)
{
    auto Side = [](TModelPoint P, TModelPoint Q, TModelPoint R) {
        const double V = (double(Q.X) - P.X) * (double(R.Y) - P.Y) - (double(Q.Y) - P.Y) * (double(R.X) - P.X);
        return (V > 0) - (V < 0);
    };
    const int D1 = Side(A, B, C), D2 = Side(A, B, D), D3 = Side(C, D, A), D4 = Side(C, D, B);
    return D1 * D2 < 0 && D3 * D4 < 0;
}

// Whether the segment AB passes closer than Clearance to P.
bool PassesNear(TModelPoint P, TModelPoint A, TModelPoint B, double Clearance)
{
    const double DX = double(B.X) - A.X, DY = double(B.Y) - A.Y, L = DX * DX + DY * DY;
    double T = L > 0 ? ((double(P.X) - A.X) * DX + (double(P.Y) - A.Y) * DY) / L : 0.0;
    T = std::clamp(T, 0.0, 1.0);
    const double EX = A.X + T * DX - P.X, EY = A.Y + T * DY - P.Y;
    return EX * EX + EY * EY < Clearance * Clearance;
}

int WholeDegrees(double Bearing) { return static_cast<int>(std::lround(std::fmod(Bearing + 720.0, 360.0))) % 360; }

}  // namespace

TPlacementRules::TPlacementRules(const TLayoutInput& Input, std::vector<TModelPoint>& Positions, bool FirstLeftmost)
    : Input(Input), Positions(Positions), FirstLeftmost(FirstLeftmost), Lines(Input.StateCount),
      Paired(Input.Transitions.size(), false)
{
    std::set<std::pair<int, int>> Directed;
    for (std::size_t k = 0; k < Input.Transitions.size(); ++k) {
        const auto& Line = Input.Transitions[k];
        if (Line.Source == Line.Target) continue;
        Lines[Line.Source].push_back(static_cast<int>(k));
        Lines[Line.Target].push_back(static_cast<int>(k));
        Directed.emplace(Line.Source, Line.Target);
    }
    for (std::size_t k = 0; k < Input.Transitions.size(); ++k) {
        const auto& Line = Input.Transitions[k];
        Paired[k] = Line.Source != Line.Target && Directed.count({Line.Target, Line.Source}) > 0;
    }
}

void TPlacementRules::SpreadOnGrid()
{
    TPointIndex Placed(Spacing);
    for (int i = 0; i < Input.StateCount; ++i) {
        // Unbounded: some ring always has room, the plane being empty far out.
        Positions[i] = NearestAccepted(Positions[i], 1 << 20, [&](TModelPoint Q) { return !Placed.AnyNear(Q); });
        Placed.Add(i, Positions[i]);
    }
}

void TPlacementRules::KeepFirstLeftmost()
{
    if (!FirstLeftmost || Input.StateCount < 2) return;
    int MinOther = Positions[1].X;
    for (int i = 2; i < Input.StateCount; ++i) MinOther = std::min(MinOther, Positions[i].X);
    // Every other state lies at least this far to the right: the spot is free.
    if (Positions[0].X >= MinOther) Positions[0].X = MinOther - 6 * GridStep;
}

TModelPoint TPlacementRules::LabelOf(int Transition) const
{
    const auto& Line = Input.Transitions[Transition];
    return LineLabelCentre(Positions[Line.Source], Positions[Line.Target], Paired[Transition]);
}

bool TPlacementRules::MayStandAt(int State, TModelPoint Point) const
{
    if (!FirstLeftmost) return true;
    if (State == 0) return Point.X <= Positions[0].X;
    return Point.X > Positions[0].X;
}

void TPlacementRules::ClearLabels()
{
    const int Count = Input.StateCount;
    for (int Round = 0; Round < 4; ++Round) {
        TPointIndex States(LabelClearance), Labels(LabelClearance), Spaced(Spacing);
        for (int i = 0; i < Count; ++i) States.Add(i, Positions[i]), Spaced.Add(i, Positions[i]);
        std::vector<TModelPoint> LabelAt(Input.Transitions.size());
        std::vector<int> Covered;
        for (std::size_t k = 0; k < Input.Transitions.size(); ++k) {
            if (Input.Transitions[k].Source == Input.Transitions[k].Target) continue;
            LabelAt[k] = LabelOf(static_cast<int>(k));
            Labels.Add(static_cast<int>(k), LabelAt[k]);
        }
        for (int i = 0; i < Count; ++i)
            if (Labels.AnyNear(Positions[i])) Covered.push_back(i);
        if (Covered.empty()) return;
        for (int State : Covered) {
            const std::vector<int>& Own = Lines[State];
            auto IsOwn = [&](int k) { return std::find(Own.begin(), Own.end(), k) != Own.end(); };
            if (!Labels.AnyNear(Positions[State], [&](int k) { return IsOwn(k); }) &&
                std::none_of(Own.begin(), Own.end(), [&](int k) { return States.AnyNear(LabelAt[k]); }))
                continue;  // an earlier move in this round cleared it
            States.Remove(State, Positions[State]);
            Spaced.Remove(State, Positions[State]);
            const TModelPoint Old = Positions[State];
            const TModelPoint New = NearestAccepted(Old, LabelSearchRings, [&](TModelPoint Q) {
                if (!MayStandAt(State, Q) || Spaced.AnyNear(Q) || Labels.AnyNear(Q, IsOwn)) return false;
                Positions[State] = Q;
                const bool Clear =
                    std::none_of(Own.begin(), Own.end(), [&](int k) { return States.AnyNear(LabelOf(k)); });
                Positions[State] = Old;
                return Clear;
            });
            Positions[State] = (MayStandAt(State, New) && !Spaced.AnyNear(New)) ? New : Old;
            States.Add(State, Positions[State]);
            Spaced.Add(State, Positions[State]);
            for (int k : Own) {
                Labels.Remove(k, LabelAt[k]);
                LabelAt[k] = LabelOf(k);
                Labels.Add(k, LabelAt[k]);
            }
        }
    }
}

double TPlacementRules::UntangleCost(int State, const std::vector<std::pair<int, int>>& Segments,
                                     const std::vector<std::vector<int>>& SegmentsAt, double Limit,
                                     std::int64_t& Work) const
{
    double Cost = 0;
    const int Count = Input.StateCount;
    const TModelPoint Here = Positions[State];
    // What lies on the state itself first: it is cheap and often decides.
    for (const auto& [C, D] : Segments)
        if (C != State && D != State && PassesNear(Here, Positions[C], Positions[D], ThroughClearance)) Cost += ThroughCost;
    for (std::size_t K = 0; K < Input.Transitions.size(); ++K) {
        const auto& Line = Input.Transitions[K];
        if (Line.Source == Line.Target || Line.Source == State || Line.Target == State) continue;
        const TModelPoint Label = LabelOf(static_cast<int>(K));
        if (IsCloserThan(Label.X, Label.Y, Here.X, Here.Y, LabelClearance)) Cost += LabelCost;
    }
    Work += static_cast<std::int64_t>(Segments.size() + Input.Transitions.size());
    for (int K : Lines[State]) {
        const TModelPoint Label = LabelOf(K);
        for (int U = 0; U < Count; ++U)
            if (IsCloserThan(Label.X, Label.Y, Positions[U].X, Positions[U].Y, LabelClearance)) Cost += LabelCost;
        Work += Count;
    }
    for (int L : SegmentsAt[State]) {
        if (Cost >= Limit) return Cost;
        const auto [A, B] = Segments[L];
        const TModelPoint PA = Positions[A], PB = Positions[B];
        const int Left = std::min(PA.X, PB.X), Right = std::max(PA.X, PB.X);
        const int Top = std::min(PA.Y, PB.Y), Bottom = std::max(PA.Y, PB.Y);
        for (const auto& [C, D] : Segments) {
            if (C == A || C == B || D == A || D == B) continue;
            const TModelPoint PC = Positions[C], PD = Positions[D];
            if (std::max(PC.X, PD.X) < Left || std::min(PC.X, PD.X) > Right || std::max(PC.Y, PD.Y) < Top ||
                std::min(PC.Y, PD.Y) > Bottom)
                continue;
            if (SegmentsCross(PA, PB, PC, PD)) Cost += CrossingCost;
        }
        for (int U = 0; U < Count; ++U)
            if (U != A && U != B && PassesNear(Positions[U], PA, PB, ThroughClearance)) Cost += ThroughCost;
        Work += static_cast<std::int64_t>(Segments.size()) + Count;
    }
    return Cost;
}

void TPlacementRules::Untangle()
{
    const int Count = Input.StateCount;
    std::set<std::pair<int, int>> Pairs;
    for (const auto& Line : Input.Transitions)
        if (Line.Source != Line.Target) Pairs.emplace(std::min(Line.Source, Line.Target), std::max(Line.Source, Line.Target));
    const std::vector<std::pair<int, int>> Segments(Pairs.begin(), Pairs.end());
    std::vector<std::vector<int>> SegmentsAt(Count);
    for (std::size_t L = 0; L < Segments.size(); ++L) {
        SegmentsAt[Segments[L].first].push_back(static_cast<int>(L));
        SegmentsAt[Segments[L].second].push_back(static_cast<int>(L));
    }
    // Where the work would not reach a quarter of the states in one pass,
    // moving a few would only make the drawing uneven.
    const std::int64_t Candidates = (2 * UntangleReach + 1) * (2 * UntangleReach + 1);
    if (std::int64_t{Count} * Candidates * std::int64_t(Segments.size() + Input.Transitions.size()) > 4 * UntangleWork)
        return;
    std::int64_t Work = 0;
    for (int Pass = 0; Pass < UntanglePasses; ++Pass) {
        bool Moved = false;
        for (int State = 0; State < Count && Work < UntangleWork; ++State) {
            const TModelPoint Old = Positions[State];
            double Best = UntangleCost(State, Segments, SegmentsAt, INFINITY, Work);
            if (Best == 0) continue;
            TModelPoint BestAt = Old;
            for (int DX = -UntangleReach; DX <= UntangleReach; ++DX)
                for (int DY = -UntangleReach; DY <= UntangleReach; ++DY) {
                    const TModelPoint Q{Old.X + DX * UntangleStep, Old.Y + DY * UntangleStep};
                    if ((DX == 0 && DY == 0) || !MayStandAt(State, Q)) continue;
                    bool Crowded = false;
                    for (int U = 0; U < Count && !Crowded; ++U)
                        Crowded = U != State && IsCloserThan(Q.X, Q.Y, Positions[U].X, Positions[U].Y, Spacing);
                    if (Crowded) continue;
                    Positions[State] = Q;
                    const double Cost = UntangleCost(State, Segments, SegmentsAt, Best, Work);
                    if (Cost < Best) Best = Cost, BestAt = Q;
                }
            Positions[State] = BestAt;
            Moved = Moved || !(BestAt == Old);
        }
        if (!Moved) break;
    }
}

void TPlacementRules::TurnArrowAndLoops(double& FirstStateArrowAngle, std::vector<double>& LoopAngles) const
{
    std::vector<std::vector<double>> Bearings(Input.StateCount);
    std::vector<std::vector<int>> Loops(Input.StateCount);
    for (std::size_t k = 0; k < Input.Transitions.size(); ++k) {
        const auto& Line = Input.Transitions[k];
        if (Line.Source == Line.Target) {
            Loops[Line.Source].push_back(static_cast<int>(k));
            continue;
        }
        const TModelPoint S = Positions[Line.Source], T = Positions[Line.Target];
        Bearings[Line.Source].push_back(LineBearing(S.X, S.Y, T.X, T.Y));
        Bearings[Line.Target].push_back(LineBearing(T.X, T.Y, S.X, S.Y));
    }
    LoopAngles.assign(Input.Transitions.size(), 0);
    if (Input.StateCount == 0) return;
    // The arrow comes in from the left, as textbooks draw it, unless a line
    // leaves that way.
    const double Arrow = FreeBearing(Bearings[0], 270.0, 45.0);
    FirstStateArrowAngle = WholeDegrees(Arrow);
    Bearings[0].push_back(Arrow);
    for (int State = 0; State < Input.StateCount; ++State) {
        if (Loops[State].empty()) continue;
        const std::vector<double> Directions = LoopBearings(Bearings[State], static_cast<int>(Loops[State].size()));
        // A loop's circle lies 45 degrees before its angle (LoopCentre).
        for (std::size_t i = 0; i < Loops[State].size(); ++i)
            LoopAngles[Loops[State][i]] = WholeDegrees(Directions[i] + 45.0);
    }
}
