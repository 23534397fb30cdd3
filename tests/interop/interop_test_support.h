// Machines built directly for the format tests, and the sample file.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "model/machine.h"

namespace interop_test {

// The machine owns the state. The returned pointer stays valid when States grows, because the
// vector moves its unique_ptrs and not the states.
inline TState* AddState(TMachine& Machine, int X, int Y, TStateKind Kind = skNormal) {
    Machine.States.push_back(std::make_unique<TState>(X, Y, Machine.GraphicLibrary));
    Machine.States.back()->Kind = Kind;
    return Machine.States.back().get();
}

// From makes the transition, and the push_back lists it with the machine, where a test can find it
// by index, as in Transitions[0].
inline TTransition* AddTransition(TMachine& Machine, TState* From, TState* To, std::string_view Symbols,
                             TTransitionKind Kind = ekNormal) {
    TTransition* Transition = From->AddTransition(To);
    Transition->Symbols = TSymbolSet::FromText(Symbols);
    Transition->Kind = Kind;
    Machine.Transitions.push_back(Transition);
    return Transition;
}

class TIgnoreReport : public TFileReport {
public:
    void ShowError(const std::string&, const std::string&) override {}
};

// TIgnoreReport swallows load errors, so a caller must check the returned pointer before using it.
inline std::unique_ptr<TMachine> LoadSample(const TPictureSource* Library = nullptr) {
    TIgnoreReport Report;
    return LoadMachineFile(std::string(VOSTREL_TEST_DATA) + "/sample_machine.mch", Library, Report).Machine;
}

// A one-transition machine over Alphabet whose label shows Symbols.
inline std::unique_ptr<TMachine> OneLabel(std::string_view Alphabet, std::string_view Symbols) {
    // The first state added is written as q0 and the second as q1, the names DotLabel and
    // TikzLabel look for.
    auto Machine = std::make_unique<TMachine>(TSymbolSet::FromText(Alphabet), nullptr);
    TState* A = AddState(*Machine, 0, 0);
    TState* B = AddState(*Machine, 100, 0);
    AddTransition(*Machine, A, B, Symbols);
    return Machine;
}

}  // namespace interop_test
