// Minimisation and equivalence on random complete machines (100 000 states
// over 26 symbols, 1 000 000 over 2), each timed against the same work on a
// tenth of the states in the same run: target ratio at most 20 for ten times
// the states. Equivalence compares a machine with a copy whose states are
// shuffled, so the whole product is walked. The *Process benchmarks time
// "vostrel-cli minimize" and "vostrel-cli equiv" as whole processes, files
// read and written; the others the same work inside this process, on
// machines as objects (what the window does).
//
// Grading: "vostrel-cli grade" on 1000 submissions of 50 states, with one
// worker thread against two in the same run: target ratio at most 0.6.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "model/equivalence.h"
#include "model/machine.h"
#include "model/minimization.h"
#include "model/run_table.h"

namespace fs = std::filesystem;

namespace {

using TClock = std::chrono::steady_clock;

double Seconds(TClock::time_point Start) { return std::chrono::duration<double>(TClock::now() - Start).count(); }

// Processor time of this thread: other programs sharing the processor do not
// count, so ratios stay comparable on a busy machine.
double ThreadSeconds() {
    timespec T{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &T);
    return static_cast<double>(T.tv_sec) + T.tv_nsec * 1e-9;
}

// A random complete machine as a plain table: every state sends every
// symbol to a random state; about one state in three accepts.
struct TDfa {
    int States = 0, Symbols = 0;
    std::vector<std::int32_t> Next;
    std::vector<std::uint8_t> Accepting;
};

TDfa RandomDfa(int States, int Symbols, std::uint32_t Seed) {
    std::mt19937 Random(Seed);
    TDfa D{States, Symbols, std::vector<std::int32_t>(static_cast<std::size_t>(States) * Symbols),
           std::vector<std::uint8_t>(States)};
    for (auto& T : D.Next) T = static_cast<std::int32_t>(Random() % States);
    for (auto& A : D.Accepting) A = Random() % 3 == 0;
    return D;
}

// The machine of D with its states listed in the order Order (Order[0] = 0
// keeps the first state first); one transition per target, as drawn.
std::unique_ptr<TMachine> BuildMachine(const TDfa& D, const std::vector<std::int32_t>& Order) {
    auto M = std::make_unique<TMachine>(TSymbolSet::Range('a', static_cast<unsigned char>('a' + D.Symbols - 1)), nullptr);
    std::vector<std::int32_t> Position(D.States);
    for (int i = 0; i < D.States; ++i) Position[Order[i]] = i;
    M->States.reserve(D.States);
    for (int i = 0; i < D.States; ++i) {
        M->States.push_back(std::make_unique<TState>((i % 1000) * 200, (i / 1000) * 200, nullptr));
        M->States.back()->Kind = D.Accepting[Order[i]] ? skAccept : skNormal;
    }
    std::vector<std::pair<std::int32_t, int>> Steps(D.Symbols);
    for (int i = 0; i < D.States; ++i) {
        for (int a = 0; a < D.Symbols; ++a) Steps[a] = {Position[D.Next[static_cast<std::size_t>(Order[i]) * D.Symbols + a]], a};
        std::sort(Steps.begin(), Steps.end());
        for (std::size_t a = 0; a < Steps.size();) {
            TTransition* E = M->States[i]->AddTransition(M->States[Steps[a].first].get());
            for (std::int32_t T = Steps[a].first; a < Steps.size() && Steps[a].first == T; ++a)
                E->Symbols.Include(static_cast<unsigned char>('a' + Steps[a].second));
            M->Transitions.push_back(E);
        }
    }
    return M;
}

std::vector<std::int32_t> Identity(int N) {
    std::vector<std::int32_t> Order(N);
    for (int i = 0; i < N; ++i) Order[i] = i;
    return Order;
}

std::vector<std::int32_t> Shuffled(int N, std::uint32_t Seed) {
    std::vector<std::int32_t> Order = Identity(N);
    std::mt19937 Random(Seed);
    std::shuffle(Order.begin() + 1, Order.end(), Random);
    return Order;
}

// A machine and a shuffled copy, built once per size.
struct TPair {
    std::unique_ptr<TMachine> Machine, Copy;
};

TPair& Pair(int States, int Symbols) {
    static std::map<std::pair<int, int>, TPair> Cache;
    TPair& P = Cache[{States, Symbols}];
    if (!P.Machine) {
        TDfa D = RandomDfa(States, Symbols, static_cast<std::uint32_t>(States * 31 + Symbols));
        P.Machine = BuildMachine(D, Identity(States));
        P.Copy = BuildMachine(D, Shuffled(States, 7));
    }
    return P;
}

// Times Work on a tenth of the states and on all of them, in wall and in
// processor time; the large run's wall time is the iteration's time. Work
// may return a machine it made, to be freed untimed.
template <class TWork>
void Scaling(benchmark::State& State, TWork Work) {
    const int N = static_cast<int>(State.range(0)), K = static_cast<int>(State.range(1));
    TPair& Small = Pair(N / 10, K);
    TPair& Large = Pair(N, K);
    double Wall[2] = {0, 0}, Cpu[2] = {0, 0};
    auto Measure = [&](TPair& P, int Which) {
        auto Start = TClock::now();
        double CpuStart = ThreadSeconds();
        std::unique_ptr<TMachine> Result = Work(P);
        Cpu[Which] += ThreadSeconds() - CpuStart;
        double Elapsed = Seconds(Start);
        Wall[Which] += Elapsed;
        return Elapsed;  // a machine made is freed outside the measurement
    };
    for (auto _ : State) {
        Measure(Small, 0);
        State.SetIterationTime(Measure(Large, 1));
    }
    const double Runs = static_cast<double>(State.iterations());
    State.counters["small_ms"] = 1000 * Wall[0] / Runs;
    State.counters["large_ms"] = 1000 * Wall[1] / Runs;
    State.counters["ratio"] = Wall[1] / Wall[0];
    State.counters["small_cpu_ms"] = 1000 * Cpu[0] / Runs;
    State.counters["large_cpu_ms"] = 1000 * Cpu[1] / Runs;
    State.counters["cpu_ratio"] = Cpu[1] / Cpu[0];
}

void BM_Minimize(benchmark::State& State) {
    std::size_t States = 0;
    Scaling(State, [&](TPair& P) {
        auto Minimal = MinimizeMachine(*P.Machine);
        States = Minimal->States.size();
        return Minimal;
    });
    State.counters["minimal_states"] = static_cast<double>(States);
}

// The refinement alone, on a run table built beforehand.
void BM_MinimizeRefinement(benchmark::State& State) {
    std::map<const TMachine*, std::unique_ptr<TRunTable>> Tables;
    for (int N : {static_cast<int>(State.range(0)) / 10, static_cast<int>(State.range(0))}) {
        const TMachine& M = *Pair(N, static_cast<int>(State.range(1))).Machine;
        Tables[&M] = std::make_unique<TRunTable>(M, false);
    }
    Scaling(State, [&](TPair& P) {
        benchmark::DoNotOptimize(EquivalentStateClasses(*Tables[P.Machine.get()]).data());
        return std::unique_ptr<TMachine>();
    });
}

void BM_Equiv(benchmark::State& State) {
    bool Equivalent = true;
    Scaling(State, [&](TPair& P) {
        Equivalent = Equivalent && CompareLanguages(*P.Machine, *P.Copy).Equivalent;
        return std::unique_ptr<TMachine>();
    });
    if (!Equivalent) State.SkipWithError("a shuffled copy came out different");
}

// The product walk alone, on run tables built beforehand.
void BM_EquivProduct(benchmark::State& State) {
    std::map<const TMachine*, std::unique_ptr<TRunTable>> Tables;
    for (int N : {static_cast<int>(State.range(0)) / 10, static_cast<int>(State.range(0))}) {
        TPair& P = Pair(N, static_cast<int>(State.range(1)));
        Tables[P.Machine.get()] = std::make_unique<TRunTable>(*P.Machine, false);
        Tables[P.Copy.get()] = std::make_unique<TRunTable>(*P.Copy, false);
    }
    bool Equivalent = true;
    Scaling(State, [&](TPair& P) {
        Equivalent = Equivalent && CompareLanguages(*Tables[P.Machine.get()], *Tables[P.Copy.get()]).Equivalent;
        return std::unique_ptr<TMachine>();
    });
    if (!Equivalent) State.SkipWithError("a shuffled copy came out different");
}

BENCHMARK(BM_Minimize)->Args({100'000, 26})->Args({1'000'000, 2})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MinimizeRefinement)->Args({100'000, 26})->Args({1'000'000, 2})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Equiv)->Args({100'000, 26})->Args({1'000'000, 2})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_EquivProduct)->Args({100'000, 26})->Args({1'000'000, 2})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// ---- the companion as a process

