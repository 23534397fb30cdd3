// Expression -> minimal complete machine. "vostrel-cli regex EXPR OUT.mch"
// as a whole process (reading, construction, minimisation, writing the file)
// against the automaton library packaged as libautomaton-java doing
// new RegExp(r).toAutomaton() then minimize() in-process (its JVM start and
// warm-up rounds mostly left out), in the same run. Its harness is compiled with
// javac when the benchmark starts. Target: at most 0.5x the library's time.
// Counters: vostrel_ms and library_ms (medians), ratio, and both state counts
// (the library's automata leave out the dead state this machine keeps).
//
// Second: machine -> expression on 30-state machines over {a, b} (target
// 1 s), with the length against a plain elimination in list order.
//
// Third: short hostile expressions (nested counted repetitions, optional
// groups in a row, repetitions of the empty sentence, what the fuzzer
// found), each "vostrel-cli regex" as a whole process under the default
// state limit. Target: each built or refused within 2 s and 512 MB; the
// baseline, in the same run, is the process for the expression "a" (start,
// reading, writing), which shows what the machine gives at the moment.
// Counters: seconds, peak_mib, refused, and the baseline's seconds and MiB.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "model/regular_expression.h"
#include "scratch_folder.h"

extern char** environ;
namespace fs = std::filesystem;

