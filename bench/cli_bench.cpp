// "vostrel-cli test" as a whole process on one line of 10^8 symbols, against
// dense_baseline (a plain C dense-table program) on the same input, in the
// same run. Reported: the wall times, their ratio (target: at most 1.5) and
// the peak memory of each process (target for the tool: under 64 MB).
//
// Second: "vostrel-cli test CHAIN a" on a chain of 600 000 states, against
// "vostrel-cli info CHAIN" in the same run. A short sentence must not cost
// more memory than the machine itself: target peak ratio at most 1.5.
//
// Third: "vostrel-cli check" of a 40 MB test file whose every test fails,
// with each report, against the file's size: target at most 10 times it.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "model/machine.h"

namespace fs = std::filesystem;

namespace {

constexpr int MachineStates = 16;
constexpr std::size_t SentenceLength = 100'000'000;

struct TQuietReport : TFileReport {
    void ShowError(const std::string&, const std::string&) override {}
};

struct TProcessRun {
    double Seconds = 0;
    double PeakMiB = 0;
    int Status = -1;
};

// Runs Argv with stdin from Input and stdout to Output; wall time and the
// child's own peak resident size.
TProcessRun RunProcess(const std::vector<std::string>& Argv, const fs::path& Input, const fs::path& Output) {
    std::vector<char*> Args;
    std::vector<std::string> Copies(Argv);
    for (auto& A : Copies) Args.push_back(A.data());
    Args.push_back(nullptr);
    auto Start = std::chrono::steady_clock::now();
    pid_t Child = ::fork();
    if (Child == 0) {
        int In = ::open(Input.c_str(), O_RDONLY);
        int Out = ::open(Output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(In, 0);
        ::dup2(Out, 1);
        ::execv(Args[0], Args.data());
        ::_exit(127);
    }
    int Status = 0;
    rusage Usage{};
    ::wait4(Child, &Status, 0, &Usage);
    TProcessRun Run;
    Run.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
    Run.PeakMiB = Usage.ru_maxrss / 1024.0;  // kilobytes on Linux
    Run.Status = WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
    return Run;
}

std::string ReadFile(const fs::path& Path) {
    std::ifstream In(Path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
}

// The shared input: a random complete machine of 16 states over a-z (no end
// states, so neither program can stop early), saved as a machine file for
// the tool and as a dense table for the baseline, and one long random line.
struct TWorkload {
    fs::path Folder, Machine, Table, Input;

    TWorkload() {
        std::string Template = (fs::temp_directory_path() / "vostrel-cli-bench-XXXXXX").string();
        if (!::mkdtemp(Template.data())) std::abort();
        Folder = Template;
        Machine = Folder / "machine.mch";
        Table = Folder / "machine.table";
        Input = Folder / "input.txt";
        MakeMachine();
        MakeInput();
    }
    ~TWorkload() {
        std::error_code Ec;
        fs::remove_all(Folder, Ec);
    }

    void MakeMachine() {
        std::mt19937 Random(20240601);
        int Target[MachineStates][26];
        bool Accepting[MachineStates];
        for (int S = 0; S < MachineStates; ++S) {
            Accepting[S] = Random() % 3 == 0;
            for (int C = 0; C < 26; ++C) Target[S][C] = static_cast<int>(Random() % MachineStates);
        }

        TMachine M(TSymbolSet::Range('a', 'z'), nullptr);
        for (int S = 0; S < MachineStates; ++S) {
            M.States.push_back(std::make_unique<TState>((S % 4) * 200, (S / 4) * 200, nullptr));
            M.States.back()->Kind = Accepting[S] ? skAccept : skNormal;
        }
        for (int S = 0; S < MachineStates; ++S)
            for (int T = 0; T < MachineStates; ++T) {
                TSymbolSet Symbols;
                for (int C = 0; C < 26; ++C)
                    if (Target[S][C] == T) Symbols.Include(static_cast<unsigned char>('a' + C));
                if (Symbols.IsEmpty()) continue;
                TTransition* E = M.States[S]->AddTransition(M.States[T].get());
                E->Symbols = Symbols;
                M.Transitions.push_back(E);
            }
        TQuietReport Report;
        if (!M.SaveToFile(Machine.string(), Report)) std::abort();

        // The same machine as the baseline's table; a dead state takes every
        // byte outside the alphabet.
        const std::int32_t Count = MachineStates + 1, First = 0, Dead = MachineStates;
        std::vector<std::int32_t> Next(static_cast<std::size_t>(Count) * 256, Dead);
        for (int S = 0; S < MachineStates; ++S)
            for (int C = 0; C < 26; ++C) Next[S * 256 + 'a' + C] = Target[S][C];
        std::ofstream Out(Table, std::ios::binary);
        Out.write(reinterpret_cast<const char*>(&Count), 4);
        Out.write(reinterpret_cast<const char*>(&First), 4);
        for (int S = 0; S < Count; ++S) Out.put(S < MachineStates && Accepting[S] ? 1 : 0);
        Out.write(reinterpret_cast<const char*>(Next.data()), static_cast<std::streamsize>(Next.size() * 4));
    }

    void MakeInput() {
        std::ofstream Out(Input, std::ios::binary);
        std::vector<char> Block(1 << 20);
        std::uint64_t X = 88172645463325252ULL;
        for (std::size_t Done = 0; Done < SentenceLength;) {
            std::size_t N = std::min(Block.size(), SentenceLength - Done);
            for (std::size_t i = 0; i < N; ++i) {
                X ^= X << 13;
                X ^= X >> 7;
                X ^= X << 17;
                Block[i] = static_cast<char>('a' + (X >> 32) % 26);
            }
            Out.write(Block.data(), static_cast<std::streamsize>(N));
            Done += N;
        }
        Out.put('\n');
    }
};

TWorkload& Workload() {
    static TWorkload W;
    return W;
}

void BM_CliVersusDenseBaseline(benchmark::State& State) {
    TWorkload& W = Workload();
    const fs::path CliOut = W.Folder / "cli.out", BaseOut = W.Folder / "baseline.out";
    double CliTotal = 0, BaseTotal = 0, CliPeak = 0, BasePeak = 0;
    for (auto _ : State) {
        TProcessRun Base = RunProcess({DENSE_BASELINE, W.Table.string()}, W.Input, BaseOut);
        TProcessRun Cli = RunProcess({VOSTREL_CLI, "test", W.Machine.string()}, W.Input, CliOut);
        if (Base.Status != 0 || (Cli.Status != 0 && Cli.Status != 1)) {
            State.SkipWithError("a process failed");
            break;
        }
        if (ReadFile(CliOut) != ReadFile(BaseOut)) {
            State.SkipWithError("the tool and the baseline disagree");
            break;
        }
        CliTotal += Cli.Seconds;
        BaseTotal += Base.Seconds;
        CliPeak = std::max(CliPeak, Cli.PeakMiB);
        BasePeak = std::max(BasePeak, Base.PeakMiB);
        State.SetIterationTime(Cli.Seconds);
    }
    const double Runs = static_cast<double>(State.iterations());
    if (Runs == 0) return;
    State.counters["cli_ms"] = 1000 * CliTotal / Runs;
    State.counters["baseline_ms"] = 1000 * BaseTotal / Runs;
    State.counters["ratio"] = CliTotal / BaseTotal;
    State.counters["cli_peak_MiB"] = CliPeak;
    State.counters["baseline_peak_MiB"] = BasePeak;
    State.SetBytesProcessed(State.iterations() * static_cast<std::int64_t>(SentenceLength));
}

constexpr int ChainStates = 600'000;

// A complete chain over {a}: each state leads on a to the next, the last
// one accepts and loops.
struct TChainWorkload {
    fs::path Folder, Machine;

    TChainWorkload() {
        std::string Template = (fs::temp_directory_path() / "vostrel-cli-chain-XXXXXX").string();
        if (!::mkdtemp(Template.data())) std::abort();
        Folder = Template;
        Machine = Folder / "chain.mch";
        // Made in a child process: a forked child starts with the resident
        // size of this one, and the freed machine would stay resident here
        // and show up in every peak measured after it.
        pid_t Child = ::fork();
        if (Child == 0) ::_exit(MakeChain() ? 0 : 1);
        int Status = 0;
        if (Child < 0 || ::waitpid(Child, &Status, 0) != Child || !WIFEXITED(Status) || WEXITSTATUS(Status) != 0)
            std::abort();
    }
    bool MakeChain() const {
        TMachine M(TSymbolSet::FromText("a"), nullptr);
        for (int S = 0; S < ChainStates; ++S)
            M.States.push_back(std::make_unique<TState>((S % 1000) * 200, (S / 1000) * 200, nullptr));
        M.States.back()->Kind = skAccept;
        for (int S = 0; S < ChainStates; ++S) {
            TTransition* E = M.States[S]->AddTransition(M.States[std::min(S + 1, ChainStates - 1)].get());
            E->Symbols = TSymbolSet::FromText("a");
            M.Transitions.push_back(E);
        }
        TQuietReport Report;
        return M.SaveToFile(Machine.string(), Report);
    }
    ~TChainWorkload() {
        std::error_code Ec;
        fs::remove_all(Folder, Ec);
    }
};

void BM_CliShortSentenceMemoryAgainstInfo(benchmark::State& State) {
    static TChainWorkload W;
    const fs::path Output = W.Folder / "out.txt";
    double InfoTotal = 0, TestTotal = 0, InfoPeak = 0, TestPeak = 0;
    for (auto _ : State) {
        TProcessRun Info = RunProcess({VOSTREL_CLI, "info", W.Machine.string()}, "/dev/null", Output);
        TProcessRun Test = RunProcess({VOSTREL_CLI, "test", W.Machine.string(), "a"}, "/dev/null", Output);
        if (Info.Status != 0 || Test.Status != 1 || ReadFile(Output) != "refused\n") {
            State.SkipWithError("a process failed");
            break;
        }
        InfoTotal += Info.Seconds;
        TestTotal += Test.Seconds;
        InfoPeak = std::max(InfoPeak, Info.PeakMiB);
        TestPeak = std::max(TestPeak, Test.PeakMiB);
        State.SetIterationTime(Test.Seconds);
    }
    const double Runs = static_cast<double>(State.iterations());
    if (Runs == 0) return;
    State.counters["info_ms"] = 1000 * InfoTotal / Runs;
    State.counters["test_ms"] = 1000 * TestTotal / Runs;
    State.counters["info_peak_MiB"] = InfoPeak;
    State.counters["test_peak_MiB"] = TestPeak;
    State.counters["peak_ratio"] = TestPeak / InfoPeak;
}

// A test file of 40 MB whose every test fails (about ten million tests),
// checked with each report: the peak of each run against the file's size
// (target: at most 10 times the file; the JUnit report alone is some 40
// times it, so it must go out as it is made).
struct TFailingSuiteWorkload {
    fs::path Folder, Machine, Tests;
    std::size_t Bytes = 0;

    TFailingSuiteWorkload() {
        std::string Template = (fs::temp_directory_path() / "vostrel-cli-suite-XXXXXX").string();
        if (!::mkdtemp(Template.data())) std::abort();
        Folder = Template;
        Machine = Folder / "contains_a.mch";
        Tests = Folder / "failing.tests";
        // Made in a child process, as the chain is, so no freed memory of
        // this one shows in the peaks.
        pid_t Child = ::fork();
        if (Child == 0) ::_exit(Make() ? 0 : 1);
        int Status = 0;
        if (Child < 0 || ::waitpid(Child, &Status, 0) != Child || !WIFEXITED(Status) || WEXITSTATUS(Status) != 0)
            std::abort();
        Bytes = static_cast<std::size_t>(fs::file_size(Tests));
    }
    bool Make() const {
        TMachine M(TSymbolSet::FromText("ab"), nullptr);
        M.States.push_back(std::make_unique<TState>(0, 0, nullptr));
        M.States.push_back(std::make_unique<TState>(200, 0, nullptr));
        M.States[1]->Kind = skAccept;
        auto Join = [&](int From, int To, const char* Symbols) {
            TTransition* E = M.States[From]->AddTransition(M.States[To].get());
            E->Symbols = TSymbolSet::FromText(Symbols);
            M.Transitions.push_back(E);
        };
        Join(0, 1, "a");
        Join(0, 0, "b");
        Join(1, 1, "ab");
        TQuietReport Report;
        if (!M.SaveToFile(Machine.string(), Report)) return false;
        // Short random sentences, each expected the other way round.
        std::mt19937 Random(2026);
        std::string Text, Sentence;
        while (Text.size() < (std::size_t{40} << 20)) {
            Sentence.clear();
            for (unsigned Length = Random() % 7; Length > 0; --Length) Sentence += "ab"[Random() % 2];
            Text += Sentence.find('a') != std::string::npos ? '-' : '+';
            if (!Sentence.empty()) Text += ' ' + Sentence;
            Text += '\n';
        }
        std::ofstream(Tests, std::ios::binary) << Text;
        return true;
    }
    ~TFailingSuiteWorkload() {
        std::error_code Ec;
        fs::remove_all(Folder, Ec);
    }
};

void BM_CheckReportsAgainstTheirFile(benchmark::State& State) {
    static TFailingSuiteWorkload W;
    const fs::path Output = W.Folder / "out.txt";
    const std::string Report = (W.Folder / "report.xml").string();
    const double FileMiB = static_cast<double>(W.Bytes) / (1 << 20);
    double TextPeak = 0, JsonPeak = 0, JUnitPeak = 0;
    for (auto _ : State) {
        TProcessRun Text = RunProcess({VOSTREL_CLI, "check", W.Machine.string(), W.Tests.string()}, "/dev/null", Output);
        TProcessRun Json =
            RunProcess({VOSTREL_CLI, "check", "--json", W.Machine.string(), W.Tests.string()}, "/dev/null", Output);
        TProcessRun JUnit = RunProcess({VOSTREL_CLI, "check", "--junit", Report, W.Machine.string(), W.Tests.string()},
                                       "/dev/null", Output);
        if (Text.Status != 1 || Json.Status != 1 || JUnit.Status != 1) {
            State.SkipWithError("a check did not report failures");
            break;
        }
        TextPeak = std::max(TextPeak, Text.PeakMiB);
        JsonPeak = std::max(JsonPeak, Json.PeakMiB);
        JUnitPeak = std::max(JUnitPeak, JUnit.PeakMiB);
        State.SetIterationTime(JUnit.Seconds);
    }
    State.counters["file_MiB"] = FileMiB;
    State.counters["text_peak_MiB"] = TextPeak;
    State.counters["json_peak_MiB"] = JsonPeak;
    State.counters["junit_peak_MiB"] = JUnitPeak;
    State.counters["junit_report_MiB"] = static_cast<double>(fs::file_size(Report)) / (1 << 20);
    State.counters["worst_peak_per_file"] = std::max({TextPeak, JsonPeak, JUnitPeak}) / FileMiB;
}

}  // namespace

BENCHMARK(BM_CheckReportsAgainstTheirFile)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CliShortSentenceMemoryAgainstInfo)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CliVersusDenseBaseline)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
