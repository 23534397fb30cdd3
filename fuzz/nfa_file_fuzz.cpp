// Feeds arbitrary bytes to the machine file reader, seeded with files of the
// second form. A nondeterministic machine it builds must decide sentences
// the same way run over sets of states and through its subset machine, and
// must save, load back and save to the same bytes, names and kinds kept.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "model/machine.h"
#include "model/machine_records.h"
#include "model/nfa.h"
#include "model/quiet_report.h"

namespace {

void Check(bool Condition, const char* What) {
    if (!Condition) {
        std::fprintf(stderr, "nfa_file_fuzz: %s\n", What);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    const std::string_view Bytes(reinterpret_cast<const char*>(Data), Size);
    TQuietReport Quiet;
    TMachineFileLoad Loaded = LoadMachineBytes(Bytes, nullptr, Quiet);
    TMachineRecordsLoad Records = LoadMachineRecordsFromBytes(Bytes, Quiet);
    Check((Records.Records != nullptr) == (Loaded.Machine != nullptr), "the records were read and not the machine");
    if (!Loaded.Machine) return 0;
    const TMachine& Machine = *Loaded.Machine;
    Check(Records.Records->IsNondeterministic() == Machine.Nondeterministic, "the records lost the machine's kind");
    for (std::size_t s = 0; s < Machine.States.size(); ++s)
        Check(Records.Records->Name(static_cast<std::int32_t>(s)) == Machine.States[s]->Name, "names differ");

    // Sentences over the alphabet made of the input's own bytes.
    if (Machine.Nondeterministic && Machine.States.size() <= 64 && !Machine.Alphabet.IsEmpty()) {
        const std::string Symbols = Machine.Alphabet.ToText();
        TDeterminised Result;
        if (Determinise(NfaOfMachine(Machine), Result, nullptr, 4096)) {
            TNfaRunner Runner(NfaOfMachine(Machine), 256);
            for (std::size_t Start = 0; Start + 1 < Size && Start < 64; ++Start) {
                std::string Sentence;
                for (std::size_t i = Start; i < Size && i < Start + 12; ++i)
                    Sentence.push_back(Symbols[Data[i] % Symbols.size()]);
                Check(Runner.Run(Sentence) == Result.Dfa.Accepts(Sentence), "the run and the subset machine disagree");
            }
        }
    }

    const std::string First = SerializeMachine(Machine);
    TMachineFileLoad Again = LoadMachineBytes(First, nullptr, Quiet);
    Check(Again.Machine != nullptr && !Again.Reported, "a saved machine did not load cleanly");
    Check(Again.Machine->Nondeterministic == Machine.Nondeterministic, "the machine's kind changed");
    for (std::size_t s = 0; s < Machine.States.size(); ++s)
        Check(Again.Machine->States[s]->Name == Machine.States[s]->Name.substr(0, MaxStateNameBytes), "a name changed");
    Check(SerializeMachine(*Again.Machine) == First, "save, load, save gave different bytes");
    return 0;
}