namespace {

// In memory when the system has such a folder: the tool saves safely (two
// fsyncs), which on a busy disk would time the disk, and the library writes
// nothing at all.
TScratchFolder& Folder() {
    static TScratchFolder F("vostrel-regex-bench",
                            fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path());
    return F;
}

// Wall seconds of a spawned process with stdout to a file; negative when it
// failed.
double RunProcess(std::vector<std::string> Args, const fs::path& Output) {
    std::vector<char*> Argv;
    for (auto& A : Args) Argv.push_back(A.data());
    Argv.push_back(nullptr);
    posix_spawn_file_actions_t Actions;
    ::posix_spawn_file_actions_init(&Actions);
    ::posix_spawn_file_actions_addopen(&Actions, 1, Output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const auto Start = std::chrono::steady_clock::now();
    pid_t Child = -1;
    const int Failed = ::posix_spawnp(&Child, Argv[0], &Actions, nullptr, Argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&Actions);
    if (Failed != 0) return -1;
    int Status = 0;
    ::waitpid(Child, &Status, 0);
    if (!WIFEXITED(Status) || WEXITSTATUS(Status) != 0) return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
}

std::string ReadFile(const fs::path& Path) {
    std::ifstream In(Path);
    std::stringstream S;
    S << In.rdbuf();
    return S.str();
}

// The harness, compiled once; empty when javac or the library is missing.
std::string JavaClassPath() {
    static std::string ClassPath = [] {
        const std::string Jar = "/usr/share/java/automaton.jar";
        const std::string Out = (Folder().Path / "classes").string();
        const std::string Command = "javac -cp " + Jar + " -d " + Out + " " REGEX_COMPARE_JAVA;
        if (!fs::exists(Jar) || std::system(Command.c_str()) != 0) return std::string();
        return Jar + ":" + Out;
    }();
    return ClassPath;
}

// 5000 distinct lower-case words, 3 to 10 letters, the same every run.
std::string Dictionary() {
    std::mt19937 Rng(5000);
    std::set<std::string> Words;
    while (Words.size() < 5000) {
        std::string W(3 + Rng() % 8, 'a');
        for (char& C : W) C = static_cast<char>('a' + Rng() % 26);
        Words.insert(W);
    }
    std::string Union;
    for (const std::string& W : Words) Union += (Union.empty() ? "" : "|") + W;
    return Union;
}

struct TCase {
    std::string Ours;     // this tool's syntax
    std::string Library;  // the library's syntax
};

// The library reads "|", "*", "{n}", "[a-z]" and grouping as this tool does;
// its other operators (&, ~, #, @, <, >, ") do not occur in these cases, so
// the two columns happen to agree.
TCase Case(int Index) {
    switch (Index) {
    case 0: return {"(a|b)*a(a|b){12}", "(a|b)*a(a|b){12}"};
    case 1: return {"(a|b)*a(a|b){16}", "(a|b)*a(a|b){16}"};
    case 2: return {"(a|b)*a(a|b){18}", "(a|b)*a(a|b){18}"};
    case 3: {
        const std::string D = Dictionary();
        return {D, D};
    }
    default: return {"([a-z]{3})*x[a-z]{8}", "([a-z]{3})*x[a-z]{8}"};
    }
}

void BM_ExpressionToMinimalMachine(benchmark::State& State) {
    const TCase C = Case(static_cast<int>(State.range(0)));
    const int Rounds = 5;
    const fs::path Out = Folder().Path / "out.mch";
    std::vector<double> Ours;
    for (auto _ : State) {
        for (int r = 0; r < Rounds; ++r) {
            const double Seconds = RunProcess({VOSTREL_CLI, "regex", "--max-states", "10000000", C.Ours, Out.string()},
                                              Folder().Path / "printed.txt");
            if (Seconds < 0) {
                State.SkipWithError("vostrel-cli regex failed");
                return;
            }
            Ours.push_back(Seconds);
        }
        State.SetIterationTime(Ours.back());
    }
    std::sort(Ours.begin(), Ours.end());
    const double OurMs = Ours[Ours.size() / 2] * 1e3;
    State.counters["vostrel_ms"] = OurMs;
    State.counters["vostrel_states"] = std::stod(ReadFile(Folder().Path / "printed.txt"));

    const std::string ClassPath = JavaClassPath();
    if (ClassPath.empty()) {
        State.SetLabel("library missing: apt-get install libautomaton-java default-jdk-headless");
        return;
    }
    std::ofstream(Folder().Path / "expression.txt", std::ios::binary) << C.Library;
    // One more round than measured: the first warms the JIT and is the
    // slowest, so the median of Rounds + 1 leans to the warm ones.
    // The library gets LIBRARY_SECONDS (default 600); past that its time
    // counts as the limit, so the ratio is an upper bound.
    const char* Limit = std::getenv("LIBRARY_SECONDS");
    const std::string LimitText = Limit ? Limit : "600";
    const double Seconds = RunProcess({"timeout", LimitText, "java", "-Xss64m", "-Xmx8g", "-cp", ClassPath, "RegexCompare",
                                       (Folder().Path / "expression.txt").string(), std::to_string(Rounds + 1)},
                                      Folder().Path / "library.txt");
    if (Seconds < 0) {
        const double LimitMs = std::stod(LimitText) * 1e3;
        State.SetLabel("library not finished within " + LimitText + " s: ratio at most");
        State.counters["library_ms"] = LimitMs;
        State.counters["ratio"] = OurMs / LimitMs;
        return;
    }
    std::istringstream Line(ReadFile(Folder().Path / "library.txt"));
    double LibraryStates = 0, LibraryMs = 0, LibraryBest = 0;
    Line >> LibraryStates >> LibraryMs >> LibraryBest;
    State.counters["library_ms"] = LibraryMs;
    State.counters["library_states"] = LibraryStates;
    State.counters["ratio"] = OurMs / LibraryMs;
}
BENCHMARK(BM_ExpressionToMinimalMachine)
    ->DenseRange(0, 4)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

TDfa RandomDfa(std::mt19937& Rng, int States) {
    TDfa Dfa;
    Dfa.Symbols = "ab";
    for (int s = 0; s < States; ++s) {
        Dfa.Accepting.push_back(Rng() % 3 == 0);
        for (int j = 0; j < 2; ++j) Dfa.Next.push_back(static_cast<std::int32_t>(Rng() % States));
    }
    return MinimiseDfa(Dfa);
}

// 30-state machines over {a, b} (minimal, so the expression is of all 30):
// time per machine, mean length, and the plain elimination's mean length.
void BM_MachineToExpression(benchmark::State& State) {
    std::mt19937 Rng(30);
    std::vector<TDfa> Machines;
    while (Machines.size() < 10) {
        TDfa Dfa = RandomDfa(Rng, 30);
        if (Dfa.StateCount() == 30) Machines.push_back(std::move(Dfa));
    }
    double Length = 0, PlainLength = 0;
    std::size_t Written = 0, Capped = 0;
    TWriteOptions Options;
    Options.MaxLength = 100000000;
    for (auto _ : State) {
        Length = 0;
        Written = 0;
        Capped = 0;
        for (const TDfa& Dfa : Machines) {
            const std::optional<std::string> Text = ExpressionOfDfa(Dfa, Options);
            if (Text) Length += static_cast<double>(Text->size()), ++Written;
            else ++Capped;
        }
    }
    TWriteOptions Plain = Options;
    Plain.Plain = true;
    for (const TDfa& Dfa : Machines) {
        const std::optional<std::string> Text = ExpressionOfDfa(Dfa, Plain);
        PlainLength += Text ? static_cast<double>(Text->size()) : static_cast<double>(Plain.MaxLength);
    }
    State.SetItemsProcessed(static_cast<std::int64_t>(State.iterations() * Machines.size()));
    State.counters["mean_length"] = Written ? Length / static_cast<double>(Written) : 0;
    State.counters["plain_mean_length"] = PlainLength / static_cast<double>(Machines.size());
    State.counters["ratio"] = Length / PlainLength;
    State.counters["capped"] = static_cast<double>(Capped);
}
BENCHMARK(BM_MachineToExpression)->Unit(benchmark::kMillisecond);

struct TMeasured {
    double Seconds = -1;
    double PeakMiB = 0;
    int Exit = -1;
};

// A spawned process's wall time, peak resident size and exit code, its
// output thrown away.
TMeasured RunMeasured(std::vector<std::string> Args) {
    std::vector<char*> Argv;
    for (auto& A : Args) Argv.push_back(A.data());
    Argv.push_back(nullptr);
    posix_spawn_file_actions_t Actions;
    ::posix_spawn_file_actions_init(&Actions);
    ::posix_spawn_file_actions_addopen(&Actions, 1, "/dev/null", O_WRONLY, 0);
    ::posix_spawn_file_actions_addopen(&Actions, 2, "/dev/null", O_WRONLY, 0);
    TMeasured Result;
    const auto Start = std::chrono::steady_clock::now();
    pid_t Child = -1;
    const int Failed = ::posix_spawnp(&Child, Argv[0], &Actions, nullptr, Argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&Actions);
    if (Failed != 0) return Result;
    int Status = 0;
    struct rusage Usage {};
    ::wait4(Child, &Status, 0, &Usage);
    Result.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
    Result.PeakMiB = static_cast<double>(Usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
    Result.Exit = WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
    return Result;
}

std::string Repeated(std::string_view Part, int Times) {
    std::string Text;
    for (int i = 0; i < Times; ++i) Text += Part;
    return Text;
}

std::string HostileExpression(int Index) {
    switch (Index) {
    case 0: return "(a{0,1000}){0,1000}";
    case 1: return "([ab]*c){0,1000}{0,1000}";
    case 2: {
        // 2.3 KB: counted repetitions in counted repetitions, seventy alike.
        const std::string Part = "((a|b){0,20}(c{1,30}d?){0,20}|e)";
        std::string Text;
        for (int i = 0; i < 70; ++i) Text += (i ? "|" : "") + Part;
        return "(" + Text + "){0,30}";
    }
    case 3: return Repeated("(a|)", 1000);
    case 4: return Repeated("(a|)", 20000);
    case 5: return "(a?){120}{120}";
    case 6: return "a(){1000}{1000}{1000}";
    default: return "a\x01]{82,}{82,}*\x80**\x80*";
    }
}

void BM_HostileExpression(benchmark::State& State) {
    const std::string Expression = HostileExpression(static_cast<int>(State.range(0)));
    const std::string Out = (Folder().Path / "hostile.mch").string();
    TMeasured Run, Baseline;
    for (auto _ : State) {
        Baseline = RunMeasured({VOSTREL_CLI, "regex", "a", Out});
        Run = RunMeasured({VOSTREL_CLI, "regex", Expression, Out});
        if (Run.Exit != 0 && Run.Exit != 2) {
            State.SkipWithError("vostrel-cli regex crashed or could not start");
            return;
        }
        State.SetIterationTime(Run.Seconds);
    }
    State.counters["seconds"] = Run.Seconds;
    State.counters["peak_mib"] = Run.PeakMiB;
    State.counters["refused"] = Run.Exit == 2;
    State.counters["baseline_seconds"] = Baseline.Seconds;
    State.counters["baseline_mib"] = Baseline.PeakMiB;
    const bool Met = Run.Seconds <= 2.0 && Run.PeakMiB <= 512.0;
    State.SetLabel(std::to_string(Expression.size()) + " bytes" + (Met ? "" : ", target missed: 2 s and 512 MB"));
}
BENCHMARK(BM_HostileExpression)->DenseRange(0, 7)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
