// Test suites with coverage, against just evaluating the same sentences, in
// one run; and the suggestion pass alone on a large machine.
//
// Suite: 100 000 tests of 100 random symbols on a complete random machine of
// 1000 states over the 26 lower-case letters. The baseline checks each
// sentence against the alphabet and runs it through the compiled table, as
// "vostrel-cli test" does; the coverage pass builds the run table, runs every
// test noting the transitions taken, and finds and spells the least sentence
// for every transition not taken. Target: at most 2x the baseline.
//
// Suggestions: a complete random machine of 100 000 states over 26 letters
// and no tests, so every transition wants its sentence: run table, the
// breadth-first pass and every sentence spelled. Target: at most 1 s.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "model/compiled_machine.h"
#include "model/machine.h"
#include "model/run_table.h"
#include "model/test_coverage.h"

namespace {

std::unique_ptr<TMachine> RandomCompleteMachine(int StateCount, const std::string& Symbols, std::mt19937& Random) {
    auto Machine = std::make_unique<TMachine>(TSymbolSet::FromText(Symbols), nullptr);
    for (int I = 0; I < StateCount; ++I) {
        Machine->States.push_back(std::make_unique<TState>((I % 256) * 100, (I / 256) * 100, nullptr));
        Machine->States.back()->Kind = (Random() & 1) ? skAccept : skNormal;
    }
    for (auto& State : Machine->States) {
        // One transition per target state, as the editor builds them.
        std::map<int, std::string> Labels;
        for (char Symbol : Symbols) Labels[static_cast<int>(Random() % StateCount)] += Symbol;
        for (auto& [Target, Label] : Labels) {
            TTransition* Transition = State->AddTransition(Machine->States[Target].get());
            Transition->Symbols = TSymbolSet::FromText(Label);
            Machine->Transitions.push_back(Transition);
        }
    }
    return Machine;
}

const std::string Letters = "abcdefghijklmnopqrstuvwxyz";

struct TSuiteCase {
    std::unique_ptr<TMachine> Machine;
    TTestSuite Suite;
};

TSuiteCase& SuiteCase() {
    static TSuiteCase Case = [] {
        TSuiteCase C;
        std::mt19937 Random(4242);
        C.Machine = RandomCompleteMachine(1000, Letters, Random);
        C.Suite.Tests.reserve(100'000);
        for (int I = 0; I < 100'000; ++I) {
            TTestCase Test;
            Test.Sentence.resize(100);
            for (char& Symbol : Test.Sentence) Symbol = Letters[Random() % Letters.size()];
            Test.Expected = (Random() & 1) ? TExpectedVerdict::Accepted : TExpectedVerdict::Refused;
            C.Suite.Tests.push_back(Test);
        }
        return C;
    }();
    return Case;
}

void BM_EvaluateOnly(benchmark::State& State) {
    TSuiteCase& Case = SuiteCase();
    for (auto _ : State) {
        TCompiledMachine Compiled(*Case.Machine);
        bool Allowed[256] = {};
        for (unsigned char C : Letters) Allowed[C] = true;
        int Passed = 0;
        const TTestList& Tests = Case.Suite.Tests;
        for (std::size_t I = 0; I < Tests.size(); ++I) {
            const std::string_view Sentence = Tests.Sentence(I);
            unsigned Foreign = 0;
            for (unsigned char C : Sentence) Foreign |= !Allowed[C];
            if (Foreign) continue;
            const bool Accepted = Compiled.Run(Sentence);
            Passed += Accepted == (Tests.Expected(I) == TExpectedVerdict::Accepted);
        }
        benchmark::DoNotOptimize(Passed);
    }
}

void BM_CoverageAndSuggestions(benchmark::State& State) {
    TSuiteCase& Case = SuiteCase();
    const int Transitions = static_cast<int>(Case.Machine->Transitions.size());
    std::size_t Uncovered = 0;
    for (auto _ : State) {
        TCoverageTable Table(*Case.Machine);
        TSuiteRun Run = RunTestSuite(Table, Case.Suite);
        TTransitionSentences Sentences(Table);
        std::size_t Spelled = 0;
        Uncovered = 0;
        for (int t = 0; t < Transitions; ++t)
            if (!Run.TransitionTaken[t]) {
                ++Uncovered;
                Spelled += Sentences.SentenceFor(t).size();
            }
        benchmark::DoNotOptimize(Spelled);
        benchmark::DoNotOptimize(Run.Passed);
    }
    State.counters["transitions"] = Transitions;
    State.counters["uncovered"] = static_cast<double>(Uncovered);
}

const TMachine& LargeMachine() {
    static const std::unique_ptr<TMachine> Machine = [] {
        std::mt19937 Random(99);
        return RandomCompleteMachine(100'000, Letters, Random);
    }();
    return *Machine;
}

void BM_SuggestionsLargeMachine(benchmark::State& State) {
    const TMachine* Machine = &LargeMachine();
    const int Transitions = static_cast<int>(Machine->Transitions.size());
    for (auto _ : State) {
        TCoverageTable Table(*Machine);
        TTransitionSentences Sentences(Table);
        std::size_t Spelled = 0;
        for (int t = 0; t < Transitions; ++t) Spelled += Sentences.SentenceFor(t).size();
        benchmark::DoNotOptimize(Spelled);
    }
    State.counters["transitions"] = Transitions;
}

// The parts of the above: the table with the transition of each step, and
// the pass over a built table. For scale, the plain run table without and
// with the transitions it can record.
void BM_LargeCoverageTableOnly(benchmark::State& State) {
    for (auto _ : State) benchmark::DoNotOptimize(TCoverageTable(LargeMachine()).TransitionCount());
}

void BM_LargeRunTableOnly(benchmark::State& State) {
    for (auto _ : State) benchmark::DoNotOptimize(TRunTable(LargeMachine(), State.range(0) != 0).StateCount());
}

void BM_LargeSuggestionPassOnly(benchmark::State& State) {
    const int Transitions = static_cast<int>(LargeMachine().Transitions.size());
    const TCoverageTable Table(LargeMachine());
    for (auto _ : State) {
        TTransitionSentences Sentences(Table);
        std::size_t Spelled = 0;
        for (int t = 0; t < Transitions; ++t) Spelled += Sentences.SentenceFor(t).size();
        benchmark::DoNotOptimize(Spelled);
    }
}

BENCHMARK(BM_EvaluateOnly)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_CoverageAndSuggestions)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SuggestionsLargeMachine)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_LargeCoverageTableOnly)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_LargeRunTableOnly)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_LargeSuggestionPassOnly)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// After the usual table: the coverage pass against its baseline (CPU time:
// the build machine is shared) and the large machine's time against its target.
class TRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& Runs) override {
        ConsoleReporter::ReportRuns(Runs);
        for (const Run& Each : Runs)
            if (!Each.error_occurred && Each.iterations > 0)
                Ms[Each.run_name.function_name] = Each.GetAdjustedCPUTime();
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        const auto Base = Ms.find("BM_EvaluateOnly"), Cover = Ms.find("BM_CoverageAndSuggestions");
        if (Base != Ms.end() && Cover != Ms.end())
            std::printf("\ncoverage and suggestions / evaluation only = %.2f (target at most 2)\n",
                        Cover->second / Base->second);
        const auto Large = Ms.find("BM_SuggestionsLargeMachine");
        if (Large != Ms.end())
            std::printf("suggestions on 100 000 states: %.0f ms CPU (target at most 1000 ms)\n", Large->second);
    }

private:
    std::map<std::string, double> Ms;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    TRatioReporter Reporter;
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    benchmark::Shutdown();
    return 0;
}
