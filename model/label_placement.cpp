#include "model/label_placement.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <unordered_map>

#include "model/machine.h"
#include "model/rotation.h"

namespace {

constexpr int Cell = 64;             // the index's square cells, in model units
constexpr int Room = 2;              // kept free about each label box
constexpr int SlideStep = 8;         // between the spots tried along a line
constexpr int MostSpots = 48;        // tried along one line, nearest the anchor first
constexpr int LoopTurnStep = 30;     // degrees between the spots tried round a loop
// Spots tried in all before the remaining labels keep their anchors: a few
// milliseconds, so that dragging a state of a huge, crowded machine, which
// places the labels anew for every step, stays smooth.
constexpr int MostTries = 50'000;

struct TBox {
    std::int64_t Left, Top, Right, Bottom;
    bool Meets(const TBox& O) const { return Left < O.Right && O.Left < Right && Top < O.Bottom && O.Top < Bottom; }
};

TBox BoxAt(TModelPoint Centre, const TLabelExtent& Extent)
{
    return {std::int64_t{Centre.X} - Extent.HalfWidth - Room, std::int64_t{Centre.Y} - Extent.HalfHeight - Room,
            std::int64_t{Centre.X} + Extent.HalfWidth + Room, std::int64_t{Centre.Y} + Extent.HalfHeight + Room};
}

std::int64_t CellOf(std::int64_t V) { return V >= 0 ? V / Cell : -((-V + Cell - 1) / Cell); }
std::uint64_t Key(std::int64_t X, std::int64_t Y)
{
    return (static_cast<std::uint64_t>(X) << 32) ^ static_cast<std::uint32_t>(Y);
}

// States and placed labels by the cells their boxes cover. A box far larger
// than a machine's (a hostile file's coordinates) is kept out of the index:
// it would only make every question slow, and is checked on its own.
class TBoxIndex {
public:
    void Add(int Id, const TBox& Box)
    {
        Boxes.push_back(Box);
        Ids.push_back(Id);
        const int Index = static_cast<int>(Boxes.size()) - 1;
        if (CellOf(Box.Right) - CellOf(Box.Left) > 16 || CellOf(Box.Bottom) - CellOf(Box.Top) > 16) {
            Huge.push_back(Index);
            return;
        }
        for (std::int64_t X = CellOf(Box.Left); X <= CellOf(Box.Right); ++X)
            for (std::int64_t Y = CellOf(Box.Top); Y <= CellOf(Box.Bottom); ++Y) Cells[Key(X, Y)].push_back(Index);
    }
    // Calls Visit with the id and box of every entry whose cells the box
    // meets (an entry may come more than once).
    template <typename TVisit> void Near(const TBox& Box, TVisit&& Visit) const
    {
        for (int Index : Huge) Visit(Ids[Index], Boxes[Index]);
        if (CellOf(Box.Right) - CellOf(Box.Left) > 16 || CellOf(Box.Bottom) - CellOf(Box.Top) > 16) {
            for (std::size_t Index = 0; Index < Boxes.size(); ++Index) Visit(Ids[Index], Boxes[Index]);
            return;
        }
        for (std::int64_t X = CellOf(Box.Left); X <= CellOf(Box.Right); ++X)
            for (std::int64_t Y = CellOf(Box.Top); Y <= CellOf(Box.Bottom); ++Y) {
                auto It = Cells.find(Key(X, Y));
                if (It == Cells.end()) continue;
                for (int Index : It->second) Visit(Ids[Index], Boxes[Index]);
            }
    }

private:
    std::vector<TBox> Boxes;
    std::vector<int> Ids;
    std::vector<int> Huge;
    std::unordered_map<std::uint64_t, std::vector<int>> Cells;
};

bool DiscMeetsBox(TModelPoint Centre, int Radius, const TBox& Box)
{
    const double X = std::clamp<double>(Centre.X, double(Box.Left), double(Box.Right));
    const double Y = std::clamp<double>(Centre.Y, double(Box.Top), double(Box.Bottom));
    return std::hypot(X - Centre.X, Y - Centre.Y) < Radius;
}

// The spots a label may take, its anchor first, then the nearer ones first.
std::vector<TModelPoint> Spots(const TTransition& Transition)
{
    std::vector<TModelPoint> Result;
    const TState& Source = *Transition.Source;
    if (Transition.IsLoop()) {
        const TModelPoint Centre = Transition.LoopCentre();
        for (int Turn = 0; Turn <= 180; Turn += LoopTurnStep)
            for (int Sign : {1, -1}) {
                if (Sign < 0 && (Turn == 0 || Turn == 180)) continue;
                int RX, RY;
                RotatePoint(0, SaturateToInt(-std::int64_t{Transition.Radius}), RX, RY, Transition.Angle + Sign * Turn);
                Result.push_back({SaturateToInt(std::int64_t{Source.X} + Centre.X + RX),
                                  SaturateToInt(std::int64_t{Source.Y} + Centre.Y + RY)});
            }
        return Result;
    }
    int AX, AY;
    Transition.LabelAnchor(AX, AY);
    Result.push_back({AX, AY});
    const double Length = Transition.Length();
    if (!(Length > 0) || Length > 1e7) return Result;
    // The anchor's own rule: a third of the way, at least 30 from the source.
    const double Anchor = std::max(std::round(Length * 0.33), 30.0);
    const double Radians = Transition.Angle * std::numbers::pi / 180.0;
    int SX, SY;
    Transition.ReverseOffset(SX, SY);
    for (int K = 1; static_cast<int>(Result.size()) < MostSpots && K * SlideStep < Length; ++K)
        for (int Sign : {1, -1}) {
            const double D = Anchor + Sign * K * SlideStep;
            if (D <= 0 || D >= Length) continue;
            Result.push_back({SaturateToInt(std::int64_t{Source.X} + RoundToPixel(D * std::sin(Radians)) + SX),
                              SaturateToInt(std::int64_t{Source.Y} - RoundToPixel(D * std::cos(Radians)) + SY)});
        }
    return Result;
}

}  // namespace

