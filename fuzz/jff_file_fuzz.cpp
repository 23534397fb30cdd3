// Feeds arbitrary bytes to the automaton XML reader. A refusal gives a reason
// and no machine; an accepted automaton is deterministic, and written out
// (unless the writer says why it cannot be) it reads back as the same
// language.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "interop/jff_file.h"
#include "model/equivalence.h"

namespace {

void Check(bool Condition) {
    if (!Condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    const std::string_view Bytes(reinterpret_cast<const char*>(Data), Size);
    const TJffRead Read = ReadJff(Bytes, nullptr);
    if (!Read.Machine) {
        Check(!Read.Error.empty());
        return 0;
    }
    const TMachine& Machine = *Read.Machine;
    Check(!Machine.States.empty());
    Check(Machine.States.size() <= MaxJffStates);
    for (const auto& State : Machine.States) {
        TSymbolSet Seen;
        for (const auto& Transition : State->Transitions) {
            Check((Seen & Transition->Symbols).IsEmpty());  // one way on for each symbol
            Seen |= Transition->Symbols;
        }
    }
    std::string Written, Error;
    if (!WriteJff(Machine, Written, Error)) {
        Check(!Error.empty());
        return 0;
    }
    const TJffRead Again = ReadJff(Written, nullptr);
    Check(Again.Machine != nullptr);
    Check(CompareLanguages(Machine, *Again.Machine).Equivalent);
    return 0;
}
