// Following a big machine: 10 000 states and 30 000 transitions. After each
// burst of redraws the window takes a digest of what the accessible items and
// the Transitions panel show, to learn whether anything changed; with a
// screen reader on, a change also costs every item's spoken name.
// - The digest against a plain walk reading the same fields (the least any
//   check for changes must read), measured in the same run.
// - All spoken names, for scale against the digest.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "app/canvas_items.h"
#include "model/machine.h"
#include "model/selection.h"

namespace {

constexpr int Side = 100;  // 100 x 100 states
constexpr int Step = 40;

std::unique_ptr<TMachine> BuildBig()
{
    auto M = std::make_unique<TMachine>(TSymbolSet::FromText("abc"), nullptr);
    std::vector<TState*> Grid(Side * Side, nullptr);
    for (int Row = 0; Row < Side; ++Row)
        for (int Column = 0; Column < Side; ++Column) {
            M->States.push_back(std::make_unique<TState>(Column * Step, Row * Step, nullptr));
            M->States.back()->Kind = static_cast<TStateKind>((Row + Column) % 4);
            Grid[Row * Side + Column] = M->States.back().get();
        }
    const auto Next = [](int I) { return I + 1 < Side ? I + 1 : I - 1; };
    const auto Add = [&M](TState* From, TState* To, const char* Symbols) {
        TTransition* Transition = From->AddTransition(To);
        Transition->Symbols = TSymbolSet::FromText(Symbols);
        M->Transitions.push_back(Transition);
    };
    for (int Row = 0; Row < Side; ++Row)
        for (int Column = 0; Column < Side; ++Column) {
            TState* S = Grid[Row * Side + Column];
            Add(S, Grid[Row * Side + Next(Column)], "a");
            Add(S, Grid[Next(Row) * Side + Column], "b");
            Add(S, Grid[Next(Row) * Side + Next(Column)], "c");
        }
    return M;
}

const TMachine& Big()
{
    static const std::unique_ptr<TMachine> M = BuildBig();
    return *M;
}

void BM_CanvasDigest(benchmark::State& State)
{
    const TMachine& M = Big();
    const TSelection Selection;
    for (auto _ : State) benchmark::DoNotOptimize(CanvasDigest(M, Selection, false));
}

// The same fields read and summed, nothing mixed.
void BM_BaselineWalk(benchmark::State& State)
{
    const TMachine& M = Big();
    for (auto _ : State) {
        std::uint64_t Sum = 0;
        for (const auto& S : M.States) {
            Sum += static_cast<std::uint64_t>(S->Kind) + static_cast<std::uint32_t>(S->X) +
                   static_cast<std::uint32_t>(S->Y) + reinterpret_cast<std::uintptr_t>(S.get());
            for (const auto& E : S->Transitions)
                Sum += reinterpret_cast<std::uintptr_t>(E->Target) + E->Symbols.Word(0) + E->Symbols.Word(1) +
                       E->Symbols.Word(2) + E->Symbols.Word(3) + static_cast<std::uint64_t>(E->Angle) +
                       static_cast<std::uint32_t>(E->Radius);
        }
        benchmark::DoNotOptimize(Sum);
    }
}

void BM_AllSpokenNames(benchmark::State& State)
{
    const TMachine& M = Big();
    const TTextLookup Text = [](const std::string& Key) { return Key; };
    for (auto _ : State) benchmark::DoNotOptimize(CanvasItemNames(M, Text, false).size());
}

BENCHMARK(BM_CanvasDigest)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineWalk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AllSpokenNames)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
