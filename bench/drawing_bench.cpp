// A whole-surface redraw as the controller does it (white background, grid,
// machine) of 1000 states and 3000 labelled transitions on a 1920 x 1080
// surface of 32-bit RGB like the window's, against plain QPainter drawing the
// same circles and lines without pictures or labels, measured in the same run.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdlib>
#include <memory>
#include <string>

#include "model/machine.h"
#include "model/selection.h"
#include "render/display_options.h"
#include "render/graphic_library.h"
#include "render/machine_items.h"
#include "render/machine_painter.h"
#include "render/view_mapping.h"

namespace {

// Times drawing one fixed machine into an off-screen image, whole and in parts, beside a plain
// QPainter yardstick. The benchmarks that draw the machine share one fixture, built on first use
// before their timed loops start and only read afterwards, so they all see the same shapes. Each
// pass opens a painter on the image, draws, ends the painter and hands the pixels to
// DoNotOptimize. Model coordinates become pixels by adding half the surface size, in the view
// mapping or by hand in the yardstick. main must create the Qt application before the benchmarks
// run.
constexpr int Width = 1920, Height = 1080;
constexpr int Columns = 40, Rows = 25;  // 1000 states
constexpr int StepX = 46, StepY = 42;
// Used only by the plain yardstick; the machine's own drawing calls are not given it.
constexpr int StateRadius = 14;

// Model coordinates centred on the model origin, so offset (W/2, H/2) shows all.
int StateX(int Column) { return (Column - Columns / 2) * StepX + StepX / 2; }
// Row 0 lies at -12 * 42 + 21 = -483, pixel 57; row 24 at 12 * 42 + 21 = 525, pixel 1065. A radius
// of 14 then reaches 1079 on a 1080 surface, so more rows or a larger StepY would push states off
// the bottom.
int StateY(int Row) { return (Row - Rows / 2) * StepY + StepY / 2; }

// Member order matters: the machine and its states receive the library's raw pointer, so the
// library is declared first and destroyed last. Selection points into objects reached through
// Machine.
struct TFixture {
    std::unique_ptr<TGraphicLibrary> Library;
    std::unique_ptr<TMachine> Machine;
    TSelection Selection;

