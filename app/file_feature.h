// The files feature: New, Open, Save, Save As and Close of the open
// machine, the question before unsaved work is dropped, the automaton XML
// (.jff) beside the program's own files, the recent files and a machine
// brought back from a recovery copy. The file formats are the model's and
// interop's; this decides when they are used and what the user is asked.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/feature.h"
#include "app/user_interface.h"

class TEditHistory;
class TFileReport;
class TPictureSource;
class TMachine;
class TRecentFiles;
class TAppRegistry;
class TSymbolSet;
struct TMachineFileLoad;
struct TSelection;

// What the files feature takes from the rest of the window's controller.
struct TFileSeam {
    std::function<const TPictureSource*()> Library;
    std::function<const TSelection*()> Selection;
    // Before the machine is freed (its queued animation steps), and once it
    // is gone (its overlays, its last trace).
    std::function<void()> Releasing;
    std::function<void()> Closed;
    // The marks of the machine going: selection, coverage, classes.
    std::function<void()> ForgetMarks;
    // A machine came in place: its overlays; Fresh puts the view back at
    // 100 % before fitting it (a file read), otherwise it may enlarge.
    std::function<void()> Shown;
    std::function<void(bool Fresh)> Fit;
    std::function<void()> Redraw;
};

class TFileFeature {
public:
    TFileFeature(TFeatureContext Context, TEditHistory& History, TAppRegistry& Settings, TFileSeam Seam);
    ~TFileFeature();
    TFileFeature(const TFileFeature&) = delete;
    TFileFeature& operator=(const TFileFeature&) = delete;

    bool NewMachine(const TSymbolSet& Alphabet);
    // Made opens untitled in place of the open machine, after the question
    // about it; with Fit, the view is fitted to it.
    bool OpenUntitled(std::unique_ptr<TMachine> Made, bool Fit = true);
    bool CloseMachine(bool Silent);
    bool SaveMachine(TFileDialog& Dialog);
    bool SaveMachineAs(TFileDialog& Dialog);
    bool OpenMachine(TFileDialog& Dialog);
    bool OpenMachineFile(const std::string& Name);
    // Opens a file of the list after asking about the open machine; a file
    // that is gone is reported and dropped from the list.
    bool OpenRecentFile(const std::string& Name);
    // Asks to save the open machine, only when it differs from its saved
    // point; false when the user cancelled or the save failed.
    bool MayDiscardMachine(const std::string& CaptionKey, const std::string& PromptKey);
    // A machine from a recovery copy takes the place of the open one, which
    // the caller has closed: it opens marked unsaved with its history
    // starting there, under Name (empty: untitled).
    void PutRecoveredMachine(std::unique_ptr<TMachine> Recovered, const std::string& Name);

    // A machine file of either kind read for another use (comparing,
    // combining); reported to the user when it cannot be read. JffToo: the
    // automaton XML is read by its ending.
    TMachineFileLoad ReadMachine(const std::string& Name, bool JffToo);
    void ConfigureFileDialog(TFileDialog& Dialog, bool Save) const;
    // The bytes replace the file whole or not at all; a failure says which
    // under CaptionKey.
    bool WriteFileReporting(const std::string& Name, const std::string& Bytes, const std::string& CaptionKey);

    // The last files opened or saved.
    TRecentFiles& RecentFiles() { return *Recent; }

    static std::string StripQuotes(const std::string& Name);
    // The automaton XML (.jff) by the file's ending; .mch files as always.
    static bool IsJffName(const std::string& Name);

private:
    bool LoadMachine(const std::string& Name);
    void ShowNewMachine(std::unique_ptr<TMachine> Replacement, const std::string& Name);
    void FreeMachine();
    // Frees the machine and everything told about it, without a question.
    void DropMachine();
    TMachineFileLoad LoadJffMachine(const std::string& Name);
    bool SaveMachineTo(const std::string& Name);
    TModalResult AskKeepJffForm();

    TFeatureContext Context;
    TEditHistory& History;
    TFileSeam Seam;
    std::unique_ptr<TRecentFiles> Recent;
    std::unique_ptr<TFileReport> FileReport;
    // What the last .jff read changed of its file's automaton, and what the
    // open machine's did (cleared once the machine is saved), as keys.
    std::vector<std::string> ReadJffChanges, OpenJffChanges;
};
