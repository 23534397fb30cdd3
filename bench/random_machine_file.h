// A random complete machine: States states on a square grid, each with one
// transition per symbol of the alphabet a.. to a random state. The targets
// lie anywhere in the list, so every transition is a cache miss once the
// machine outgrows the processor's caches, and the lines point every way, so
// their arrows are turned by every angle.
#pragma once

#include <cmath>
#include <memory>
#include <random>
#include <string>

#include "model/machine.h"

inline std::unique_ptr<TMachine> RandomCompleteMachine(int States, int Symbols, unsigned Seed = 1) {
    std::mt19937 Random(Seed);
    auto Machine = std::make_unique<TMachine>(TSymbolSet::Range('a', static_cast<unsigned char>('a' + Symbols - 1)),
                                              nullptr);
    const int Side = std::max(1, static_cast<int>(std::ceil(std::sqrt(static_cast<double>(States)))));
    Machine->States.reserve(States);
    for (int i = 0; i < States; ++i) {
        Machine->States.push_back(std::make_unique<TState>((i % Side) * 120, (i / Side) * 120, nullptr));
        Machine->States.back()->Kind = static_cast<TStateKind>(Random() % 2);
    }
    Machine->Transitions.reserve(static_cast<std::size_t>(States) * Symbols);
    for (int i = 0; i < States; ++i) {
        TState* From = Machine->States[i].get();
        for (int s = 0; s < Symbols; ++s) {
            TTransition* Transition = From->AddTransition(Machine->States[Random() % States].get());
            Transition->Symbols = TSymbolSet::FromText(std::string(1, static_cast<char>('a' + s)));
            Machine->Transitions.push_back(Transition);
        }
    }
    return Machine;
}

// Saves the machine to FileName; false when it could not be written.
inline bool SaveRandomCompleteMachine(const std::string& FileName, int States, int Symbols, unsigned Seed = 1) {
    struct : TFileReport {
        void ShowError(const std::string&, const std::string&) override {}
    } Quiet;
    return RandomCompleteMachine(States, Symbols, Seed)->SaveToFile(FileName, Quiet);
}
