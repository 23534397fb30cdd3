// Small random nondeterministic machines, and the brute force that decides
// them: a search for a path reading the whole sentence, epsilon moves taken
// anywhere, which shares nothing with the subset machinery it checks.
#pragma once

#include <cstdint>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <utility>

#include "model/machine.h"
#include "model_test_support.h"

// Up to MaxStates normal or accepting states over "ab" or "abc"; each state
// gets a few transitions on overlapping symbol sets, some reading nothing
// (cycles of them included), so parts are unreachable and paths branch.
inline std::unique_ptr<TMachine> RandomNfa(std::mt19937& Random, int MaxStates, int MaxSymbols = 3)
{
    const std::string Alphabet = std::string("abc").substr(0, 1 + Random() % MaxSymbols);
    auto Machine = std::make_unique<TMachine>(TSymbolSet::FromText(Alphabet), nullptr);
    Machine->Nondeterministic = true;
    const int N = 1 + static_cast<int>(Random() % MaxStates);
    for (int i = 0; i < N; ++i) PutState(*Machine, i * 100, 0, Random() % 3 == 0 ? skAccept : skNormal);
    for (int i = 0; i < N; ++i) {
        const int Count = static_cast<int>(Random() % 4);
        for (int e = 0; e < Count; ++e) {
            TState* From = Machine->States[i].get();
            TState* To = Machine->States[Random() % N].get();
            if (Random() % 4 == 0) {
                PutTransition(*Machine, From, To, "", ekEpsilon);
                continue;
            }
            std::string Symbols;
            for (char C : Alphabet)
                if (Random() % 2) Symbols += C;
            if (Symbols.empty()) Symbols = Alphabet.substr(Random() % Alphabet.size(), 1);
            PutTransition(*Machine, From, To, Symbols);
        }
    }
    return Machine;
}

// Whether some path from the first state reads Sentence whole and ends in an
// accepting state: a depth-first search over (state, symbols read), each
// pair visited once so epsilon cycles end.
inline bool SomePathAccepts(const TMachine& Machine, const std::string& Sentence)
{
    if (Machine.States.empty()) return false;
    std::set<std::pair<const TState*, std::size_t>> Seen;
    std::function<bool(const TState*, std::size_t)> Search = [&](const TState* State, std::size_t Read) {
        if (!Seen.insert({State, Read}).second) return false;
        if (Read == Sentence.size() && (State->Kind == skAccept || State->Kind == skAcceptAndEnd)) return true;
        for (const auto& Transition : State->Transitions) {
            if (Transition->Kind == ekEpsilon && Search(Transition->Target, Read)) return true;
            if (Transition->Kind == ekNormal && Read < Sentence.size() &&
                Transition->Symbols.Contains(static_cast<unsigned char>(Sentence[Read])) &&
                Search(Transition->Target, Read + 1))
                return true;
        }
        return false;
    };
    return Search(Machine.States.front().get(), 0);
}
