// Arranging machines, each against its baseline in the same run.
//
// Random complete machines over two symbols: 50 states (dot, the window's
// usual case, limit 0.3 s) and 10 000 states (sfdp, limit 15 s), timed whole
// (Graphviz, then grid, spacing, labels and loops) and with Graphviz's
// placement alone: the counter "rules_share" is the part the editor's rules
// take.
//
// Dense and scattered machines (limit 15 s each: any machine of up to
// 10 000 states and 100 000 drawn transitions): each is also laid out the
// way it was before the engine's options followed the density (every line
// handed to Graphviz, dot turning cycles itself), in a child process that is
// stopped after VOSTREL_LAYOUT_BASELINE_CAP seconds (default 20): the
// counters "before_s", "before_cpu_s" and "before_MB" are its wall time,
// processor time and peak resident size, "before_capped" 1 when it was
// stopped (the time is then "> cap"). On a busy machine the processor time
// ("cpu_s" for the layout now) says more than the wall time.
//
// Laying the same machine out 1 000 times in a row: the resident size after
// the first 10 and after all ("rss_10_MB", "rss_1000_MB"), and the same for
// the placement before ("before_rss_10_MB", "before_rss_1000_MB"), where dot
// lost the lines it turned to break cycles.
#include <benchmark/benchmark.h>
#include <graphviz/cgraph.h>
#include <graphviz/gvc.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <thread>

#include "layout/machine_layout.h"
#include "random_machine_file.h"

