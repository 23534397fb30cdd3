// Nondeterministic machines, each figure with its baseline in the same run:
// - 10^8 symbols (a 1 MiB piece fed 100 times) on a random 64-state machine
//   with ε transitions, run over sets of states with the sets met cached,
//   against the same symbols on its determinised machine compiled into a
//   table. Target: at most 1.5 x.
// - The subset construction of (a|b)*a(a|b){n} (n = 12, 16, 18: 2^(n+1)
//   subsets) and of random 30-state machines, against reading every subset's
//   row once in the finished table (the least any construction does).
// - Opening an automaton XML file of 10 000 states that is nondeterministic
//   (kept as it is) against a deterministic one of the same size. Target: at
//   most 2 x.
#include <benchmark/benchmark.h>

#include "bench/target_reporter.h"

#include <cstdio>
#include <random>
#include <string>

#include "interop/jff_file.h"
#include "model/compiled_machine.h"
#include "model/machine.h"
#include "model/nfa.h"

namespace {

constexpr std::size_t Piece = 1 << 20;
constexpr int Pieces = 100;

TTransition* Join(TMachine& Machine, int From, int To, const std::string& Symbols, TTransitionKind Kind = ekNormal) {
    TTransition* T = Machine.States[From]->AddTransition(Machine.States[To].get());
    T->Symbols = TSymbolSet::FromText(Symbols);
    T->Kind = Kind;
    Machine.Transitions.push_back(T);
    return T;
}

// N states over {a, b}: each state two or three symbol transitions to random
// states and, one in four, an ε transition; a quarter accept.
std::unique_ptr<TMachine> RandomNfa(int N, unsigned Seed) {
    std::mt19937 Random(Seed);
    auto Machine = std::make_unique<TMachine>(TSymbolSet::FromText("ab"), nullptr);
    Machine->Nondeterministic = true;
    for (int I = 0; I < N; ++I) {
        Machine->States.push_back(std::make_unique<TState>(I * 100, 0, nullptr));
        if (Random() % 4 == 0) Machine->States.back()->Kind = skAccept;
    }
    for (int I = 0; I < N; ++I) {
        Join(*Machine, I, static_cast<int>(Random() % N), "a");
        Join(*Machine, I, static_cast<int>(Random() % N), "b");
        if (Random() % 2) Join(*Machine, I, static_cast<int>(Random() % N), Random() % 2 ? "a" : "ab");
        if (Random() % 4 == 0) Join(*Machine, I, static_cast<int>(Random() % N), "", ekEpsilon);
    }
    return Machine;
}

// (a|b)*a(a|b){n}: the (n+1)-th symbol from the end is an a.
std::unique_ptr<TMachine> NthFromTheEnd(int N) {
    auto Machine = std::make_unique<TMachine>(TSymbolSet::FromText("ab"), nullptr);
    Machine->Nondeterministic = true;
    for (int I = 0; I <= N + 1; ++I) Machine->States.push_back(std::make_unique<TState>(I * 100, 0, nullptr));
    Machine->States.back()->Kind = skAccept;
    Join(*Machine, 0, 0, "ab");
    Join(*Machine, 0, 1, "a");
    for (int I = 1; I <= N; ++I) Join(*Machine, I, I + 1, "ab");
    return Machine;
}

const std::string& Sentence() {
    static const std::string Text = [] {
        std::mt19937 Random(64);
        std::string S(Piece, 'a');
        for (char& C : S) C = Random() % 2 ? 'a' : 'b';
        return S;
    }();
    return Text;
}

void BM_LongSentenceDeterminised(benchmark::State& State) {
    const auto Machine = RandomNfa(64, 7);
    TDeterminised Result;
    Determinise(NfaOfMachine(*Machine), Result);
    const auto Deterministic = MachineOfDeterminised(Result, StateLabels(*Machine), nullptr);
    TCompiledMachine Compiled(*Deterministic);
    State.counters["subsets"] = static_cast<double>(Result.Dfa.StateCount());
    for (auto _ : State) {
        Compiled.Reset();
        for (int I = 0; I < Pieces; ++I) Compiled.Feed(Sentence());
        benchmark::DoNotOptimize(Compiled.Verdict());
    }
}

void BM_LongSentenceOverSets(benchmark::State& State) {
    const auto Machine = RandomNfa(64, 7);
    for (auto _ : State) {
        // Built anew each time: the cache fills during the run, as in the companion.
        TNfaRunner Runner(NfaOfMachine(*Machine));
        for (int I = 0; I < Pieces; ++I) Runner.Feed(Sentence());
        benchmark::DoNotOptimize(Runner.Verdict());
    }
}

void Construct(benchmark::State& State, const TMachine& Machine) {
    const TNfa Nfa = NfaOfMachine(Machine);
    std::size_t Subsets = 0;
    for (auto _ : State) {
        TDeterminised Result;
        if (!Determinise(Nfa, Result)) State.SkipWithError("too many subsets");
        Subsets = Result.Subsets.Count();
        benchmark::DoNotOptimize(Result.Dfa.Next.data());
    }
    State.counters["subsets"] = static_cast<double>(Subsets);
}

void BM_DeterminiseNthFromTheEnd(benchmark::State& State) {
    Construct(State, *NthFromTheEnd(static_cast<int>(State.range(0))));
}

void BM_DeterminiseRandom30(benchmark::State& State) {
    // Ten machines, one after the other, per iteration's worth of seeds.
    std::vector<std::unique_ptr<TMachine>> Machines;
    for (unsigned Seed = 1; Seed <= 10; ++Seed) Machines.push_back(RandomNfa(30, Seed));
    std::vector<TNfa> Nfas;
    for (const auto& M : Machines) Nfas.push_back(NfaOfMachine(*M));
    std::size_t Subsets = 0;
    for (auto _ : State) {
        Subsets = 0;
        for (const TNfa& Nfa : Nfas) {
            TDeterminised Result;
            Determinise(Nfa, Result);
            Subsets += Result.Subsets.Count();
        }
    }
    State.counters["subsets"] = static_cast<double>(Subsets);
}

// A chain of N states, each joined to the next on a and on b; Nondeterministic
// adds a second a move from every state to the next but one and an empty read.
std::string ChainFile(int N, bool Nondeterministic) {
    std::string Out = "<?xml version=\"1.0\"?>\n<structure><type>fa</type><automaton>\n";
    for (int I = 0; I < N; ++I)
        Out += "<state id=\"" + std::to_string(I) + "\" name=\"q" + std::to_string(I) + "\"><x>" +
               std::to_string((I % 100) * 100) + "</x><y>" + std::to_string((I / 100) * 100) + "</y>" +
               (I == 0 ? "<initial/>" : "") + (I % 7 == 0 ? "<final/>" : "") + "</state>\n";
    const auto Move = [&Out](int From, int To, const char* Read) {
        Out += "<transition><from>" + std::to_string(From) + "</from><to>" + std::to_string(To) + "</to><read>" +
               Read + "</read></transition>\n";
    };
    for (int I = 0; I < N; ++I) {
        Move(I, (I + 1) % N, "a");
        Move(I, (I + 2) % N, Nondeterministic ? "a" : "b");
        if (Nondeterministic) Move(I, (I + 3) % N, "");
        else Move(I, (I + 3) % N, "c");
    }
    return Out + "</automaton></structure>\n";
}

void Open(benchmark::State& State, const std::string& Bytes) {
    for (auto _ : State) {
        const TJffRead Read = ReadJff(Bytes, nullptr);
        if (!Read.Machine) State.SkipWithError(Read.Error.c_str());
        benchmark::DoNotOptimize(Read.Machine.get());
    }
}

void BM_OpenDeterministicJff(benchmark::State& State) { Open(State, ChainFile(10000, false)); }
void BM_OpenNondeterministicJff(benchmark::State& State) { Open(State, ChainFile(10000, true)); }

BENCHMARK(BM_LongSentenceDeterminised)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_LongSentenceOverSets)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_DeterminiseNthFromTheEnd)->Arg(12)->Arg(16)->Arg(18)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeterminiseRandom30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenDeterministicJff)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_OpenNondeterministicJff)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
    return RunWithTargetLine(argc, argv, [](const TRunTimes& Ms) {
        const auto Ratio = [&Ms](const char* Of, const char* To) {
            const auto A = Ms.find(Of), B = Ms.find(To);
            return A != Ms.end() && B != Ms.end() ? A->second / B->second : -1.0;
        };
        std::printf("\n10^8 symbols over sets of states: %.2f x the determinised machine's table (target at most 1.5)\n",
                    Ratio("BM_LongSentenceOverSets", "BM_LongSentenceDeterminised"));
        std::printf("opening a 10 000-state nondeterministic file: %.2f x a deterministic one (target at most 2)\n",
                    Ratio("BM_OpenNondeterministicJff", "BM_OpenDeterministicJff"));
    });
}
