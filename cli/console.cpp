/*
 * Loads and saves machines for the commands and turns message keys into texts. A name ending in
 * .jff goes to the registered reader or writer if there is one, any other to the model's own file
 * functions. The stricter loaders build on the plain ones and add the completeness check and, for
 * records, the subset construction. Failures come back as null after a message is printed, except
 * for submissions, whose messages are collected and returned.
 */
#include "cli/console.h"

#include <cctype>
#include <cstdio>
#include <filesystem>

#include "base/platform.h"
#include "model/nfa.h"

void TConsoleReport::ShowError(const std::string& CaptionKey, const std::string& MessageKey) {
    Console.Error(CaptionKey, MessageKey);
}

// Keeps the keys, not the texts; whoever prints them looks them up.
void TKeptReport::ShowError(const std::string& CaptionKey, const std::string& MessageKey) {
    Messages.emplace_back(CaptionKey, MessageKey);
}

TConsole::TConsole(const char* Argv0) : Translation(ExecutableFolder(Argv0)) { Translation.LoadLanguage("en"); }

void TConsole::Error(const std::string& CaptionKey, const std::string& MessageKey) const {
    std::fprintf(stderr, "%s: %s\n", Text(CaptionKey).c_str(), Text(MessageKey).c_str());
    std::fflush(stderr);
}

namespace {

// Null until SetJffAccess is called. They are plain variables which grading threads read through
// LoadSubmission, so they must be set before such threads start.
TConsole::TJffReader JffReader = nullptr;
TConsole::TJffWriter JffWriter = nullptr;

// A .jff machine as a machine file's records, which the commands that work
// on records read.
std::unique_ptr<TMachineRecords> RecordsOfMachine(const TMachine& Machine) {
    // The machine is written to bytes and read back as records. Messages from that second reading
    // are dropped with Quiet, and the result is null if it yields no records.
    TKeptReport Quiet;
    return LoadMachineRecordsFromBytes(SerializeMachine(Machine), Quiet).Records;
}

}  // namespace

void TConsole::SetJffAccess(TJffReader Reader, TJffWriter Writer) {
    JffReader = Reader;
    JffWriter = Writer;
}

bool TConsole::ReadsJff() { return JffReader != nullptr; }

// Compares the last four characters without regard to case: A.JFF matches, while jff is too short.
bool TConsole::IsJffName(std::string_view FileName) {
    if (FileName.size() < 4) return false;
    std::string Ending(FileName.substr(FileName.size() - 4));
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // bytes above 127 can have as plain char.
    for (char& C : Ending) C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
    return Ending == ".jff";
}

bool TConsole::SaveMachine(const TMachine& Machine, const std::string& FileName) const {
    if (IsJffName(FileName) && JffWriter) return JffWriter(*this, Machine, FileName);
    TConsoleReport Report(*this);
    return Machine.SaveToFile(FileName, Report);
}

std::unique_ptr<TMachine> TConsole::LoadMachine(const std::string& FileName) const {
    // The reader's result is passed on as it is; no message is added here when it is null.
    if (IsJffName(FileName) && JffReader) return JffReader(*this, FileName);
    TConsoleReport Report(*this);
    TMachineFileLoad Loaded = LoadMachineFile(FileName, nullptr, Report);
    // The explicit move is needed: a member of a local variable is not moved implicitly on return.
    if (Loaded.Machine) return std::move(Loaded.Machine);
    // A file that simply ends too early is refused without a message; here the
    // user must still learn why nothing was done.
    if (!Loaded.Reported) Error("machine_load_from_file_caption", "machine_load_from_file_error_read");
    return nullptr;
}

std::unique_ptr<TMachineRecords> TConsole::LoadRecords(const std::string& FileName) const {
    if (IsJffName(FileName) && JffReader) {
        auto Machine = JffReader(*this, FileName);
        return Machine ? RecordsOfMachine(*Machine) : nullptr;
    }
    TConsoleReport Report(*this);
    TMachineRecordsLoad Loaded = LoadMachineRecords(FileName, Report);
    if (Loaded.Records) return std::move(Loaded.Records);
    if (!Loaded.Reported) Error("machine_load_from_file_caption", "machine_load_from_file_error_read");
    return nullptr;
}

namespace {

const char* const IncompleteCaption = "machine_determine_sentence_caption";
const char* const IncompleteMessage = "machine_determine_sentence_error_incomplete";

}  // namespace

// A null from LoadMachine passes straight through, so only an incomplete machine gets a message
// here.
std::unique_ptr<TMachine> TConsole::LoadCompleteMachine(const std::string& FileName) const {
    auto Machine = LoadMachine(FileName);
    if (Machine && !Machine->IsComplete()) {
        Error(IncompleteCaption, IncompleteMessage);
        return nullptr;
    }
    return Machine;
}

std::unique_ptr<TMachineRecords> TConsole::LoadCompleteRecords(const std::string& FileName,
                                                               const std::string& CaptionKey) const {
    auto Records = LoadRecords(FileName);
    // Completeness is checked on the file's own machine, before any subset construction.
    if (Records && !Records->IsComplete()) {
        Error(CaptionKey, IncompleteMessage);
        return nullptr;
    }
    if (Records && Records->IsNondeterministic()) return LanguageRecords(*Records);
    return Records;
}

// Only these two exceptions become a message and a null result; others reach the caller.
std::unique_ptr<TMachineRecords> TConsole::LanguageRecords(const TMachineRecords& Records) const {
    try {
        return DeterminisedRecords(Records);
    } catch (const TTooManySubsets&) {
        Error("machine_load_from_file_caption", "machine_determinise_error_too_large");
    } catch (const std::bad_alloc&) {
        Error("machine_load_from_file_caption", "not_enough_memory");
    }
    return nullptr;
}

TConsole::TSubmission TConsole::LoadSubmission(const std::string& FileName) const {
    TSubmission Submission;
    TKeptReport Report;
    TMachineRecordsLoad Loaded;
    if (IsJffName(FileName) && JffReader) {
        if (auto Machine = JffReader(*this, FileName)) Loaded.Records = RecordsOfMachine(*Machine);
    } else {
        Loaded = LoadMachineRecords(FileName, Report);
    }
    if (!Loaded.Records)
        Submission.Reason =
            Text(Report.Messages.empty() ? "machine_load_from_file_error_read" : Report.Messages.back().second);
    else if (!Loaded.Records->IsComplete())
        Submission.Reason = Text(IncompleteMessage);
    else {
        // Warnings are handed over only here; those of an incomplete machine are dropped with
        // Report.
        Submission.Records = std::move(Loaded.Records);
        Submission.Warnings = std::move(Report.Messages);
    }
    return Submission;
}

std::string ExecutableFolder(const char* Argv0) {
    std::error_code Ec;
    std::filesystem::path Exe = Platform::ExecutablePath();
    // Used only when the platform gives no path. Passing Ec selects the overload that reports a
    // file system error there instead of throwing.
    if (Exe.empty()) Exe = std::filesystem::absolute(Argv0 ? Argv0 : "", Ec);
    std::string Folder = Exe.parent_path().string();
    // Callers append file names directly, so the result must end in a separator: /opt/tool/app
    // gives /opt/tool/, and a path without a folder gives the working folder.
    return Folder.empty() ? std::string("./") : Folder + "/";
}