    TFixture()
    {
        Library = std::make_unique<TGraphicLibrary>(nullptr, std::string(VOSTREL_SOURCE_DIR) + "/");
        // Aborts rather than going on, since timings without the pictures would not measure the
        // intended drawing.
        if (!Library->LoadFromFile("graphics/common.glc")) std::abort();
        Machine = std::make_unique<TMachine>(TSymbolSet::FromText("abc"), Library.get());
        TMachine& M = *Machine;
        for (int Row = 0; Row < Rows; ++Row)
            for (int Column = 0; Column < Columns; ++Column) {
                // States are stored row by row, which At relies on: row 2, column 3 is index 2 *
                // 40 + 3 = 83.
                M.States.push_back(std::make_unique<TState>(StateX(Column), StateY(Row), Library.get()));
                M.States.back()->Kind = static_cast<TStateKind>((Row + Column) % 4);
            }
        auto At = [&](int Row, int Column) { return M.States[Row * Columns + Column].get(); };
        auto Add = [&](TState* From, TState* To, const char* Symbols, TTransitionKind Kind) {
            TTransition* Transition = From->AddTransition(To);
            Transition->Symbols = TSymbolSet::FromText(Symbols);
            Transition->Kind = Kind;
            // The machine's list needs the pointer as well: the layer benchmarks and the yardstick
            // find transitions by walking it.
            M.Transitions.push_back(Transition);
        };
        // Three transitions a state to its neighbours (back at the edges):
        // across, down, and a loop or a diagonal.
        auto Next = [](int I, int Count) { return I + 1 < Count ? I + 1 : I - 1; };
        // Turns back at the far edge: with 40 columns, 38 gives 39 and 39 gives 38, so the last
        // two states point at each other. Count must be at least 2, or the result would be -1.
        for (int Row = 0; Row < Rows; ++Row)
            for (int Column = 0; Column < Columns; ++Column) {
                TState* S = At(Row, Column);
                Add(S, At(Row, Next(Column, Columns)), "a", ekNormal);
                Add(S, At(Next(Row, Rows), Column), "b", ekNormal);
                // True for 10 of the 40 columns in each row, so 250 states get a loop and 750 a
                // diagonal; with the two above that makes 3000.
                if ((Row + Column) % 4 == 0)
                    Add(S, S, "", ekElse);
                else
                    Add(S, At(Next(Row, Rows), Next(Column, Columns)), "c", ekNormal);
            }
        // One state and one transition are selected so that selected drawing is timed too. Each
        // state adds three transitions, so index 7 is the second one of state 2: the step down
        // from row 0, column 2.
        Selection.State = M.States[5].get();
        Selection.Transition = M.Transitions[7];
    }
};

TFixture& Fixture()
{
    static TFixture F;
    return F;
}

// The controller's grid: 20-pixel cells, every tenth line darker, black axes.
void DrawGrid(QPainter& Canvas, int W, int H, int OffsetX, int OffsetY)
{
    const int CX = W / 2, CY = H / 2;
    const QPen Saved = Canvas.pen();
    // Starts at or before the first visible line, whatever the offset's sign. For W = 1920 and
    // offset 0 this is 960 - 49 * 20 = -20, and the loop's last line falls at -20 + 20 * 98 =
    // 1940, past the right edge.
    const int StartX = CX - ((CX / 20) + 1) * 20 + (OffsetX % 20);
    const int StartY = CY - ((CY / 20) + 1) * 20 + (OffsetY % 20);
    auto Colour = [](int Distance) {
        if (Distance == 0) return QColor(0, 0, 0);
        if (Distance % 200 == 0) return QColor(0xC0, 0xC0, 0xC0);
        return QColor(222, 222, 222);
    };
    for (int i = 0; i <= W / 20 + 2; ++i) {
        const int X = StartX + 20 * i;
        // The distance from the axis is a multiple of 20 because StartX carries the offset's
        // remainder. At offset 0, X = 760 gives -200 and the darker grey, X = 940 gives -20 and
        // the light one.
        Canvas.setPen(QPen(Colour(X - CX - OffsetX), 1));
        Canvas.drawLine(X, 0, X, H);
    }
    for (int j = 0; j <= H / 20 + 2; ++j) {
        const int Y = StartY + 20 * j;
        Canvas.setPen(QPen(Colour(Y - CY - OffsetY), 1));
        Canvas.drawLine(0, Y, W, Y);
    }
    // The axes are drawn again because the horizontal lines have just crossed the black vertical
    // one.
    Canvas.setPen(QPen(Qt::black, 1));
    Canvas.drawLine(CX + OffsetX, 0, CX + OffsetX, H);
    Canvas.drawLine(0, CY + OffsetY, W, CY + OffsetY);
    Canvas.setPen(Saved);
}

void BM_FullRedraw(benchmark::State& State)
{
    TFixture& F = Fixture();
    QImage Surface(Width, Height, QImage::Format_RGB32);
    for (auto _ : State) {
        QPainter Canvas(&Surface);
        Canvas.fillRect(Surface.rect(), Qt::white);
        DrawGrid(Canvas, Width, Height, 0, 0);
        PaintMachine(Canvas, *F.Machine, TViewMapping(Width / 2, Height / 2), TDisplayOptions{}, F.Library.get(),
                     &F.Selection);
        Canvas.end();
        benchmark::DoNotOptimize(Surface.constBits());
    }
}

// The two halves of the redraw, to see where the time goes.
void BM_GridOnly(benchmark::State& State)
{
    QImage Surface(Width, Height, QImage::Format_RGB32);
    for (auto _ : State) {
        QPainter Canvas(&Surface);
        Canvas.fillRect(Surface.rect(), Qt::white);
        DrawGrid(Canvas, Width, Height, 0, 0);
        Canvas.end();
        benchmark::DoNotOptimize(Surface.constBits());
    }
}

// Nothing clears the surface here, so each pass paints over the last; fill and grid are left to
// BM_GridOnly.
void BM_MachineOnly(benchmark::State& State)
{
    TFixture& F = Fixture();
    QImage Surface(Width, Height, QImage::Format_RGB32);
    for (auto _ : State) {
        QPainter Canvas(&Surface);
        PaintMachine(Canvas, *F.Machine, TViewMapping(Width / 2, Height / 2), TDisplayOptions{}, F.Library.get(),
                     &F.Selection);
        Canvas.end();
        benchmark::DoNotOptimize(Surface.constBits());
    }
}

// The machine's layers one by one.
template <typename TDraw>
void Layer(benchmark::State& State, TDraw Draw)
{
    TFixture& F = Fixture();
    QImage Surface(Width, Height, QImage::Format_RGB32);
    for (auto _ : State) {
        QPainter Canvas(&Surface);
        // Set here because the layer functions are called directly, not through PaintMachine.
        Canvas.setRenderHint(QPainter::Antialiasing);
        Draw(Canvas, F);
        Canvas.end();
        benchmark::DoNotOptimize(Surface.constBits());
    }
}
void BM_LayerLines(benchmark::State& State)
{
    Layer(State, [](QPainter& C, const TFixture& F) {
        for (const TTransition* E : F.Machine->Transitions)
            DrawClassicLine(C, TViewMapping(Width / 2, Height / 2), F.Library.get(), *E, F.Selection.Has(E));
    });
}
void BM_LayerLabels(benchmark::State& State)
{
    Layer(State, [](QPainter& C, const TFixture& F) {
        for (const TTransition* E : F.Machine->Transitions)
            DrawClassicLabel(C, TViewMapping(Width / 2, Height / 2), *E, F.Machine->Alphabet, F.Selection.Has(E));
    });
}
void BM_LayerStates(benchmark::State& State)
{
    Layer(State, [](QPainter& C, const TFixture& F) {
        for (const auto& S : F.Machine->States)
            DrawClassicState(C, TViewMapping(Width / 2, Height / 2), F.Library.get(), *S, F.Machine->Alphabet,
                             F.Selection.Has(S.get()));
    });
}
BENCHMARK(BM_LayerLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayerLabels)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayerStates)->Unit(benchmark::kMillisecond);

