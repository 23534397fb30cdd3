// Feeds arbitrary bytes to the assignment reader. A refused file names a
// line that exists; an accepted one reads back the same once written, and
// its own reference grades as equivalent with full marks, while a machine
// that refuses everything is graded without fault.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "model/machine.h"
#include "model/machine_records.h"
#include "model/task_file.h"
#include "model/task_grading.h"

namespace {

void Check(bool Condition) {
    if (!Condition) std::abort();
}

class TQuiet : public TFileReport {
public:
    void ShowError(const std::string&, const std::string&) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    const std::string_view Bytes(reinterpret_cast<const char*>(Data), Size);
    const TTaskRead Read = ReadTask(Bytes);
    if (!Read.Task) {
        const auto Lines = static_cast<int>(std::count(Bytes.begin(), Bytes.end(), '\n')) + 1;
        Check(Read.Problem.Line >= 1 && Read.Problem.Line <= Lines);
        Check(!Read.Problem.What.empty());
        return 0;
    }
    const TTask& Task = *Read.Task;
    Check(Task.Reference && !Task.Alphabet.IsEmpty() && Task.Length >= 1 && Task.Length <= 30);

    const TTaskRead Again = ReadTask(WriteTask(Task));
    Check(Again.Task.has_value());
    Check(Again.Task->Statement == Task.Statement && Again.Task->Expression == Task.Expression &&
          Again.Task->MachineBytes == Task.MachineBytes && Again.Task->Alphabet == Task.Alphabet &&
          Again.Task->MaxStates == Task.MaxStates && Again.Task->Length == Task.Length);

    const TTaskGrader Grader(Task);
    const TTaskGrade Self = Grader.Grade(*Task.Reference);
    Check(Self.Verdict == TTaskVerdict::Equivalent);

    TMachine Nothing(Task.Alphabet, nullptr);
    Nothing.States.push_back(std::make_unique<TState>(0, 0, nullptr));
    TTransition* Loop = Nothing.States[0]->AddTransition(Nothing.States[0].get());
    Loop->Kind = ekElse;
    Nothing.Transitions.push_back(Loop);
    TQuiet Quiet;
    const auto Records = LoadMachineRecordsFromBytes(SerializeMachine(Nothing), Quiet).Records;
    Check(Records != nullptr);
    const TTaskGrade Grade = Grader.Grade(*Records);
    Check(Grade.Verdict != TTaskVerdict::Unusable && Grade.Score >= 0 && Grade.Score <= 100);
    Check(Grade.Wrong >= 0.0 && Grade.Wrong <= 1.0);
    return 0;
}
