// Assignments.
//
// Check: what "Check my answer" costs in the window on a machine of 50
// states over 26 symbols (serialised, read as records, graded with the hint
// search), one edit away from the reference and unrelated to it; the plain
// comparison of the same pair in the same run is the baseline. Target: at
// most 100 ms.
//
// Grading a class: "vostrel-cli grade --task" on 10 000 submissions of 20 to
// 60 states over 2 to 26 symbols (fixed seed: a quarter equivalent, a
// quarter one edit away, the rest random), one worker thread against two in
// the same run: target ratio at most 0.6. The largest resident size of a
// run over a tenth of the submissions is measured beside the whole run's,
// to show memory does not grow with their number.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "model/equivalence.h"
#include "model/machine.h"
#include "model/machine_records.h"
#include "model/run_table.h"
#include "model/task_file.h"
#include "model/task_grading.h"

namespace fs = std::filesystem;

namespace {

using TClock = std::chrono::steady_clock;

double Seconds(TClock::time_point Start) { return std::chrono::duration<double>(TClock::now() - Start).count(); }

struct TQuietReport : TFileReport {
    void ShowError(const std::string&, const std::string&) override {}
};

// A complete machine as a plain table over the symbols a, b, ...
struct TTable {
    int Symbols = 0;
    std::vector<std::int32_t> Next;
    std::vector<std::uint8_t> Accepting;
    int States() const { return static_cast<int>(Accepting.size()); }
};

TTable RandomTable(std::mt19937& Random, int States, int Symbols) {
    TTable T{Symbols, std::vector<std::int32_t>(static_cast<std::size_t>(States) * Symbols),
             std::vector<std::uint8_t>(static_cast<std::size_t>(States))};
    for (auto& N : T.Next) N = static_cast<std::int32_t>(Random() % States);
    for (auto& A : T.Accepting) A = Random() % 3 == 0;
    return T;
}

// The same language with more states: a state copied, and some of the
// steps into it sent to the copy instead.
TTable Padded(std::mt19937& Random, TTable T, int States) {
    while (T.States() < States) {
        const auto Original = static_cast<std::int32_t>(Random() % T.States());
        const auto Copy = static_cast<std::int32_t>(T.States());
        T.Accepting.push_back(T.Accepting[Original]);
        for (int a = 0; a < T.Symbols; ++a) T.Next.push_back(T.Next[static_cast<std::size_t>(Original) * T.Symbols + a]);
        for (auto& N : T.Next)
            if (N == Original && Random() % 2) N = Copy;
    }
    return T;
}

void OneEdit(std::mt19937& Random, TTable& T) {
    T.Next[Random() % T.Next.size()] = static_cast<std::int32_t>(Random() % T.States());
}

// The machine's file bytes: states in a shuffled order (the first stays
// first), one transition per target.
std::string MachineBytes(std::mt19937& Random, const TTable& T) {
    const int N = T.States();
    std::vector<std::int32_t> Order(N), Position(N);
    for (int i = 0; i < N; ++i) Order[i] = i;
    std::shuffle(Order.begin() + 1, Order.end(), Random);
    for (int i = 0; i < N; ++i) Position[Order[i]] = i;
    TMachine M(TSymbolSet::Range('a', static_cast<unsigned char>('a' + T.Symbols - 1)), nullptr);
    for (int i = 0; i < N; ++i) {
        M.States.push_back(std::make_unique<TState>((i % 10) * 200, (i / 10) * 200, nullptr));
        M.States.back()->Kind = T.Accepting[Order[i]] ? skAccept : skNormal;
    }
    std::vector<std::pair<std::int32_t, int>> Steps(T.Symbols);
    for (int i = 0; i < N; ++i) {
        for (int a = 0; a < T.Symbols; ++a)
            Steps[a] = {Position[T.Next[static_cast<std::size_t>(Order[i]) * T.Symbols + a]], a};
        std::sort(Steps.begin(), Steps.end());
        for (std::size_t a = 0; a < Steps.size();) {
            TTransition* E = M.States[i]->AddTransition(M.States[Steps[a].first].get());
            for (std::int32_t Target = Steps[a].first; a < Steps.size() && Steps[a].first == Target; ++a)
                E->Symbols.Include(static_cast<unsigned char>('a' + Steps[a].second));
            M.Transitions.push_back(E);
        }
    }
    return SerializeMachine(M);
}

TTask TaskOf(const std::string& Reference) {
    TTask Task;
    Task.Title = "Bench";
    Task.MachineBytes = Reference;
    TTaskRead Read = ReadTask(WriteTask(Task));
    if (!Read.Task) std::abort();
    return *Read.Task;
}

// ---- the window's check

void BM_Check(benchmark::State& State) {
    const bool Near = State.range(0) == 1;
    std::mt19937 Random(25);
    const TTable Reference = RandomTable(Random, 50, 26);
    TTable Mine = Near ? Reference : RandomTable(Random, 50, 26);
    if (Near) OneEdit(Random, Mine);
    const TTask Task = TaskOf(MachineBytes(Random, Reference));
    const TTaskGrader Grader(Task);
    TMachine Drawn(TSymbolSet(), nullptr);
    {
        // The window holds the drawing as objects.
        TQuietReport Quiet;
        std::string Bytes = MachineBytes(Random, Mine);
        auto Records = LoadMachineRecordsFromBytes(Bytes, Quiet).Records;
        Drawn.Alphabet = Records->Alphabet;
        for (std::int32_t s = 0; s < Records->StateCount(); ++s) {
            Drawn.States.push_back(std::make_unique<TState>(0, 0, nullptr));
            Drawn.States.back()->Kind = Records->State(s).Kind;
        }
        for (std::int32_t k = 0; k < Records->TransitionCount(); ++k) {
            const TTransitionFields F = Records->Transition(k);
            TTransition* E = Drawn.States[F.Source]->AddTransition(Drawn.States[F.Target].get());
            E->Symbols = F.Symbols;
            Drawn.Transitions.push_back(E);
        }
    }
    double Check = 0, Baseline = 0;
    bool HasHint = false;
    int Score = 0;
    for (auto _ : State) {
        auto Start = TClock::now();
        TQuietReport Quiet;
        auto Records = LoadMachineRecordsFromBytes(SerializeMachine(Drawn), Quiet).Records;
        const TTaskGrade Grade = Grader.Grade(*Records);
        const double Elapsed = Seconds(Start);
        Check += Elapsed;
        HasHint = Grade.Hint.has_value();
        Score = Grade.Score;
        Start = TClock::now();
        const TRunTable A(Drawn, false), B(*Task.Reference, Drawn.Alphabet.ToText(), false);
        benchmark::DoNotOptimize(CompareLanguages(A, B).Equivalent);
        Baseline += Seconds(Start);
        State.SetIterationTime(Elapsed);
    }
    const double Runs = static_cast<double>(State.iterations());
    State.counters["check_ms"] = 1000 * Check / Runs;
    State.counters["plain_compare_ms"] = 1000 * Baseline / Runs;
    State.counters["hint"] = HasHint;
    State.counters["score"] = Score;
}
// 0: unrelated to the reference (the hint search finds nothing); 1: one edit away.
BENCHMARK(BM_Check)->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// ---- grading a class as a process

constexpr int ClassSize = 10000;

struct TRun {
    double Wall = -1;  // negative: the run failed
    double Cpu = 0;
    long MaxResidentKb = 0;
};

TRun RunProcess(std::vector<std::string> Args) {
    std::vector<char*> Argv;
    for (auto& A : Args) Argv.push_back(A.data());
    Argv.push_back(nullptr);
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
    // Some submissions differ: exit 1.
    if (!WIFEXITED(Status) || WEXITSTATUS(Status) != 1) return R;
    R.Wall = Seconds(Start);
    R.Cpu = static_cast<double>(Usage.ru_utime.tv_sec + Usage.ru_stime.tv_sec) +
            (Usage.ru_utime.tv_usec + Usage.ru_stime.tv_usec) * 1e-6;
    R.MaxResidentKb = Usage.ru_maxrss;
    return R;
}

// A task over a-f whose reference has 20 states, and the class.
struct TClass {
    fs::path Folder;
    std::vector<std::string> Files;
    std::string TaskFile;

