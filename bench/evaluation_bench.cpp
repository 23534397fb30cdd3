// TMachine::TestSentence on long random sentences, against the plainest fast
// loop there is: an int32 next[state][256] table, one load per symbol. Both
// run over the same machine and sentence and must give the same verdict.
//
// Machines: complete, 16 states over the 26 lower-case letters, and 256
// states over the 84 symbols of the four larger symbol groups. Each symbol of
// each state goes to a random state, and each state accepts at random.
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

namespace {

constexpr std::size_t SentenceLength = 10'000'000;

std::string SymbolsOf(const TSymbolSet& Set) { return Set.ToText(); }

TSymbolSet LowerCase() { return TSymbolSet::Range('a', 'z'); }

TSymbolSet EightyFourSymbols()
{
    TSymbolSet Set = TSymbolSet::Range('0', '9') | TSymbolSet::Range('a', 'z') | TSymbolSet::Range('A', 'Z');
    return Set | TSymbolSet::FromText("_+-=,.[]{}()@!?#$%^*/\\");
}

struct TCase {
    std::unique_ptr<TMachine> Machine;
    std::string Sentence;
    std::vector<std::int32_t> Next;  // dense baseline: [state * 256 + symbol]
    std::vector<std::uint8_t> Accepting;
};

std::unique_ptr<TMachine> RandomCompleteMachine(int StateCount, const TSymbolSet& Alphabet, std::mt19937& Random)
{
    auto Machine = std::make_unique<TMachine>(Alphabet, nullptr);
    for (int I = 0; I < StateCount; ++I) {
        Machine->States.push_back(std::make_unique<TState>((I % 16) * 100, (I / 16) * 100, nullptr));
        Machine->States.back()->Kind = (Random() & 1) ? skAccept : skNormal;
    }
    const std::string Symbols = SymbolsOf(Alphabet);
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

// The baseline table; a row past the last state refuses what the machine has
// no transition for.
void BuildDenseTable(TCase& Case)
{
    const auto& States = Case.Machine->States;
    const int Reject = static_cast<int>(States.size());
    Case.Next.assign((States.size() + 1) * 256, Reject);
    Case.Accepting.assign(States.size() + 1, 0);
    for (std::size_t Q = 0; Q < States.size(); ++Q) {
        Case.Accepting[Q] = States[Q]->Kind == skAccept;
        for (int C = 0; C < 256; ++C)
            if (const TTransition* Transition = States[Q]->FindTransitionFor(static_cast<unsigned char>(C)))
                Case.Next[Q * 256 + C] = Case.Machine->IndexOfState(Transition->Target);
    }
}

TCase& CaseFor(int StateCount)
{
    static std::map<int, TCase> Cases;
    auto [It, Inserted] = Cases.try_emplace(StateCount);
    TCase& Case = It->second;
    if (Inserted) {
        std::mt19937 Random(1000 + StateCount);
        const TSymbolSet Alphabet = StateCount <= 16 ? LowerCase() : EightyFourSymbols();
        Case.Machine = RandomCompleteMachine(StateCount, Alphabet, Random);
        const std::string Symbols = SymbolsOf(Alphabet);
        Case.Sentence.resize(SentenceLength);
        for (char& Symbol : Case.Sentence) Symbol = Symbols[Random() % Symbols.size()];
        BuildDenseTable(Case);
    }
    return Case;
}

bool DenseRun(const TCase& Case)
{
    const std::int32_t* Next = Case.Next.data();
    std::int32_t State = 0;
    for (unsigned char Symbol : Case.Sentence) State = Next[State * 256 + Symbol];
    return Case.Accepting[State];
}

void Report(benchmark::State& State, const TCase& Case)
{
    State.SetItemsProcessed(static_cast<std::int64_t>(State.iterations()) * Case.Sentence.size());
}

void BM_DenseTable(benchmark::State& State)
{
    const TCase& Case = CaseFor(static_cast<int>(State.range(0)));
    for (auto _ : State) benchmark::DoNotOptimize(DenseRun(Case));
    Report(State, Case);
}

void BM_TestSentence(benchmark::State& State)
{
    TCase& Case = CaseFor(static_cast<int>(State.range(0)));
    if (Case.Machine->TestSentence(Case.Sentence) != DenseRun(Case)) {
        State.SkipWithError("TestSentence and the dense table disagree");
        return;
    }
    for (auto _ : State) benchmark::DoNotOptimize(Case.Machine->TestSentence(Case.Sentence));
    Report(State, Case);
}

// The run alone, without the per-call completeness check and compilation.
void BM_CompiledFeedOnly(benchmark::State& State)
{
    TCase& Case = CaseFor(static_cast<int>(State.range(0)));
    TCompiledMachine Compiled(*Case.Machine);
    for (auto _ : State) benchmark::DoNotOptimize(Compiled.Run(Case.Sentence));
    Report(State, Case);
}

// The transition-list walk that the animation uses, for scale.
void BM_PlainAccepts(benchmark::State& State)
{
    TCase& Case = CaseFor(static_cast<int>(State.range(0)));
    for (auto _ : State) benchmark::DoNotOptimize(Case.Machine->States[0]->Accepts(Case.Sentence));
    Report(State, Case);
}

BENCHMARK(BM_DenseTable)->Arg(16)->Arg(256)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_TestSentence)->Arg(16)->Arg(256)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_CompiledFeedOnly)->Arg(16)->Arg(256)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_PlainAccepts)->Arg(16)->Arg(256)->Unit(benchmark::kMillisecond)->Iterations(2);

// After the usual table, prints CPU time per symbol and TestSentence's ratio
// to the baseline of the same run (CPU time: the build machine is shared).
class TRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& Runs) override
    {
        ConsoleReporter::ReportRuns(Runs);
        for (const Run& Each : Runs)
            if (!Each.error_occurred && Each.iterations > 0)
                NsPerSymbol[Each.run_name.function_name + "/" + Each.run_name.args] =
                    Each.GetAdjustedCPUTime() * Scale(Each.time_unit) / SentenceLength;
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\nCPU time per symbol:\n");
        for (const auto& [Name, Ns] : NsPerSymbol) std::printf("  %-26s %7.3f ns\n", Name.c_str(), Ns);
        for (const char* Size : {"16", "256"}) {
            const auto Base = NsPerSymbol.find(std::string("BM_DenseTable/") + Size);
            const auto Test = NsPerSymbol.find(std::string("BM_TestSentence/") + Size);
            if (Base == NsPerSymbol.end() || Test == NsPerSymbol.end()) continue;
            std::printf("%s states: TestSentence / dense table = %.3f\n", Size, Test->second / Base->second);
        }
    }

private:
    static double Scale(benchmark::TimeUnit Unit)
    {
        switch (Unit) {
        case benchmark::kNanosecond: return 1.0;
        case benchmark::kMicrosecond: return 1e3;
        case benchmark::kMillisecond: return 1e6;
        default: return 1e9;
        }
    }
    std::map<std::string, double> NsPerSymbol;
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    TRatioReporter Reporter;
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    benchmark::Shutdown();
    return 0;
}
