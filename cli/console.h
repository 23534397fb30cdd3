// What the commands share: English texts from the language folder beside the
// executable, and load messages printed as "caption: text" lines.
#pragma once

#include <memory>
#include <string_view>
#include <string>
#include <utility>
#include <vector>

#include "model/machine.h"
#include "model/machine_records.h"
#include "base/translation.h"

// The folder of the running executable, with a trailing separator; the
// language files and the converter are looked for there whatever the working
// folder is.
std::string ExecutableFolder(const char* Argv0);

// Exit statuses of the tool.
enum TExitStatus : int { esSuccess = 0, esRefused = 1, esFailure = 2 };

class TConsole {
public:
    explicit TConsole(const char* Argv0);

    // The other tool's automaton files (".jff") need Qt's XML, which only
    // the converter links: it hands its reader and writer over here, and
    // the plain program passes a command that names such a file to it.
    using TJffReader = std::unique_ptr<TMachine> (*)(const TConsole& Console, const std::string& FileName);
    using TJffWriter = bool (*)(const TConsole& Console, const TMachine& Machine, const std::string& FileName);
    static void SetJffAccess(TJffReader Reader, TJffWriter Writer);
    static bool ReadsJff();
    static bool IsJffName(std::string_view FileName);
    // Writes the machine in the format the name's ending gives (.jff, else
    // .mch); messages printed.
    bool SaveMachine(const TMachine& Machine, const std::string& FileName) const;

    std::string Text(const std::string& Key) const { return Translation.GetText(Key); }
    // "caption: text" on standard error.
    void Error(const std::string& CaptionKey, const std::string& MessageKey) const;

    // A machine from the file, or none when it could not be built. Every
    // message of the reader is printed, also when the machine is built.
    std::unique_ptr<TMachine> LoadMachine(const std::string& FileName) const;
    // The same, keeping the file's records instead of building the machine.
    std::unique_ptr<TMachineRecords> LoadRecords(const std::string& FileName) const;
    // For the commands that run the machine: an incomplete one is reported,
    // under the caption of the window's command that does the same work, and
    // not returned.
    std::unique_ptr<TMachine> LoadCompleteMachine(const std::string& FileName) const;
    // A nondeterministic machine's come as the records of its subset
    // machine, so that every command that works on a language takes it.
    std::unique_ptr<TMachineRecords> LoadCompleteRecords(
        const std::string& FileName, const std::string& CaptionKey = "machine_determine_sentence_caption") const;
    // The records of a nondeterministic machine's subset machine, or none
    // (with a message) when it would be too large.
    std::unique_ptr<TMachineRecords> LanguageRecords(const TMachineRecords& Records) const;

    // A submission to grade, read quietly: its records, or the one-line
    // reason it cannot be graded (its last load message, or that it is
    // incomplete). A usable one keeps its load messages as warnings.
    struct TSubmission {
        std::unique_ptr<TMachineRecords> Records;
        std::string Reason;
        std::vector<std::pair<std::string, std::string>> Warnings;
    };
    TSubmission LoadSubmission(const std::string& FileName) const;

private:
    TApplicationTranslation Translation;
};

// The file readers' and writers' messages, printed as the console prints them.
class TConsoleReport : public TFileReport {
public:
    explicit TConsoleReport(const TConsole& Console) : Console(Console) {}
    void ShowError(const std::string& CaptionKey, const std::string& MessageKey) override;

private:
    const TConsole& Console;
};

// The same messages kept as (caption key, message key), so that a
// submission's can go into its own line.
class TKeptReport : public TFileReport {
public:
    void ShowError(const std::string& CaptionKey, const std::string& MessageKey) override;
    std::vector<std::pair<std::string, std::string>> Messages;
};