    TClass() {
        std::string Template = (fs::temp_directory_path() / "vostrel-task-bench-XXXXXX").string();
        if (!::mkdtemp(Template.data())) std::abort();
        Folder = Template;
        std::mt19937 Random(2512);
        const TTable Reference = RandomTable(Random, 20, 6);
        TTask Task;
        Task.Title = "Bench";
        Task.MachineBytes = MachineBytes(Random, Reference);
        TaskFile = (Folder / "class.task").string();
        Write(TaskFile, WriteTask(Task));
        for (int i = 0; i < ClassSize; ++i) {
            const int States = 20 + static_cast<int>(Random() % 41);
            TTable T;
            if (i % 4 < 2) {
                T = Padded(Random, Reference, States);
                if (i % 4 == 1) OneEdit(Random, T);
            } else {
                T = RandomTable(Random, States, 2 + static_cast<int>(Random() % 25));
            }
            Files.push_back((Folder / ("s" + std::to_string(i) + ".mch")).string());
            Write(Files.back(), MachineBytes(Random, T));
        }
    }
    ~TClass() {
        std::error_code Ec;
        fs::remove_all(Folder, Ec);
    }
    static void Write(const std::string& Name, const std::string& Bytes) {
        std::FILE* F = std::fopen(Name.c_str(), "wb");
        if (!F || std::fwrite(Bytes.data(), 1, Bytes.size(), F) != Bytes.size() || std::fclose(F) != 0) std::abort();
    }
    TRun Run(const char* Jobs, std::size_t Count) const {
        std::vector<std::string> Args{VOSTREL_CLI, "grade", "--task", TaskFile, "--jobs", Jobs};
        Args.insert(Args.end(), Files.begin(), Files.begin() + static_cast<std::ptrdiff_t>(Count));
        return RunProcess(Args);
    }
};

// What a second thread gains on this machine right now: a fixed amount of
// arithmetic on one thread, then split over two. About 0.5 when a second
// core is free; near 1 when other programs keep it busy, and then the
// grading ratio cannot be better either.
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
    const double One = Seconds(Start);
    Start = TClock::now();
    std::thread Other(Spin, Steps / 2);
    Spin(Steps / 2);
    Other.join();
    return Seconds(Start) / One;
}

