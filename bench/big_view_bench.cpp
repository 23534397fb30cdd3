// Redrawing a big machine in the window: 10 000 states and 30 000 labelled
// transitions on a 1920 x 1080 surface.
// - Fitted (25 %, all of it visible) against plain QPainter drawing the same
//   circles and lines at the same places.
// - At 100 % (a small part visible) against an empty surface plus the
//   visible part drawn alone, which is what drawing only what is in sight
//   should cost.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdlib>
#include <memory>
#include <string>

#include "model/machine.h"
#include "render/display_options.h"
#include "render/graphic_library.h"
#include "render/machine_painter.h"
#include "render/view_mapping.h"

namespace {

constexpr int Width = 1920, Height = 1080;
constexpr int Side = 100;  // 100 x 100 states
constexpr int Step = 40;   // model units between neighbours: 4000 x 4000 in all

int Coordinate(int I) { return (I - Side / 2) * Step; }

struct TBigMachine {
    std::unique_ptr<TGraphicLibrary> Library;
    std::unique_ptr<TMachine> Machine;
    std::unique_ptr<TMachine> Visible;  // the part a 100 % view shows, alone

    TBigMachine()
    {
        Library = std::make_unique<TGraphicLibrary>(nullptr, std::string(VOSTREL_SOURCE_DIR) + "/");
        if (!Library->LoadFromFile("graphics/common.glc")) std::abort();
        Machine = Build([](int, int) { return true; });
        // The states a 100 % view centred on the origin shows, with a rim.
        Visible = Build([](int X, int Y) {
            return std::abs(X) <= Width / 2 + Step && std::abs(Y) <= Height / 2 + Step;
        });
    }

    template <typename TKeep>
    std::unique_ptr<TMachine> Build(TKeep Keep)
    {
        auto M = std::make_unique<TMachine>(TSymbolSet::FromText("abc"), Library.get());
        std::vector<TState*> Grid(Side * Side, nullptr);
        for (int Row = 0; Row < Side; ++Row)
            for (int Column = 0; Column < Side; ++Column) {
                if (!Keep(Coordinate(Column), Coordinate(Row))) continue;
                M->States.push_back(std::make_unique<TState>(Coordinate(Column), Coordinate(Row), Library.get()));
                M->States.back()->Kind = static_cast<TStateKind>((Row + Column) % 4);
                Grid[Row * Side + Column] = M->States.back().get();
            }
        const auto Add = [&M](TState* From, TState* To, const char* Symbols) {
            if (!From || !To) return;
            TTransition* Transition = From->AddTransition(To);
            Transition->Symbols = TSymbolSet::FromText(Symbols);
            M->Transitions.push_back(Transition);
        };
        const auto Next = [](int I) { return I + 1 < Side ? I + 1 : I - 1; };
        for (int Row = 0; Row < Side; ++Row)
            for (int Column = 0; Column < Side; ++Column) {
                TState* S = Grid[Row * Side + Column];
                Add(S, Grid[Row * Side + Next(Column)], "a");
                Add(S, Grid[Next(Row) * Side + Column], "b");
                Add(S, Grid[Next(Row) * Side + Next(Column)], "c");
            }
        return M;
    }
};

TBigMachine& Big()
{
    static TBigMachine B;
    return B;
}

void Redraw(benchmark::State& State, const TMachine& Machine, double Zoom)
{
    QImage Surface(Width, Height, QImage::Format_RGB32);
    const TViewMapping View(Width / 2, Height / 2, Zoom);
    for (auto _ : State) {
        QPainter Canvas(&Surface);
        Canvas.fillRect(Surface.rect(), Qt::white);
        PaintMachine(Canvas, Machine, View, TDisplayOptions{}, Big().Library.get());
    }
}

void BM_FittedRedraw(benchmark::State& State) { Redraw(State, *Big().Machine, 0.25); }

// The same circles and lines at the same places, plain.
void BM_FittedPlainBaseline(benchmark::State& State)
{
    const TMachine& M = *Big().Machine;
    QImage Surface(Width, Height, QImage::Format_RGB32);
    const TViewMapping View(Width / 2, Height / 2, 0.25);
    for (auto _ : State) {
        QPainter Canvas(&Surface);
        Canvas.fillRect(Surface.rect(), Qt::white);
        Canvas.setRenderHint(QPainter::Antialiasing);
        Canvas.setPen(QPen(Qt::red, 1));
        for (const TTransition* E : M.Transitions)
            Canvas.drawLine(QPointF(View.SurfaceX(E->Source->X), View.SurfaceY(E->Source->Y)),
                            QPointF(View.SurfaceX(E->Target->X), View.SurfaceY(E->Target->Y)));
        Canvas.setPen(QPen(Qt::black, 1));
        Canvas.setBrush(Qt::white);
        for (const auto& S : M.States)
            Canvas.drawEllipse(QPointF(View.SurfaceX(S->X), View.SurfaceY(S->Y)), View.Length(14), View.Length(14));
    }
}

void BM_HundredPercentRedraw(benchmark::State& State) { Redraw(State, *Big().Machine, 1.0); }
void BM_HundredPercentVisiblePartAlone(benchmark::State& State) { Redraw(State, *Big().Visible, 1.0); }

BENCHMARK(BM_FittedRedraw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FittedPlainBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HundredPercentRedraw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HundredPercentVisiblePartAlone)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication Application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
