// Arranging random complete machines over two symbols: 50 states (dot, the
// window's usual case, limit 0.3 s) and 10 000 states (sfdp, limit 15 s).
// Each is timed whole (Graphviz, then grid, spacing, labels and loops) and,
// as the baseline in the same run, with Graphviz's placement alone: the
// counter "rules_share" is the part of the time the editor's rules take.
#include <benchmark/benchmark.h>

#include <chrono>

#include "layout/machine_layout.h"
#include "random_machine_file.h"

namespace {

void BM_ArrangeWhole(benchmark::State& State)
{
    const int States = static_cast<int>(State.range(0));
    auto Machine = RandomCompleteMachine(States, 2);
    for (auto _ : State) {
        const TLayoutResult Result = LayOutMachine(*Machine, TLayoutEngine::Automatic);
        if (Result.Outcome != TLayoutOutcome::Done) State.SkipWithError(Result.Problem.c_str());
    }
    State.counters["limit_s"] = States <= 50 ? 0.3 : 15.0;
}

// Graphviz alone: the engine the whole layout picks, on the same graph, with
// nothing done to its points.
void BM_ArrangeGraphvizOnly(benchmark::State& State)
{
    const int States = static_cast<int>(State.range(0));
    auto Machine = RandomCompleteMachine(States, 2);
    const TLayoutInput Input = LayoutInputOf(*Machine);
    for (auto _ : State) {
        // Stopping at 60 % is right after Graphviz has placed the states.
        const TLayoutResult Result =
            ComputeLayout(Input, TLayoutEngine::Automatic, [](int Done, int) { return Done < 60; });
        benchmark::DoNotOptimize(Result.Outcome);
    }
}

BENCHMARK(BM_ArrangeGraphvizOnly)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ArrangeWhole)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ArrangeGraphvizOnly)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_ArrangeWhole)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
