// The Tests panel's logic, without widgets: the list of tests with the
// verdict each should get, running them all on the open machine, the
// coverage that run leaves on the drawing, suggested tests, the test file
// beside the machine, and the language at a glance. Every question goes
// through the user-interface seam; the dock widget only shows what this
// class holds and forwards the user's edits.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/document.h"
#include "app/language_glance.h"
#include "app/machine_shape.h"
#include "app/run_coverage.h"
#include "app/user_interface.h"
#include "model/language_words.h"
#include "model/test_coverage.h"
#include "model/test_suite.h"

class TAnimationFeature;
class TMachine;
class TViewFeature;
class TRunTable;

// What a row's last run showed. Undecided: the run's verdict is known but
// the row has no expected verdict yet, so it neither passes nor fails.
enum class TRowOutcome : std::uint8_t { NotRun, Pass, Fail, Invalid, Undecided };

struct TTestRow {
    TTestCase Test;
    TRowOutcome Outcome = TRowOutcome::NotRun;
    TRunVerdict Got = TRunVerdict::Invalid;  // meaningful once run
    bool Suggested = false;                  // added by Suggest tests, not yet decided
};

// Follows the document: a machine read from a file brings its tests along,
// and each drawing gets the coverage of the last run.
class TTestsPanel final : public TDocumentListener {
public:
    // Context: the document, texts and busy test; Animation runs a row's
    // sentence; View takes the coverage and shows the runs.
    TTestsPanel(TFeatureContext Context, TAnimationFeature& Animation, TViewFeature& View,
                TUserInterface& UserInterface);
    // Takes its coverage back from the view and stops following the document.
    ~TTestsPanel() override;
    // The same before the features go while the panel stays: from then
    // on it only answers texts, with nothing.
    void Detach();
    TTestsPanel(const TTestsPanel&) = delete;
    TTestsPanel& operator=(const TTestsPanel&) = delete;

    // Called after every change of the rows, the file name or the results.
    std::function<void()> OnChanged;

    // Rows.
    int RowCount() const { return static_cast<int>(Rows.size()); }
    const TTestRow& Row(int Index) const { return Rows[static_cast<std::size_t>(Index)]; }
    // A new row at the end: the empty sentence, expected accepted.
    int AddRow();
    void AddTest(TExpectedVerdict Expected, std::string Sentence);
    // Removes the rows at these indices (any order, repeats allowed).
    void DeleteRows(std::vector<int> Indices);
    void SetSentence(int Index, std::string Sentence);
    void SetExpected(int Index, TExpectedVerdict Expected);
    // Swaps the row with its neighbour; false at the end of the list.
    bool MoveUp(int Index);
    bool MoveDown(int Index);
    // Lines in the test-file format when every line reads as one (and one is
    // a test), else one sentence a line with no verdict yet; empty lines are
    // skipped then. Returns the number of rows added.
    int Paste(const std::string& Text);
    // The rows' tests in the test-file form, for a recovery copy; empty when
    // they cannot be written (the panel could not save them either).
    std::string RecoveryText() const;

    // Running. False (with the controller's message for no machine or an
    // incomplete one) when nothing ran; refused silently while an animation
    // runs.
    bool RunAll();
    // "P passed, F failed" in the current language; empty before a run.
    std::string Summary() const;
    // The row's sentence animated with the controller's animated test.
    bool AnimateRow(int Index, std::function<void()> OnFinished);

    // Files. The dialogs' names are remembered; saving without a name asks.
    bool LoadTests(TFileDialog& Dialog);
    bool SaveTests(TFileDialog& Dialog);
    bool SaveTestsAs(TFileDialog& Dialog);
    bool LoadTestsFile(const std::string& Name);
    // A machine was read from MachineFile: NAME.tests beside NAME.mch is
    // loaded too, when it exists.
    // Otherwise the panel is emptied, as when the machine was closed; unsaved
    // tests are asked about first, and kept on No.
    void MachineLoaded(const std::string& MachineFile) override;
    void MachineClosed() override;
    const std::string& FileName() const { return TestsFileName; }
    bool IsModified() const { return Modified; }
    // Whether unsaved tests may be replaced: asks when there are any.
    bool CanDiscard();

    // Coverage of the last run, while neither the machine nor the tests
    // changed since; handed to the view before each drawing.
    TRunCoverage& Coverage() { return RunCoverage; }
    const TRunCoverage& Coverage() const { return RunCoverage; }
    void BeforeDraw() override;
    // Adds, for each transition no decided test takes, the shortlex-least
    // sentence whose run takes it, with no verdict and marked suggested.
    // Needs a run's coverage; returns the number added.
    int SuggestTests();
    // The hint for the surface pixel: what is known of the transition or
    // state under it. Empty over nothing.
    std::string ToolTipAt(int X, int Y) const;

    // The language at a glance of the open machine.
    TLanguageGlanceFeature& Glance() { return GlanceFeature; }

    std::string Text(const std::string& Key) const;
    // A sentence as the panel shows it: the empty one gets a word.
    std::string SentenceShown(const std::string& Sentence) const;

private:
    void Changed(bool TestsChanged);
    void ClearResults();
    void Clear();
    void ShowError(const std::string& CaptionKey, const std::string& TextKey, int Line = 0);
    void ConfigureDialog(TFileDialog& Dialog, bool Save) const;
    bool SaveTo(const std::string& Name);
    TTestSuite Suite() const;

    TFeatureContext Context;
    TAnimationFeature& Animation;
    TViewFeature& View;
    bool Detached = false;
    TUserInterface& UserInterface;
    TLanguageGlanceFeature GlanceFeature;
    TRunCoverage RunCoverage;
    std::vector<TTestRow> Rows;
    std::string After;  // comment lines below the last test, kept for saving
    std::string TestsFileName;
    bool Modified = false;
    bool HasRun = false;
};
