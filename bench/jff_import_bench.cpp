// Reading an automaton XML file of 4000 states joined each to the next by an
// empty read and an a: its subset machine has subsets of every size from
// 4000 down to 1 (8 million members in all). Baseline, in the same run: the
// same file with the empty reads made b reads, which is deterministic, so the
// time is the XML's alone. Target: the import within 3 s and 300 MB.
#include <benchmark/benchmark.h>

#include "bench/target_reporter.h"

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "interop/jff_file.h"

namespace {

std::string Chain(int N, const char* Between) {
    std::string Out = "<?xml version=\"1.0\"?>\n<structure><type>fa</type><automaton>\n";
    for (int I = 0; I < N; ++I)
        Out += "<state id=\"" + std::to_string(I) + "\"><x>" + std::to_string(I * 100) + "</x><y>0</y>" +
               (I == 0 ? "<initial/>" : "") + (I == N - 1 ? "<final/>" : "") + "</state>\n";
    for (int I = 0; I + 1 < N; ++I)
        for (const char* Read : {Between, "a"})
            Out += "<transition><from>" + std::to_string(I) + "</from><to>" + std::to_string(I + 1) + "</to><read>" +
                   Read + "</read></transition>\n";
    return Out + "</automaton></structure>\n";
}

void Import(benchmark::State& State, const std::string& Bytes) {
    for (auto _ : State) {
        const TJffRead Read = ReadJff(Bytes, nullptr, true);  // the subset machine, as the window asks
        if (!Read.Machine) State.SkipWithError(Read.Error.c_str());
        benchmark::DoNotOptimize(Read.Machine.get());
    }
}

void BM_DeterministicChain(benchmark::State& State) { Import(State, Chain(4000, "b")); }
void BM_EmptyReadChain(benchmark::State& State) { Import(State, Chain(4000, "")); }

BENCHMARK(BM_DeterministicChain)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_EmptyReadChain)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    return RunWithTargetLine(argc, argv, [](const TRunTimes& Ms) {
        const auto Base = Ms.find("BM_DeterministicChain"), Subsets = Ms.find("BM_EmptyReadChain");
        if (Base != Ms.end() && Subsets != Ms.end())
            std::printf("\nsubset machine of the chain: %.0f ms CPU (target at most 3000 ms), %.1f x reading it alone\n",
                        Subsets->second, Subsets->second / Base->second);
    });
}