struct TRun {
    double Wall = -1;  // negative: the run failed
    double Cpu = 0;    // user and system time of all the tool's threads
};

// Runs a command with its output thrown away; a run counts only when it
// exits with Expected.
TRun RunProcess(std::vector<std::string> Args, int Expected) {
    std::vector<char*> Argv;
    for (auto& A : Args) Argv.push_back(A.data());
    Argv.push_back(nullptr);
    // Spawned, not forked: a fork would first copy the page tables of this
    // process, which holds the largest machines, and time that too.
    posix_spawn_file_actions_t Actions;
    ::posix_spawn_file_actions_init(&Actions);
    ::posix_spawn_file_actions_addopen(&Actions, 1, "/dev/null", O_WRONLY, 0);
    auto Start = TClock::now();
    pid_t Child = -1;
    const int Failed = ::posix_spawn(&Child, Argv[0], &Actions, nullptr, Argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&Actions);
    if (Failed != 0) return {};
    int Status = 0;
    rusage Usage{};
    ::wait4(Child, &Status, 0, &Usage);
    TRun R;
    if (!WIFEXITED(Status) || WEXITSTATUS(Status) != Expected) return R;
    R.Wall = Seconds(Start);
    R.Cpu = static_cast<double>(Usage.ru_utime.tv_sec + Usage.ru_stime.tv_sec) +
            (Usage.ru_utime.tv_usec + Usage.ru_stime.tv_usec) * 1e-6;
    return R;
}

