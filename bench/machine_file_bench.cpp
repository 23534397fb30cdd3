// Saving and loading machines of 10^4 to 10^6 states (three transitions
// each). The cost must grow linearly: ten times the machine at most about
// ten times the time, judged on the CPU time beside the in-memory yardstick.
// Refusing a foreign file must not depend on its size at all.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "model/machine.h"
#include "scratch_folder.h"

namespace fs = std::filesystem;

namespace {

struct TQuietReport : TFileReport {
    int Count = 0;
    void ShowError(const std::string&, const std::string&) override { ++Count; }
};

const fs::path& BenchFolder() {
    static const TScratchFolder Scratch("vostrel-machine-file-bench");
    return Scratch.Path;
}

// States on a grid, each with a line to its successor on a, a line on b and
// c, and an else loop: every kind of record. The b/c line goes to the state
// after next (Local: neighbours, as people draw machines) or to a state
// anywhere in the list (Scattered: every such line is a cache miss once the
// machine outgrows the processor's caches).
enum TLayout { Local = 0, Scattered = 1 };

std::unique_ptr<TMachine> BuildMachine(int StateCount, TLayout Layout) {
    auto Machine = std::make_unique<TMachine>(TSymbolSet::Range('a', 'z'), nullptr);
    Machine->States.reserve(StateCount);
    for (int i = 0; i < StateCount; ++i) {
        Machine->States.push_back(std::make_unique<TState>((i % 1000) * 120, (i / 1000) * 120, nullptr));
        Machine->States.back()->Kind = static_cast<TStateKind>(i % 2);
    }
    Machine->Transitions.reserve(3 * static_cast<std::size_t>(StateCount));
    auto Join = [&](int From, int To, const char* Symbols, TTransitionKind Kind) {
        TTransition* E = Machine->States[From]->AddTransition(Machine->States[To].get());
        E->Symbols = TSymbolSet::FromText(Symbols);
        E->Kind = Kind;
        Machine->Transitions.push_back(E);
    };
    for (int i = 0; i < StateCount; ++i) {
        Join(i, (i + 1) % StateCount, "a", ekNormal);
        Join(i, static_cast<int>(Layout == Scattered ? (i * 7919LL + 13) % StateCount : (i + 2) % StateCount), "bc",
             ekNormal);
        Join(i, i, "", ekElse);
    }
    return Machine;
}

std::string SavedMachineFile(int StateCount, TLayout Layout) {
    std::string Name =
        (BenchFolder() / ("load-" + std::to_string(StateCount) + "-" + std::to_string(Layout) + ".mch")).string();
    if (!fs::exists(Name)) {
        TQuietReport Report;
        if (!BuildMachine(StateCount, Layout)->SaveToFile(Name, Report)) std::abort();
    }
    return Name;
}

// The yardstick measured in the same run: building the same machine in
// memory, with no file at all. Its growth from one size to the next is what
// the memory of this computer imposes on any work that touches every state
// and transition once; the file operations are judged against it.
void BM_BuildInMemory(benchmark::State& State) {
    const int StateCount = static_cast<int>(State.range(0));
    for (auto _ : State) {
        auto Machine = BuildMachine(StateCount, static_cast<TLayout>(State.range(1)));
        benchmark::DoNotOptimize(Machine->Transitions.data());
        State.PauseTiming();
        Machine.reset();
        State.ResumeTiming();
    }
}

void BM_SaveMachine(benchmark::State& State) {
    const int StateCount = static_cast<int>(State.range(0));
    auto Machine = BuildMachine(StateCount, static_cast<TLayout>(State.range(1)));
    const std::string Name = (BenchFolder() / "save.mch").string();
    for (auto _ : State) {
        TQuietReport Report;
        if (!Machine->SaveToFile(Name, Report)) State.SkipWithError("save failed");
    }
    State.SetBytesProcessed(State.iterations() * static_cast<std::int64_t>(fs::file_size(Name)));
}

void BM_LoadMachine(benchmark::State& State) {
    const int StateCount = static_cast<int>(State.range(0));
    const std::string Name = SavedMachineFile(StateCount, static_cast<TLayout>(State.range(1)));
    for (auto _ : State) {
        TQuietReport Report;
        TMachineFileLoad Loaded = LoadMachineFile(Name, nullptr, Report);
        if (!Loaded.Machine) {
            State.SkipWithError("load failed");
            break;
        }
        benchmark::DoNotOptimize(Loaded.Machine->Transitions.data());
        State.PauseTiming();
        Loaded.Machine.reset();  // freeing the machine is not the reader's cost
        State.ResumeTiming();
    }
    State.SetBytesProcessed(State.iterations() * static_cast<std::int64_t>(fs::file_size(Name)));
}

// A file that is not a machine is refused from its first bytes, whatever
// its size: a sparse file of 1 GiB against one of 64 bytes with the same
// start, measured in the same run, must take the same time.
void BM_RefuseForeignFile(benchmark::State& State) {
    const std::string Name = (BenchFolder() / ("foreign-" + std::to_string(State.range(0)) + ".mch")).string();
    if (!fs::exists(Name)) {
        std::ofstream(Name, std::ios::binary) << "PK not a machine";
        fs::resize_file(Name, static_cast<std::uintmax_t>(State.range(0)));
    }
    for (auto _ : State) {
        TQuietReport Report;
        TMachineFileLoad Loaded = LoadMachineFile(Name, nullptr, Report);
        if (Loaded.Machine || Report.Count != 1) {
            State.SkipWithError("the foreign file was not refused");
            break;
        }
    }
}

}  // namespace

// Sizes 10^4, 10^5, 10^6 states for each layout; the second argument is the
// layout. Complexity is fitted per benchmark over all its runs, so read the
// growth from the times of one layout.
void Sizes(benchmark::internal::Benchmark* B) {
    for (int Layout : {Local, Scattered})
        for (int Count : {10'000, 100'000, 1'000'000}) B->Args({Count, Layout});
    B->ArgNames({"states", "scattered"})->Unit(benchmark::kMillisecond)->MinTime(1.0);
}

BENCHMARK(BM_BuildInMemory)->Apply(Sizes);
BENCHMARK(BM_SaveMachine)->Apply(Sizes);
BENCHMARK(BM_LoadMachine)->Apply(Sizes);
BENCHMARK(BM_RefuseForeignFile)->Arg(64)->Arg(std::int64_t{1} << 30)->ArgName("bytes")->Unit(benchmark::kMicrosecond);

// Every size runs on warm memory: the allocator never hands memory back nor
// maps it separately, and the heap is grown once before the first run. With
// the default settings the small sizes reuse their pages while the large
// ones fault theirs in again on every iteration (and the first large run
// pays for growing the heap), which measures the kernel, not the file code.
void WarmHeap() {
    ::mallopt(M_MMAP_MAX, 0);
    ::mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max());
    std::vector<std::unique_ptr<char[]>> Blocks;
    for (int i = 0; i < 40; ++i) {
        Blocks.push_back(std::make_unique<char[]>(64 << 20));
        std::memset(Blocks.back().get(), 1, 64 << 20);
    }
}

int main(int argc, char** argv) {
    WarmHeap();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
