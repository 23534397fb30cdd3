// Small random machines for checking analyses against brute force, and the
// brute force itself: every sentence over an alphabet in shortlex order, and
// the evaluator's walk over the machine's own lists.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "model/machine.h"
#include "model_test_support.h"
// ForEachSentence, shared with the other random machines so that the
// model's test program holds one definition of it.
#include "tests/model/random_machines.h"

// Up to MaxStates states of random kinds over the first 1 .. MaxSymbols of
// "abc"; each state gets up to four transitions, else or on random symbol
// sets that may overlap (so list order matters) and may name "z", outside the
// alphabet. Such machines may be incomplete and have unreachable parts.
inline std::unique_ptr<TMachine> RandomMachine(std::mt19937& Random, int MaxStates, int MaxSymbols = 3) {
    const std::string Alphabet = std::string("abc").substr(0, 1 + Random() % MaxSymbols);
    auto Machine = std::make_unique<TMachine>(TSymbolSet::FromText(Alphabet), nullptr);
    const int N = 1 + static_cast<int>(Random() % MaxStates);
    for (int i = 0; i < N; ++i) {
        // Mostly normal and accept states, so runs go on for a while.
        static const TStateKind Kinds[] = {skNormal, skNormal, skAccept, skAccept, skAcceptAndEnd, skFailAndEnd};
        PutState(*Machine, i * 100, 0, Kinds[Random() % 6]);
    }
    const std::string Pool = Alphabet + "z";
    for (int i = 0; i < N; ++i) {
        const int Count = static_cast<int>(Random() % 5);
        for (int e = 0; e < Count; ++e) {
            TState* From = Machine->States[i].get();
            TState* To = Machine->States[Random() % N].get();
            if (Random() % 4 == 0) {
                PutElse(*Machine, From, To);
                continue;
            }
            std::string Symbols;
            for (char C : Pool)
                if (Random() % 2) Symbols += C;
            if (Symbols.empty()) Symbols = Pool.substr(Random() % Pool.size(), 1);
            PutTransition(*Machine, From, To, Symbols);
        }
    }
    // Half the machines keep the machine's list in the order of the states'
    // own lists, as a loaded file has it; the others as editing leaves it.
    if (Random() % 2) std::shuffle(Machine->Transitions.begin(), Machine->Transitions.end(), Random);
    return Machine;
}

// The index of Transition in the machine's list.
inline int TransitionIndex(const TMachine& Machine, const TTransition* Transition) {
    for (std::size_t i = 0; i < Machine.Transitions.size(); ++i)
        if (Machine.Transitions[i] == Transition) return static_cast<int>(i);
    return -1;
}

// The evaluator's run of a sentence over the alphabet, noting the
// transitions it takes and the states it visits.
inline void WalkSentence(const TMachine& Machine, const std::string& Sentence, std::vector<int>& Taken,
                         std::vector<int>& Visited) {
    if (Machine.States.empty()) return;
    const TState* Q = Machine.States.front().get();
    Visited.push_back(Machine.IndexOfState(Q));
    for (char C : Sentence) {
        if (Q->Kind == skAcceptAndEnd || Q->Kind == skFailAndEnd) return;
        const TTransition* Transition = Q->FindTransitionFor(static_cast<unsigned char>(C));
        if (!Transition) return;
        Taken.push_back(TransitionIndex(Machine, Transition));
        Q = Transition->Target;
        Visited.push_back(Machine.IndexOfState(Q));
    }
}