struct TQuietReport : TFileReport {
    void ShowError(const std::string&, const std::string&) override {}
};

// A folder of its own, removed at the end.
struct TBenchFolder {
    fs::path Path;
    TBenchFolder() {
        std::string Template = (fs::temp_directory_path() / "vostrel-compare-bench-XXXXXX").string();
        if (!::mkdtemp(Template.data())) std::abort();
        Path = Template;
    }
    ~TBenchFolder() {
        std::error_code Ec;
        fs::remove_all(Path, Ec);
    }
};

// "vostrel-cli minimize" and "vostrel-cli equiv" as whole processes, reading
// and writing the files, at a tenth of the states and at all of them.
void ProcessScaling(benchmark::State& State, const char* Command) {
    static TBenchFolder Folder;
    const int N = static_cast<int>(State.range(0)), K = static_cast<int>(State.range(1));
    auto Files = [&](int States) {
        const std::string Base = (Folder.Path / (std::to_string(States) + "x" + std::to_string(K))).string();
        if (!fs::exists(Base + ".mch")) {
            TPair& P = Pair(States, K);
            TQuietReport Report;
            if (!P.Machine->SaveToFile(Base + ".mch", Report) || !P.Copy->SaveToFile(Base + "-copy.mch", Report))
                std::abort();
        }
        const bool Minimize = std::string(Command) == "minimize";
        return std::vector<std::string>{VOSTREL_CLI, Command, Base + ".mch",
                                        Base + (Minimize ? "-minimal.mch" : "-copy.mch")};
    };
    const auto Small = Files(N / 10), Large = Files(N);
    double Wall[2] = {0, 0};
    for (auto _ : State) {
        TRun S = RunProcess(Small, 0), L = RunProcess(Large, 0);
        if (S.Wall < 0 || L.Wall < 0) {
            State.SkipWithError("vostrel-cli failed");
            return;
        }
        Wall[0] += S.Wall;
        Wall[1] += L.Wall;
        State.SetIterationTime(L.Wall);
    }
    const double Runs = static_cast<double>(State.iterations());
    State.counters["small_ms"] = 1000 * Wall[0] / Runs;
    State.counters["large_ms"] = 1000 * Wall[1] / Runs;
    State.counters["ratio"] = Wall[1] / Wall[0];
}

void BM_MinimizeProcess(benchmark::State& State) { ProcessScaling(State, "minimize"); }
void BM_EquivProcess(benchmark::State& State) { ProcessScaling(State, "equiv"); }

BENCHMARK(BM_MinimizeProcess)->Args({100'000, 26})->Args({1'000'000, 2})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_EquivProcess)->Args({100'000, 26})->Args({1'000'000, 2})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// ---- grading as a process

constexpr int Submissions = 1000;
constexpr int SubmissionStates = 50;

// A reference of 50 states over a-d and 1000 submissions: shuffled copies,
// half of them with one transition moved, so both verdicts occur.
struct TClass {
    fs::path Folder;
    std::vector<std::string> Args;

    TClass() {
        std::string Template = (fs::temp_directory_path() / "vostrel-grade-bench-XXXXXX").string();
        if (!::mkdtemp(Template.data())) std::abort();
        Folder = Template;
        TDfa Reference = RandomDfa(SubmissionStates, 4, 1);
        TQuietReport Report;
        Args = {VOSTREL_CLI, "grade", "--jobs", "1", (Folder / "reference.mch").string()};
        if (!BuildMachine(Reference, Identity(SubmissionStates))->SaveToFile(Args.back(), Report)) std::abort();
        std::mt19937 Random(2);
        for (int i = 0; i < Submissions; ++i) {
            TDfa D = Reference;
            if (i % 2) D.Next[Random() % D.Next.size()] = static_cast<std::int32_t>(Random() % SubmissionStates);
            Args.push_back((Folder / ("submission" + std::to_string(i) + ".mch")).string());
            if (!BuildMachine(D, Shuffled(SubmissionStates, Random()))->SaveToFile(Args.back(), Report)) std::abort();
        }
    }
    ~TClass() {
        std::error_code Ec;
        fs::remove_all(Folder, Ec);
    }

