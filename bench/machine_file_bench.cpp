// Saving and loading machines of 10^4 to 10^6 states (three transitions
// each). The cost must grow linearly: ten times the machine at most about
// ten times the time. Google Benchmark fits the growth (BigO) over the sizes.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "model/machine.h"

namespace fs = std::filesystem;

namespace {

struct TQuietReport : TFileReport {
    int Count = 0;
    void ShowError(const std::string&, const std::string&) override { ++Count; }
};

const fs::path& BenchFolder() {
    static const fs::path Folder = [] {
        std::string Template = (fs::temp_directory_path() / "vostrel-machine-file-bench-XXXXXX").string();
        if (!::mkdtemp(Template.data())) std::abort();
        std::atexit([] {
            std::error_code Ec;
            fs::remove_all(BenchFolder(), Ec);
        });
        return fs::path(Template);
    }();
    return Folder;
}

// States on a grid, each with a line to its successor on a, a line to a
// far state on b and c, and an else loop: every kind of record.
std::unique_ptr<TMachine> BuildMachine(int StateCount) {
    auto Machine = std::make_unique<TMachine>(TSymbolSet::Range('a', 'z'), nullptr);
    Machine->States.reserve(StateCount);
    for (int i = 0; i < StateCount; ++i) {
        Machine->States.push_back(std::make_unique<TState>((i % 1000) * 120, (i / 1000) * 120, nullptr));
        Machine->States.back()->Kind = static_cast<TStateKind>(i % 2);
    }
    Machine->Events.reserve(3 * static_cast<std::size_t>(StateCount));
    auto Join = [&](int From, int To, const char* Symbols, TEventKind Kind) {
        TStateEvent* E = Machine->States[From]->AddEvent(Machine->States[To].get());
        E->Symbols = TSymbolSet::FromText(Symbols);
        E->Kind = Kind;
        Machine->Events.push_back(E);
    };
    for (int i = 0; i < StateCount; ++i) {
        Join(i, (i + 1) % StateCount, "a", ekNormal);
        Join(i, static_cast<int>((i * 7919LL + 13) % StateCount), "bc", ekNormal);
        Join(i, i, "", ekElse);
    }
    return Machine;
}

std::string SavedMachineFile(int StateCount) {
    std::string Name = (BenchFolder() / ("load-" + std::to_string(StateCount) + ".mch")).string();
    if (!fs::exists(Name)) {
        TQuietReport Report;
        if (!BuildMachine(StateCount)->SaveToFile(Name, Report)) std::abort();
    }
    return Name;
}

void BM_SaveMachine(benchmark::State& State) {
    const int StateCount = static_cast<int>(State.range(0));
    auto Machine = BuildMachine(StateCount);
    const std::string Name = (BenchFolder() / "save.mch").string();
    for (auto _ : State) {
        TQuietReport Report;
        if (!Machine->SaveToFile(Name, Report)) State.SkipWithError("save failed");
    }
    State.SetComplexityN(StateCount);
    State.SetBytesProcessed(State.iterations() * static_cast<std::int64_t>(fs::file_size(Name)));
}

void BM_LoadMachine(benchmark::State& State) {
    const int StateCount = static_cast<int>(State.range(0));
    const std::string Name = SavedMachineFile(StateCount);
    for (auto _ : State) {
        auto Machine = std::make_unique<TMachine>(nullptr);
        TQuietReport Report;
        if (!Machine->LoadFromFile(Name, Report)) State.SkipWithError("load failed");
        benchmark::DoNotOptimize(Machine->Events.data());
        State.PauseTiming();
        Machine.reset();  // freeing the machine is not the reader's cost
        State.ResumeTiming();
    }
    State.SetComplexityN(StateCount);
    State.SetBytesProcessed(State.iterations() * static_cast<std::int64_t>(fs::file_size(Name)));
}

}  // namespace

BENCHMARK(BM_SaveMachine)->RangeMultiplier(10)->Range(10'000, 1'000'000)->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_LoadMachine)->RangeMultiplier(10)->Range(10'000, 1'000'000)->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

BENCHMARK_MAIN();