// The same circles and lines with QPainter alone; Antialiased as the machine
// drawing does, or the painter's plain default.
void PlainShapes(benchmark::State& State, bool Antialiased)
{
    TFixture& F = Fixture();
    QImage Surface(Width, Height, QImage::Format_RGB32);
    const int OX = Width / 2, OY = Height / 2;
    for (auto _ : State) {
        QPainter Canvas(&Surface);
        Canvas.setRenderHint(QPainter::Antialiasing, Antialiased);
        Canvas.fillRect(Surface.rect(), Qt::white);
        Canvas.setPen(QPen(Qt::red, 1));
        Canvas.setBrush(Qt::NoBrush);
        for (const TTransition* E : F.Machine->Transitions) {
            if (E->IsLoop()) {
                const TModelPoint C = E->LoopCentre();
                // LoopCentre is relative to the source state, hence the added source position. The
                // 0.5 puts centres in the middle of a pixel.
                Canvas.drawEllipse(QPointF(E->Source->X + C.X + OX + 0.5, E->Source->Y + C.Y + OY + 0.5), E->Radius,
                                   E->Radius);
            } else {
                Canvas.drawLine(QPointF(E->Source->X + OX + 0.5, E->Source->Y + OY + 0.5),
                                QPointF(E->Target->X + OX + 0.5, E->Target->Y + OY + 0.5));
            }
        }
        Canvas.setPen(QPen(Qt::black, 2));
        // States come after the lines and are filled white, hiding the line ends that run to the
        // centres.
        Canvas.setBrush(Qt::white);
        for (const auto& S : F.Machine->States)
            Canvas.drawEllipse(QPointF(S->X + OX + 0.5, S->Y + OY + 0.5), StateRadius, StateRadius);
        Canvas.end();
        benchmark::DoNotOptimize(Surface.constBits());
    }
}

void BM_BaselineAntialiased(benchmark::State& State) { PlainShapes(State, true); }
void BM_BaselineAliased(benchmark::State& State) { PlainShapes(State, false); }

BENCHMARK(BM_FullRedraw)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_GridOnly)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_MachineOnly)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_BaselineAntialiased)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_BaselineAliased)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv)
{
    // Must precede the application, which picks its platform plugin when constructed. A value
    // already set by the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication Application(argc, argv);
    // Qt has by now removed its own options from argv, so what the benchmark library does not
    // recognise either is an error.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