std::vector<TModelPoint> SlideLabels(const TMachine& Machine, const std::vector<TLabelExtent>& Extents, int StateRadius)
{
    const auto& Transitions = Machine.Transitions;
    std::vector<TModelPoint> Centres(Transitions.size());
    TBoxIndex States, Labels;
    for (std::size_t I = 0; I < Machine.States.size(); ++I) {
        const TState& State = *Machine.States[I];
        States.Add(static_cast<int>(I), {std::int64_t{State.X} - StateRadius, std::int64_t{State.Y} - StateRadius,
                                         std::int64_t{State.X} + StateRadius, std::int64_t{State.Y} + StateRadius});
    }
    std::vector<std::uint32_t> Asked(Transitions.size(), 0);
    std::uint32_t Question = 0;
    // What a label there would lie on: a state weighs more than a label.
    auto Cost = [&](const TBox& Box) {
        int Sum = 0;
        States.Near(Box, [&](int Id, const TBox&) {
            const TState& State = *Machine.States[Id];
            Sum += 2 * DiscMeetsBox({State.X, State.Y}, StateRadius, Box);
        });
        // A label covering several cells comes once per cell: counted once.
        ++Question;
        Labels.Near(Box, [&](int Id, const TBox& Other) {
            if (Other.Meets(Box) && Asked[Id] != Question) {
                Asked[Id] = Question;
                ++Sum;
            }
        });
        return Sum;
    };
    int Tries = 0;
    for (std::size_t K = 0; K < Transitions.size(); ++K) {
        const TTransition* Transition = Transitions[K];
        if (!Transition->Source || !Transition->Target) continue;
        const TLabelExtent Extent = K < Extents.size() ? Extents[K] : TLabelExtent{};
        // Most anchors are free: the other spots are only worked out if not.
        int AX, AY;
        Transition->LabelAnchor(AX, AY);
        TModelPoint Best{AX, AY};
        if (Tries < MostTries && (++Tries, Cost(BoxAt(Best, Extent)) > 0)) {
            int BestCost = -1;
            for (TModelPoint Spot : Spots(*Transition)) {
                if (Tries >= MostTries) break;
                ++Tries;
                const int Here = Cost(BoxAt(Spot, Extent));
                if (BestCost < 0 || Here < BestCost) Best = Spot, BestCost = Here;
                if (Here == 0) break;
            }
        }
        Centres[K] = Best;
        // Once the tries are spent nothing asks the index any more.
        if (Transition->ShowLabel && Tries < MostTries) Labels.Add(static_cast<int>(K), BoxAt(Best, Extent));
    }
    return Centres;
}