    // Grades every submission on Jobs threads, or with Startup only the
    // reference against itself: what a run costs before any grading.
    TRun Run(const char* Jobs, bool Startup = false) {
        Args[3] = Jobs;
        std::vector<std::string> Used = Args;
        if (Startup) Used.resize(6), Used[5] = Args[4];
        // Some submissions differ; the reference equals itself.
        return RunProcess(Used, Startup ? 0 : 1);
    }
};

// What a second thread gains on this machine right now: a fixed amount of
// arithmetic on one thread, then split over two. About 0.5 when a second
// core is free; near 1 when other programs keep it busy.
double MachineTwoThreadRatio() {
    auto Spin = [](std::uint64_t Steps) {
        std::uint64_t X = 88172645463325252ULL;
        for (std::uint64_t i = 0; i < Steps; ++i) {
            X ^= X << 13;
            X ^= X >> 7;
            X ^= X << 17;
        }
        benchmark::DoNotOptimize(X);
    };
    constexpr std::uint64_t Steps = 40'000'000;
    auto Start = TClock::now();
    Spin(Steps);
    double One = Seconds(Start);
    Start = TClock::now();
    std::thread Other(Spin, Steps / 2);
    Spin(Steps / 2);
    Other.join();
    return Seconds(Start) / One;
}

// The same for opening and reading files: the submissions' bytes read on
// one thread, then split over two. Grading cannot scale better than this
// part of its work does.
double FileTwoThreadRatio(const std::vector<std::string>& Files) {
    auto ReadAll = [&](std::size_t First, std::size_t Step) {
        char Buffer[1 << 16];
        std::size_t Total = 0;
        for (std::size_t i = First; i < Files.size(); i += Step) {
            int Descriptor = ::open(Files[i].c_str(), O_RDONLY | O_CLOEXEC);
            if (Descriptor < 0) std::abort();
            for (ssize_t Got; (Got = ::read(Descriptor, Buffer, sizeof Buffer)) > 0;) Total += static_cast<std::size_t>(Got);
            ::close(Descriptor);
        }
        benchmark::DoNotOptimize(Total);
    };
    auto Start = TClock::now();
    ReadAll(0, 1);
    double One = Seconds(Start);
    Start = TClock::now();
    std::thread Other(ReadAll, 1, 2);
    ReadAll(0, 2);
    Other.join();
    return Seconds(Start) / One;
}

// The processor time shows whether a second thread costs extra work; the
// wall-time ratio can only reach its target when both cores are free. The
// start of the process (loading libraries, texts and the reference) is one
// thread's work whatever --jobs says; ratio_after_startup leaves it out.
void BM_GradeThreads(benchmark::State& State) {
    static TClass Class;
    double Wall[2] = {0, 0}, Cpu[2] = {0, 0}, Startup = 0, Machine = 0, Files = 0;
    const std::vector<std::string> Submissions(Class.Args.begin() + 5, Class.Args.end());
    for (auto _ : State) {
        Machine += MachineTwoThreadRatio();
        Files += FileTwoThreadRatio(Submissions);
        TRun One = Class.Run("1"), Two = Class.Run("2"), Start = Class.Run("1", true);
        if (One.Wall < 0 || Two.Wall < 0 || Start.Wall < 0) {
            State.SkipWithError("vostrel-cli grade failed");
            return;
        }
        Wall[0] += One.Wall;
        Wall[1] += Two.Wall;
        Cpu[0] += One.Cpu;
        Cpu[1] += Two.Cpu;
        Startup += Start.Wall;
        State.SetIterationTime(Two.Wall);
    }
    const double Runs = static_cast<double>(State.iterations());
    State.counters["one_thread_ms"] = 1000 * Wall[0] / Runs;
    State.counters["two_threads_ms"] = 1000 * Wall[1] / Runs;
    State.counters["ratio"] = Wall[1] / Wall[0];
    State.counters["one_thread_cpu_ms"] = 1000 * Cpu[0] / Runs;
    State.counters["two_threads_cpu_ms"] = 1000 * Cpu[1] / Runs;
    State.counters["startup_ms"] = 1000 * Startup / Runs;
    State.counters["machine_ratio"] = Machine / Runs;
    State.counters["file_reading_ratio"] = Files / Runs;
    State.counters["ratio_after_startup"] = (Wall[1] - Startup) / (Wall[0] - Startup);
}

BENCHMARK(BM_GradeThreads)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