namespace {

double ResidentMB()
{
    long Pages = 0, Resident = 0;
    if (FILE* Statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(Statm, "%ld %ld", &Pages, &Resident) != 2) Resident = 0;
        std::fclose(Statm);
    }
    return double(Resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// The peak resident size of a process since it was last cleared, from /proc.
double PeakResidentMB(const std::string& Process = "self")
{
    double PeakKB = 0;
    if (FILE* Status = std::fopen(("/proc/" + Process + "/status").c_str(), "r")) {
        char Line[256];
        while (std::fgets(Line, sizeof Line, Status))
            if (std::sscanf(Line, "VmHWM: %lf", &PeakKB) == 1) break;
        std::fclose(Status);
    }
    return PeakKB / 1024.0;
}

// Each state sends Symbols symbols to random states; the symbols going to
// one state share a transition, as in a machine the editor holds.
TLayoutInput DenseInput(int States, int Symbols, unsigned Seed = 1)
{
    std::mt19937 Random(Seed);
    TLayoutInput Input;
    Input.StateCount = States;
    for (int S = 0; S < States; ++S) {
        std::set<int> Targets;
        for (int C = 0; C < Symbols; ++C) Targets.insert(int(Random() % unsigned(States)));
        for (int T : Targets) Input.Transitions.push_back({S, T});
    }
    return Input;
}

// Each state sends Lines transitions to distinct random states.
TLayoutInput LinesInput(int States, int Lines, unsigned Seed = 1)
{
    std::mt19937 Random(Seed);
    TLayoutInput Input;
    Input.StateCount = States;
    for (int S = 0; S < States; ++S) {
        std::set<int> Targets;
        while (int(Targets.size()) < Lines) Targets.insert(int(Random() % unsigned(States)));
        for (int T : Targets) Input.Transitions.push_back({S, T});
    }
    return Input;
}

// The minimal machine of .*(aa|bb|...|zz): a start, a state per letter just
// read and one per letter read twice; every state reads every letter.
TLayoutInput DoubledLetters()
{
    TLayoutInput Input;
    Input.StateCount = 53;
    for (int S = 0; S < 53; ++S)
        for (int C = 0; C < 26; ++C) Input.Transitions.push_back({S, S > 0 && (S - 1) % 26 == C ? 27 + C : 1 + C});
    return Input;
}

TLayoutInput OnlyLoops(int States)
{
    TLayoutInput Input;
    Input.StateCount = States;
    for (int S = 0; S < States; ++S) Input.Transitions.push_back({S, S});
    return Input;
}

const TLayoutInput& Case(int Which)
{
    static const TLayoutInput Cases[] = {DenseInput(50, 26),  DenseInput(100, 26),  DenseInput(100, 255),
                                         DenseInput(300, 255), DoubledLetters(),     OnlyLoops(10000),
                                         LinesInput(10000, 10)};
    return Cases[Which];
}
const char* const CaseNames[] = {"50x26",         "100x26",     "100x255",        "300x255",
                                 "doubled_letters", "10000_loops", "10000x10_lines"};

// The placement as it was: every line once per ordered pair, dot with its
// own cycle breaking, options by the number of states alone.
void PlaceAsBefore(const TLayoutInput& Input, GVC_t* Context)
{
    const TLayoutEngine Engine = Input.StateCount <= AutomaticDotLimit ? TLayoutEngine::Dot : TLayoutEngine::Sfdp;
    const bool Dot = Engine == TLayoutEngine::Dot;
    auto Set = [](void* Object, const char* Name, const char* Value) {
        agsafeset(Object, const_cast<char*>(Name), const_cast<char*>(Value), const_cast<char*>(""));
    };
    Agraph_t* Graph = agopen(const_cast<char*>("machine"), Agdirected, nullptr);
    Set(Graph, "splines", "false");
    Set(Graph, "overlap", Dot ? "true" : (Input.StateCount <= 2000 ? "prism" : "true"));
    if (Dot) {
        Set(Graph, "rankdir", "LR");
        Set(Graph, "nodesep", "0.55");
        Set(Graph, "ranksep", "0.9");
        if (Input.StateCount > 100) Set(Graph, "mclimit", "0.3"), Set(Graph, "nslimit", "2");
    } else {
        Set(Graph, "sep", "+20");
    }
    agattr(Graph, AGNODE, const_cast<char*>("shape"), const_cast<char*>("circle"));
    agattr(Graph, AGNODE, const_cast<char*>("fixedsize"), const_cast<char*>("true"));
    agattr(Graph, AGNODE, const_cast<char*>("width"), const_cast<char*>("0.75"));
    agattr(Graph, AGNODE, const_cast<char*>("label"), const_cast<char*>(""));
    std::vector<Agnode_t*> Nodes(Input.StateCount);
    for (int i = 0; i < Input.StateCount; ++i)
        Nodes[i] = agnode(Graph, const_cast<char*>(std::to_string(i).c_str()), 1);
    std::set<std::pair<int, int>> Seen;
    std::vector<std::vector<int>> Out(Input.StateCount);
    for (const auto& Line : Input.Transitions)
        if (Line.Source != Line.Target && Seen.emplace(Line.Source, Line.Target).second) {
            agedge(Graph, Nodes[Line.Source], Nodes[Line.Target], nullptr, 1);
            Out[Line.Source].push_back(Line.Target);
        }
    if (Dot && Input.StateCount > 0) {
        Agraph_t* Start = agsubg(Graph, const_cast<char*>("start"), 1);
        Set(Start, "rank", "source");
        agsubnode(Start, Nodes[0], 1);
        std::vector<bool> Reached(Input.StateCount, false);
        std::vector<int> Stack{0};
        Reached[0] = true;
        while (!Stack.empty()) {
            const int S = Stack.back();
            Stack.pop_back();
            for (int T : Out[S])
                if (!Reached[T]) Reached[T] = true, Stack.push_back(T);
        }
        for (int i = 1; i < Input.StateCount; ++i)
            if (!Reached[i]) Set(agedge(Graph, Nodes[0], Nodes[i], nullptr, 1), "weight", "0");
    }
    gvLayout(Context, Graph, Dot ? "dot" : "sfdp");
    gvFreeLayout(Context, Graph);
    agclose(Graph);
}

struct TChildRun {
    double Seconds = 0, CpuSeconds = 0, PeakMB = 0;
    bool Capped = false;
    double Value[3] = {0, 0, 0};  // what the child reported
};

// Runs Work in a child process, stopped after CapSeconds (the baseline's cap
// when 0); Work may report two figures through the pipe, the child its peak
// resident size from the start of Work (what it inherited does not count).
template <typename TWork>
TChildRun RunInChild(TWork Work, double CapSeconds = 0)
{
    const char* Cap = std::getenv("VOSTREL_LAYOUT_BASELINE_CAP");
    if (CapSeconds == 0) CapSeconds = Cap ? std::atof(Cap) : 20.0;
    int Pipe[2];
    if (pipe(Pipe) != 0) return {};
    const auto Start = std::chrono::steady_clock::now();
    const pid_t Child = fork();
    if (Child == 0) {
        close(Pipe[0]);
        double Values[3] = {0, 0, 0};
        if (FILE* Clear = std::fopen("/proc/self/clear_refs", "w")) {
            std::fputs("5", Clear);  // the peak resident size starts again from here
            std::fclose(Clear);
        }
        Work(Values);
        Values[2] = PeakResidentMB();
        if (write(Pipe[1], Values, sizeof Values) != sizeof Values) _exit(1);
        _exit(0);
    }
    close(Pipe[1]);
    TChildRun Run;
    int Status = 0;
    struct rusage Usage {};
    while (wait4(Child, &Status, WNOHANG, &Usage) == 0) {
        if (std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count() > CapSeconds) {
            Run.PeakMB = PeakResidentMB(std::to_string(Child));
            kill(Child, SIGKILL);
            wait4(Child, &Status, 0, &Usage);
            Run.Capped = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    Run.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
    Run.CpuSeconds = double(Usage.ru_utime.tv_sec + Usage.ru_stime.tv_sec) +
                     double(Usage.ru_utime.tv_usec + Usage.ru_stime.tv_usec) / 1e6;
    if (Run.Capped || read(Pipe[0], Run.Value, sizeof Run.Value) != sizeof Run.Value) Run.Value[0] = Run.Value[1] = 0;
    if (!Run.Capped) Run.PeakMB = Run.Value[2];
    close(Pipe[0]);
    return Run;
}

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

// Each layout in a child process of its own, so that its peak resident
// size is its own; "graphviz_s" is the part Graphviz takes.
void BM_ArrangeDense(benchmark::State& State)
{
    const TLayoutInput& Input = Case(static_cast<int>(State.range(0)));
    State.SetLabel(CaseNames[State.range(0)]);
    TChildRun Now;
    for (auto _ : State) {
        Now = RunInChild(
            [&](double* Values) {
                const auto Start = std::chrono::steady_clock::now();
                const TLayoutResult Result = ComputeLayout(Input, TLayoutEngine::Automatic, [&](int Done, int) {
                    if (Done == 60) Values[0] = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
                    return true;
                });
                Values[1] = Result.Outcome == TLayoutOutcome::Done;
            },
            600);
        State.SetIterationTime(Now.Seconds);
        if (Now.Capped || Now.Value[1] != 1) State.SkipWithError("not laid out");
    }
    const TChildRun Before = RunInChild([&](double*) { PlaceAsBefore(Input, gvContext()); });
    State.counters["limit_s"] = 15.0;
    State.counters["peak_MB"] = Now.PeakMB;
    State.counters["cpu_s"] = Now.CpuSeconds;
    State.counters["graphviz_s"] = Now.Value[0];
    State.counters["before_s"] = Before.Seconds;
    State.counters["before_cpu_s"] = Before.CpuSeconds;
    State.counters["before_MB"] = Before.PeakMB;
    State.counters["before_capped"] = Before.Capped;
}

// One machine of 25 states over three symbols, laid out 1 000 times, now
// and as before, each in a child process of its own.
void BM_ArrangeRepeatedly(benchmark::State& State)
{
    const TLayoutInput Input = DenseInput(25, 3, 11);
    TChildRun Now;
    for (auto _ : State) {
        Now = RunInChild(
            [&](double* Values) {
                for (int i = 0; i < 1000; ++i) {
                    if (ComputeLayout(Input, TLayoutEngine::Dot).Outcome != TLayoutOutcome::Done) return;
                    if (i == 9) Values[0] = ResidentMB();
                }
                Values[1] = ResidentMB();
            },
            600);
        State.SetIterationTime(Now.Seconds);
    }
    const TChildRun Before = RunInChild(
        [&](double* Values) {
            GVC_t* Context = gvContext();
            for (int i = 0; i < 1000; ++i) {
                PlaceAsBefore(Input, Context);
                if (i == 9) Values[0] = ResidentMB();
            }
            Values[1] = ResidentMB();
        },
        600);
    State.counters["rss_10_MB"] = Now.Value[0];
    State.counters["rss_1000_MB"] = Now.Value[1];
    State.counters["before_rss_10_MB"] = Before.Value[0];
    State.counters["before_rss_1000_MB"] = Before.Value[1];
    State.counters["before_s"] = Before.Seconds;
}

BENCHMARK(BM_ArrangeGraphvizOnly)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ArrangeWhole)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ArrangeGraphvizOnly)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_ArrangeWhole)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_ArrangeDense)->DenseRange(0, 6)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_ArrangeRepeatedly)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
