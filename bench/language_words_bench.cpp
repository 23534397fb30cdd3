// The first sentences a machine accepts, where that is hardest: a "cloud" of
// 20 000 states (i goes to 2i and 2i + 1 mod n on a and b) whose last state
// leaves on c into a chain of 20 000 states, the chain's last accepting. Every
// sentence is over 20 000 symbols long, and prefixes of any length reach the
// whole cloud. Baseline: building the run table the enumeration walks, in the
// same run. Target: the first 10 sentences within 5 s (the window and the
// companion ask for 10), in memory linear in the states.
#include <benchmark/benchmark.h>

#include "bench/target_reporter.h"

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "model/language_words.h"
#include "model/machine.h"
#include "model/run_table.h"

namespace {

constexpr int CloudStates = 20000;

TState* Put(TMachine& M, int X, int Y, TStateKind Kind = skNormal) {
    M.States.push_back(std::make_unique<TState>(X, Y, nullptr));
    M.States.back()->Kind = Kind;
    return M.States.back().get();
}

void Join(TMachine& M, TState* From, TState* To, const char* Symbols, bool Else = false) {
    TTransition* Transition = From->AddTransition(To);
    Transition->Symbols = TSymbolSet::FromText(Symbols);
    if (Else) Transition->Kind = ekElse;
    M.Transitions.push_back(Transition);
}

const TMachine& CloudAndChain() {
    static const std::unique_ptr<TMachine> Machine = [] {
        auto M = std::make_unique<TMachine>(TSymbolSet::FromText("abc"), nullptr);
        const int N = CloudStates;
        std::vector<TState*> Cloud, Chain;
        for (int i = 0; i < N; ++i) Cloud.push_back(Put(*M, (i % 200) * 100, (i / 200) * 100));
        for (int i = 0; i < N; ++i) Chain.push_back(Put(*M, (i % 200) * 100, 20000 + (i / 200) * 100,
                                                        i == N - 1 ? skAccept : skNormal));
        TState* Refuse = Put(*M, -500, -500, skFailAndEnd);
        Join(*M, Refuse, Refuse, "", true);
        for (int i = 0; i < N; ++i) {
            Join(*M, Cloud[i], Cloud[(2 * i) % N], "a");
            Join(*M, Cloud[i], Cloud[(2 * i + 1) % N], "b");
            Join(*M, Cloud[i], i == N - 1 ? Chain[0] : Refuse, "c");
            Join(*M, Chain[i], i == N - 1 ? Refuse : Chain[i + 1], "", true);
        }
        return M;
    }();
    return *Machine;
}

void BM_RunTableOnly(benchmark::State& State) {
    for (auto _ : State) benchmark::DoNotOptimize(TRunTable(CloudAndChain(), false).StateCount());
}

void BM_FirstSentences(benchmark::State& State) {
    const auto Count = static_cast<std::size_t>(State.range(0));
    for (auto _ : State) benchmark::DoNotOptimize(FirstSentences(CloudAndChain(), Count).size());
}

BENCHMARK(BM_RunTableOnly)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_FirstSentences)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
    return RunWithTargetLine(argc, argv, [](const TRunTimes& Ms) {
        const auto Base = Ms.find("BM_RunTableOnly"), Ten = Ms.find("BM_FirstSentences/10");
        if (Base != Ms.end() && Ten != Ms.end())
            std::printf("\nfirst 10 sentences: %.0f ms CPU (target at most 5000 ms), %.1f x the run table alone\n",
                        Ten->second, Ten->second / Base->second);
    });
}
