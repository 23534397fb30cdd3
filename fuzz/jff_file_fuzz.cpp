// Feeds arbitrary bytes to the automaton XML reader. A refusal gives a reason
// and no machine; an accepted automaton is deterministic and complete (its
// subset states apart on the grid), and written out
// (unless the writer says why it cannot be) it reads back as the same
// language with the same states, and it loads again as the program's own file.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "interop/jff_file.h"
#include "model/machine_records.h"
#include "model/nfa.h"
#include "model/equivalence.h"

namespace {

struct TQuietLoad final : TFileReport {
    void ShowError(const std::string&, const std::string&) override {}
};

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
    Check(Machine.States.size() <= MaxJffStates + 1);  // and the refusing state that completes it
    Check(Machine.IsComplete());
    if (Read.Determinised && Machine.States.size() <= 200)
        for (const auto& One : Machine.States)
            for (const auto& Other : Machine.States)
                if (One != Other) {
                    const double DX = One->X - Other->X, DY = One->Y - Other->Y;
                    Check(DX * DX + DY * DY >= 100.0 * 100.0);  // spread on the editor's grid
                }
    if (Machine.Nondeterministic) {
        // Kept as it is: the subset machine the window asks for has its
        // language, and so does the file it writes.
        const TJffRead Subsets = ReadJff(Bytes, nullptr, true);
        std::string Written, Error;
        if (!WriteJff(Machine, Written, Error)) {
            Check(!Error.empty());
            return 0;
        }
        const TJffRead Again = ReadJff(Written, nullptr);
        Check(Again.Machine != nullptr && Again.Machine->Nondeterministic);
        TDfa Mine, Back;
        if (Subsets.Machine && LanguageDfa(Machine, Mine, 4096) && LanguageDfa(*Again.Machine, Back, 4096)) {
            Check(CompareLanguages(*Subsets.Machine, *MachineOfDfa(Mine, nullptr)).Equivalent);
            Check(CompareLanguages(*MachineOfDfa(Back, nullptr), *MachineOfDfa(Mine, nullptr)).Equivalent);
        }
        return 0;
    }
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
    // Written and read again, nothing is added: the refusing state is found again.
    Check(Again.Machine->States.size() == Machine.States.size() && !Again.Completed);
    // What was read can be saved as the program's own file and loaded again.
    TQuietLoad Quiet;
    Check(LoadMachineBytes(SerializeMachine(Machine), nullptr, Quiet).Machine != nullptr);
    return 0;
}
