// What the commands share: English texts from the language folder beside the
// executable, and load messages printed as "caption: text" lines.
#pragma once

#include <memory>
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
    std::unique_ptr<TMachineRecords> LoadCompleteRecords(
        const std::string& FileName, const std::string& CaptionKey = "machine_determine_sentence_caption") const;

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