void BM_GradeTaskThreads(benchmark::State& State) {
    static const TClass Class;
    double Wall[2] = {0, 0}, Cpu[2] = {0, 0}, Machine = 0;
    long Memory[2] = {0, 0};
    for (auto _ : State) {
        Machine += MachineTwoThreadRatio();
        const TRun One = Class.Run("1", ClassSize), Two = Class.Run("2", ClassSize),
                   Tenth = Class.Run("2", ClassSize / 10);
        if (One.Wall < 0 || Two.Wall < 0 || Tenth.Wall < 0) {
            State.SkipWithError("vostrel-cli grade --task failed");
            return;
        }
        Wall[0] += One.Wall;
        Wall[1] += Two.Wall;
        Cpu[0] += One.Cpu;
        Cpu[1] += Two.Cpu;
        Memory[0] = std::max(Memory[0], Tenth.MaxResidentKb);
        Memory[1] = std::max(Memory[1], Two.MaxResidentKb);
        State.SetIterationTime(Two.Wall);
    }
    const double Runs = static_cast<double>(State.iterations());
    State.counters["one_thread_ms"] = 1000 * Wall[0] / Runs;
    State.counters["two_threads_ms"] = 1000 * Wall[1] / Runs;
    State.counters["ratio"] = Wall[1] / Wall[0];
    State.counters["machine_ratio"] = Machine / Runs;
    State.counters["one_thread_cpu_ms"] = 1000 * Cpu[0] / Runs;
    State.counters["two_threads_cpu_ms"] = 1000 * Cpu[1] / Runs;
    State.counters["max_rss_kb_1000"] = static_cast<double>(Memory[0]);
    State.counters["max_rss_kb_10000"] = static_cast<double>(Memory[1]);
}
BENCHMARK(BM_GradeTaskThreads)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
