// Opening a large machine in the program's window against "vostrel-cli info"
// on the same file, as whole processes in the same run. The machines are
// random and complete over a..z (bench/random_machine_file.h): two states
// (what any start-up costs), 10 000 and 100 000 states.
//
// Reported per size, each the best of the repetitions:
//   cli_s, cli_MiB        the companion's wall time and peak resident size
//   caption_s             the window from process start until its caption
//                         names the file (window_open_probe)
//   drawn_s               ... until the first whole surface has been drawn
//   window_MiB            the window's peak resident size, first drawing included
//   mem_ratio             (window_MiB - window_MiB at two states) /
//                         (cli_MiB - cli_MiB at two states); target at most 2
//   time_ratio            (caption_s - caption_s at two states) / cli_s;
//                         target at most 3
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "random_machine_file.h"
#include "scratch_folder.h"

namespace fs = std::filesystem;

namespace {

struct TRun {
    double Seconds = 0;   // wall time until the process ended
    double Caption = 0;   // until the caption named the file (window only)
    double Drawn = 0;     // until the first drawing after it (window only)
    double PeakMiB = 0;
    bool Ok = false;
};

double SecondsSince(long long StartNs, long long AtNs) { return static_cast<double>(AtNs - StartNs) * 1e-9; }

long long NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Runs Argv with its standard output read back; the child's peak resident size.
TRun RunProcess(std::vector<std::string> Argv, std::string& Output) {
    std::vector<char*> Args;
    for (auto& A : Argv) Args.push_back(A.data());
    Args.push_back(nullptr);
    int Pipe[2];
    if (::pipe(Pipe) != 0) return {};
    const long long Start = NowNs();
    const pid_t Child = ::fork();
    if (Child == 0) {
        ::dup2(Pipe[1], 1);
        ::close(Pipe[0]);
        ::close(Pipe[1]);
        ::execv(Args[0], Args.data());
        ::_exit(127);
    }
    ::close(Pipe[1]);
    char Buffer[4096];
    for (ssize_t N; (N = ::read(Pipe[0], Buffer, sizeof Buffer)) > 0;) Output.append(Buffer, static_cast<size_t>(N));
    ::close(Pipe[0]);
    int Status = 0;
    rusage Usage{};
    ::wait4(Child, &Status, 0, &Usage);
    TRun Run;
    Run.Seconds = SecondsSince(Start, NowNs());
    Run.PeakMiB = Usage.ru_maxrss / 1024.0;  // kilobytes on Linux
    Run.Ok = WIFEXITED(Status) && WEXITSTATUS(Status) == 0;
    // The probe's readings are on the same clock as Start.
    std::istringstream Lines(Output);
    std::string Word;
    long long At = 0;
    while (Lines >> Word >> At) {
        if (Word == "caption") Run.Caption = SecondsSince(Start, At);
        if (Word == "drawn") Run.Drawn = SecondsSince(Start, At);
    }
    return Run;
}

const fs::path& Folder() {
    static const TScratchFolder Scratch("vostrel-window-open-bench");
    return Scratch.Path;
}

std::string MachineFile(int States) {
    const fs::path Name = Folder() / ("random-" + std::to_string(States) + "x26.mch");
    if (!fs::exists(Name) && !SaveRandomCompleteMachine(Name.string(), States, 26)) std::abort();
    return Name.string();
}

TRun Companion(const std::string& File) {
    std::string Output;
    return RunProcess({VOSTREL_CLI, "info", File}, Output);
}

TRun Window(const std::string& File) {
    std::string Output;
    TRun Run = RunProcess({WINDOW_OPEN_PROBE, VOSTREL_PROGRAM_DIR, File}, Output);
    Run.Ok = Run.Ok && Run.Caption > 0 && Run.Drawn > 0;
    return Run;
}

// The best of Count runs, figure by figure.
template <typename F>
TRun Best(F Measure, int Count) {
    TRun Result;
    for (int i = 0; i < Count; ++i) {
        const TRun Run = Measure();
        if (!Run.Ok) return Run;
        if (i == 0) {
            Result = Run;
            continue;
        }
        Result.Seconds = std::min(Result.Seconds, Run.Seconds);
        Result.Caption = std::min(Result.Caption, Run.Caption);
        Result.Drawn = std::min(Result.Drawn, Run.Drawn);
        Result.PeakMiB = std::min(Result.PeakMiB, Run.PeakMiB);
    }
    return Result;
}

struct TBaseline {
    TRun Cli, Win;
};

// The two-state machine: what the companion and the window cost whatever the file.
const TBaseline& TwoStates() {
    static const TBaseline Base = [] {
        const std::string File = MachineFile(2);
        return TBaseline{Best([&] { return Companion(File); }, 5), Best([&] { return Window(File); }, 5)};
    }();
    return Base;
}

void BM_OpenAgainstCompanion(benchmark::State& State) {
    const int States = static_cast<int>(State.range(0));
    const std::string File = MachineFile(States);
    const TBaseline& Base = TwoStates();
    if (!Base.Cli.Ok || !Base.Win.Ok) {
        State.SkipWithError("the two-state machine did not open");
        return;
    }
    const int Count = States >= 100'000 ? 1 : 3;
    TRun Cli, Win;
    for (auto _ : State) {
        Cli = Best([&] { return Companion(File); }, Count);
        Win = Best([&] { return Window(File); }, Count);
        if (!Cli.Ok || !Win.Ok) {
            State.SkipWithError("a process failed");
            return;
        }
        State.SetIterationTime(Win.Caption);
    }
    State.counters["cli_s"] = Cli.Seconds;
    State.counters["cli_MiB"] = Cli.PeakMiB;
    State.counters["caption_s"] = Win.Caption;
    State.counters["drawn_s"] = Win.Drawn;
    State.counters["window_MiB"] = Win.PeakMiB;
    State.counters["mem_ratio"] = (Win.PeakMiB - Base.Win.PeakMiB) / (Cli.PeakMiB - Base.Cli.PeakMiB);
    State.counters["time_ratio"] = (Win.Caption - Base.Win.Caption) / Cli.Seconds;
}

void BM_TwoStateStartUp(benchmark::State& State) {
    const TBaseline& Base = TwoStates();
    for (auto _ : State) State.SetIterationTime(Base.Win.Caption);
    State.counters["cli_s"] = Base.Cli.Seconds;
    State.counters["cli_MiB"] = Base.Cli.PeakMiB;
    State.counters["caption_s"] = Base.Win.Caption;
    State.counters["drawn_s"] = Base.Win.Drawn;
    State.counters["window_MiB"] = Base.Win.PeakMiB;
}

}  // namespace

BENCHMARK(BM_TwoStateStartUp)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenAgainstCompanion)
    ->Arg(10'000)
    ->Arg(100'000)
    ->ArgName("states")
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
