// Feeds arbitrary bytes to the machine file reader. Whatever it builds must
// save, and the saved file must load back into the same machine and save to
// the same bytes again. Read as records, the same file must give the same
// messages, run table and minimal file.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "model/machine.h"
#include "model/machine_records.h"
#include "model/minimization.h"
#include "model/run_table.h"

namespace {

struct TRecordingReport : TFileReport {
    std::vector<std::string> Keys;
    void ShowError(const std::string&, const std::string& Key) override { Keys.push_back(Key); }
};

// One scratch folder for the whole run, removed when the process ends.
struct TWorkFolder {
    std::string Path;
    TWorkFolder() {
        std::string Template = (std::filesystem::temp_directory_path() / "vostrel-machine-fuzz-XXXXXX").string();
        if (!::mkdtemp(Template.data())) std::abort();
        Path = Template;
    }
    ~TWorkFolder() {
        std::error_code Ignored;
        std::filesystem::remove_all(Path, Ignored);
    }
};

const std::string& WorkFolder() {
    static const TWorkFolder Folder;
    return Folder.Path;
}

std::string ReadAll(const std::string& Path) {
    std::ifstream In(Path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
}

void Check(bool Condition, const char* What) {
    if (!Condition) {
        std::fprintf(stderr, "machine_file_fuzz: %s\n", What);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    const std::string Input = WorkFolder() + "/input.mch";
    const std::string First = WorkFolder() + "/first.mch";
    const std::string Second = WorkFolder() + "/second.mch";
    {
        std::ofstream Out(Input, std::ios::binary | std::ios::trunc);
        Out.write(reinterpret_cast<const char*>(Data), static_cast<std::streamsize>(Size));
    }

    TRecordingReport Report;
    TMachineFileLoad Loaded = LoadMachineFile(Input, nullptr, Report);
    Check(Report.Keys.size() <= 2, "more messages than one load can give");
    Check(Loaded.Reported == !Report.Keys.empty(), "the load misreported its messages");
    // The records alone are judged the same way, and run and minimise as
    // the machine built from them.
    TRecordingReport RecordsReport;
    TMachineRecordsLoad Records = LoadMachineRecords(Input, RecordsReport);
    Check(RecordsReport.Keys == Report.Keys, "the records were judged differently");
    Check((Records.Records != nullptr) == (Loaded.Machine != nullptr), "the records were read and not the machine");
    if (!Loaded.Machine) return 0;
    const TMachine& Machine = *Loaded.Machine;
    if (Machine.States.size() <= 2000) {
        Check(TRunTable(*Records.Records).Targets() == TRunTable(Machine).Targets(), "the run tables differ");
        Check(Records.Records->IsComplete() == Machine.IsComplete(), "completeness differs");
        const std::string Minimal = WorkFolder() + "/minimal.mch";
        Check(MinimizeMachine(Machine)->SaveToFile(Minimal, Report), "a minimal machine did not save");
        Check(MinimizeRecords(*Records.Records).Bytes == ReadAll(Minimal), "the minimal files differ");
    }
    for (const TTransition* E : Machine.Transitions) Check(E->Source && E->Target, "a transition without ends");

    TRecordingReport SaveReport;
    Check(Loaded.Machine->SaveToFile(First, SaveReport), "a loaded machine did not save");

    TRecordingReport AgainReport;
    TMachineFileLoad Reloaded = LoadMachineFile(First, nullptr, AgainReport);
    Check(Reloaded.Machine != nullptr, "a saved machine did not load");
    Check(AgainReport.Keys.empty() && !Reloaded.Reported, "a saved machine loaded with a message");
    TMachine& Again = *Reloaded.Machine;
    Check(Again.States.size() == Machine.States.size(), "state count changed");
    Check(Again.Transitions.size() == Machine.Transitions.size(), "transition count changed");
    Check(Again.Alphabet == Machine.Alphabet, "alphabet changed");
    Check(Again.SaveToFile(Second, SaveReport), "the reloaded machine did not save");
    // Line angles are recomputed from the positions on the first load, so
    // the writer's output is a fixed point from then on.
    Check(ReadAll(First) == ReadAll(Second), "save, load, save gave different bytes");
    return 0;
}
