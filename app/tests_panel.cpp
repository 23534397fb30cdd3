// The Tests panel's logic: rows, runs, coverage, suggestions, files.
#include "app/tests_panel.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <unordered_set>

#include "app/animation_feature.h"
#include "app/view_feature.h"
#include "model/machine.h"
#include "model/state_names.h"
#include "render/view_mapping.h"

namespace {

// A text key, not the caption itself: CanDiscard passes it through Text(), so the box follows the
// current language.
const std::string PanelCaption = "tests_panel_caption";

// Reports of the test-file writer shown as boxes.
class TBoxReport final : public TFileReport {
public:
    // The writer reports pairs of text keys. SaveTo supplies a Show that forwards them to
    // ShowError, so the writer needs to know nothing of the panel.
    explicit TBoxReport(std::function<void(const std::string&, const std::string&)> Show) : Show(std::move(Show)) {}
    void ShowError(const std::string& CaptionKey, const std::string& MessageKey) override {
        Show(CaptionKey, MessageKey);
    }

private:
    std::function<void(const std::string&, const std::string&)> Show;
};

// A null state counts as no end state, so callers need not check first. Both ending kinds matter
// alike, whatever the verdict: a run stops there and takes no transition out.
bool IsEndState(const TState* State) {
    return State && (State->Kind == skAcceptAndEnd || State->Kind == skFailAndEnd);
}

}  // namespace

// The order of the member declarations matters here: Context and Detached must be ready before
// GlanceFeature and RunCoverage, whose callbacks go through Text() and OnChanged. The panel starts
// listening to the document only in the body, when all its members exist.
TTestsPanel::TTestsPanel(TFeatureContext ContextValue, TAnimationFeature& Animation, TViewFeature& View,
                         TUserInterface& UserInterface)
    : Context(std::move(ContextValue)),
      Animation(Animation),
      View(View),
      UserInterface(UserInterface),
      GlanceFeature(TFeatureContext{Context.Document, UserInterface,
                                    [this](const std::string& Key) { return Text(Key); }, Context.Busy}),
      RunCoverage(Context.Document, View, [this] {
          if (OnChanged) OnChanged();
      }) {
    Context.Document.AddListener(*this);
}

// Does nothing more when the owner has already called Detach, so the references to the document
// and the view are not used a second time.
TTestsPanel::~TTestsPanel() {
    Detach();
}

void TTestsPanel::Detach() {
    if (Detached) return;
    // Set before the rest, so a text asked for during the steps below already comes back empty and
    // does not reach Context.Text.
    Detached = true;
    GlanceFeature.Detach();
    Context.Document.RemoveListener(*this);
    RunCoverage.Release();
}

std::string TTestsPanel::Text(const std::string& Key) const {
    return Detached ? std::string() : Context.Text(Key);
}

std::string TTestsPanel::SentenceShown(const std::string& Sentence) const {
    return Sentence.empty() ? Text("tests_panel_empty_sentence") : Sentence;
}

// TestsChanged means that the tests themselves differ from those that were run. Callers that pass
// false and still need saving, such as MoveUp, set Modified themselves. The coverage is dropped
// before OnChanged, so whoever redraws from it sees the final state.
void TTestsPanel::Changed(bool TestsChanged) {
    if (TestsChanged) {
        Modified = true;
        // The coverage belongs to the tests that were run.
        RunCoverage.Forget();
    }
    if (OnChanged) OnChanged();
}

// Does not call OnChanged. Clear and LoadTestsFile first finish resetting Modified and then call
// Changed(false), so listeners hear of one complete change.
void TTestsPanel::ClearResults() {
    HasRun = false;
    RunCoverage.Forget();
    for (TTestRow& Row : Rows) Row.Outcome = TRowOutcome::NotRun;
}

// ---------------------------------------------------------------- rows

int TTestsPanel::AddRow() {
    AddTest(TExpectedVerdict::Accepted, std::string());
    return RowCount() - 1;
}

void TTestsPanel::AddTest(TExpectedVerdict Expected, std::string Sentence) {
    TTestRow Row;
    Row.Test.Expected = Expected;
    Row.Test.Sentence = std::move(Sentence);
    Rows.push_back(std::move(Row));
    Changed(true);
}

void TTestsPanel::DeleteRows(std::vector<int> Indices) {
    // Rows go from the highest index down, because an erase shifts only the rows behind it. For 3,
    // 1, 3 the list becomes 1, 3; row 3 is erased, then row 1, which is still in its place.
    // Without removing repeats, a second 3 would take the row that had moved up.
    std::sort(Indices.begin(), Indices.end());
    Indices.erase(std::unique(Indices.begin(), Indices.end()), Indices.end());
    bool Any = false;
    for (auto It = Indices.rbegin(); It != Indices.rend(); ++It)
        if (*It >= 0 && *It < RowCount()) {
            Rows.erase(Rows.begin() + *It);
            Any = true;
        }
    // If every index was out of range, nothing is marked as modified and the coverage stays.
    if (Any) Changed(true);
}

void TTestsPanel::SetSentence(int Index, std::string Sentence) {
    if (Index < 0 || Index >= RowCount()) return;
    TTestRow& Row = Rows[static_cast<std::size_t>(Index)];
    // Committing an unchanged cell must not cost the row its outcome, mark the tests as unsaved or
    // drop the coverage.
    if (Row.Test.Sentence == Sentence) return;
    Row.Test.Sentence = std::move(Sentence);
    // The stored verdict was for the old sentence. Setting NotRun also keeps SetExpected from
    // judging the row by it.
    Row.Outcome = TRowOutcome::NotRun;
    Changed(true);
}

void TTestsPanel::SetExpected(int Index, TExpectedVerdict Expected) {
    if (Index < 0 || Index >= RowCount()) return;
    TTestRow& Row = Rows[static_cast<std::size_t>(Index)];
    if (Row.Test.Expected == Expected) return;
    Row.Test.Expected = Expected;
    Row.Suggested = false;
    // The sentence is the same, so the verdict in Got still holds and the row is judged again
    // without a run. Invalid comes first because it does not depend on what was expected. A row
    // that has not run stays so, since its Got means nothing yet.
    if (Row.Outcome != TRowOutcome::NotRun) {
        if (Row.Got == TRunVerdict::Invalid) Row.Outcome = TRowOutcome::Invalid;
        else if (!Row.Test.IsDecided()) Row.Outcome = TRowOutcome::Undecided;
        else Row.Outcome = IsPass(Expected, Row.Got) ? TRowOutcome::Pass : TRowOutcome::Fail;
    }
    Changed(true);
}

bool TTestsPanel::MoveUp(int Index) {
    if (Index <= 0 || Index >= RowCount()) return false;
    std::swap(Rows[static_cast<std::size_t>(Index)], Rows[static_cast<std::size_t>(Index) - 1]);
    // The order is part of the file, not of the coverage.
    Modified = true;
    Changed(false);
    return true;
}

bool TTestsPanel::MoveDown(int Index) {
    if (Index < 0 || Index + 1 >= RowCount()) return false;
    // Moving row 2 down swaps the same pair as moving row 3 up. The last row has no neighbour
    // below and is refused above.
    return MoveUp(Index + 1);
}

int TTestsPanel::Paste(const std::string& Text) {
    const TTestSuiteRead Read = ReadTestSuite(Text);
    int Added = 0;
    if (Read.Ok) {
        for (const TTestCase& Test : Read.Suite.Tests) {
            TTestRow Row;
            Row.Test = Test;
            // The number was counted in the pasted text and says nothing about a place in the
            // panel's own file.
            Row.Test.Line = 0;
            Rows.push_back(std::move(Row));
            ++Added;
        }
    } else {
        // Plain sentences, one a line, with either line ending. "a\r\n\nb" gives "a" once the \r
        // is cut, skips the empty line, and takes "b" although no newline follows it: two rows.
        std::size_t Start = 0;
        while (Start < Text.size()) {
            std::size_t End = Text.find('\n', Start);
            if (End == std::string::npos) End = Text.size();
            std::string Line = Text.substr(Start, End - Start);
            if (!Line.empty() && Line.back() == '\r') Line.pop_back();
            Start = End + 1;
            if (Line.empty()) continue;
            TTestRow Row;
            Row.Test.Expected = TExpectedVerdict::Undecided;
            Row.Test.Sentence = std::move(Line);
            Rows.push_back(std::move(Row));
            ++Added;
        }
    }
    if (Added > 0) Changed(true);
    return Added;
}

// Tests stand in row order, which RunAll relies on to match verdicts to rows by index. After goes
// along so that saving does not lose the comments at the file's end.
TTestSuite TTestsPanel::Suite() const {
    TTestSuite Result;
    Result.Tests.reserve(Rows.size());
    for (const TTestRow& Row : Rows) Result.Tests.push_back(Row.Test);
    Result.After = After;
    return Result;
}

std::string TTestsPanel::RecoveryText() const {
    TTestSuite Suite;
    for (const TTestRow& Row : Rows) Suite.Tests.push_back(Row.Test);
    TTestSuiteText Text = FormatTestSuite(Suite);
    return Text.Ok ? std::move(Text.Bytes) : std::string();
}

// ---------------------------------------------------------------- running

void TTestsPanel::ShowError(const std::string& CaptionKey, const std::string& TextKey, int Line) {
    UserInterface.ShowMessage(Text(CaptionKey), PutLineNumber(Text(TextKey), Line), TMessageType::Error, mbOK,
                              TModalResult::OK);
}

bool TTestsPanel::RunAll() {
    if (Context.Busy()) return false;
    const std::string Caption = "machine_determine_sentence_caption";
    if (!Context.Document.Machine) {
        ShowError(Caption, "machine_determine_sentence_error_no_machine");
        return false;
    }
    if (!Context.Document.Machine->IsComplete()) {
        ShowError(Caption, "machine_determine_sentence_error_incomplete");
        return false;
    }
    TSuiteRun Run;
    std::uint64_t Shape;
    {
        // The run and the shape are taken under one lock, so the shape describes the very machine
        // that was run. The lock ends before the rows are updated and listeners are called.
        TMachineGuard Guard(MachineLock());
        Run = RunTestSuite(*Context.Document.Machine, Suite());
        Shape = MachineShape(*Context.Document.Machine);
    }
    for (std::size_t i = 0; i < Rows.size(); ++i) {
        TTestRow& Row = Rows[i];
        Row.Got = Run.Verdicts[i];
        // The same order of cases as in SetExpected; the two must agree, or editing a verdict
        // would give another outcome than running again.
        if (Row.Got == TRunVerdict::Invalid) Row.Outcome = TRowOutcome::Invalid;
        else if (!Row.Test.IsDecided()) Row.Outcome = TRowOutcome::Undecided;
        else Row.Outcome = IsPass(Row.Test.Expected, Row.Got) ? TRowOutcome::Pass : TRowOutcome::Fail;
    }
    HasRun = true;
    RunCoverage.Take(*Context.Document.Machine, Shape, std::move(Run.TransitionTaken), std::move(Run.StateVisited));
    // Passing true here would forget the coverage just taken and mark the tests as unsaved, though
    // a run changes none of them.
    Changed(false);
    View.RequestRedraw();
    return true;
}

std::string TTestsPanel::Summary() const {
    // HasRun outlives edits, so after one the counts cover the rows that still have an outcome.
    if (!HasRun) return std::string();
    int Pass = 0, Fail = 0;
    // An invalid sentence counts as failed if a verdict was expected; undecided rows and rows not
    // yet run count nowhere. One Pass, one Invalid and one Undecided row give 1 passed, 1 failed.
    for (const TTestRow& Row : Rows) {
        if (!Row.Test.IsDecided()) continue;
        if (Row.Outcome == TRowOutcome::Pass) ++Pass;
        else if (Row.Outcome == TRowOutcome::Fail || Row.Outcome == TRowOutcome::Invalid) ++Fail;
    }
    std::string Result = Text("tests_panel_summary");
    for (const auto& [Mark, Count] : {std::pair<std::string, int>{"#passed#", Pass}, {"#failed#", Fail}})
        if (const std::size_t At = Result.find(Mark); At != std::string::npos)
            Result.replace(At, Mark.size(), std::to_string(Count));
    return Result;
}

bool TTestsPanel::AnimateRow(int Index, std::function<void()> OnFinished) {
    // On these refusals OnFinished is dropped without being called, so the caller must go by the
    // result.
    if (Index < 0 || Index >= RowCount() || Context.Busy()) return false;
        Animation.AnimateGivenSentence(Rows[static_cast<std::size_t>(Index)].Test.Sentence, std::move(OnFinished));
    return Animation.IsRunning() || Animation.TestResult() != TSentenceResult::NotTested;
}

// ---------------------------------------------------------------- files

void TTestsPanel::ConfigureDialog(TFileDialog& Dialog, bool Save) const {
    Dialog.Title = Text(Save ? TestFileSaveCaption : TestFileLoadCaption);
    Dialog.DefaultExt = "tests";
    Dialog.Filter = Text("tests_panel_filter_description") + "|*.tests|" +
                    Text("files_filter_all_files_ext_description") + "|*.*";
    // A name the dialog already holds wins, then the panel's test file, then the machine's name
    // with its extension replaced: "a.mch" proposes "a.tests".
    if (Dialog.FileName.empty()) {
        if (!TestsFileName.empty()) {
            Dialog.FileName = TestsFileName;
        } else if (!Context.Document.FileName.empty()) {
            Dialog.FileName = std::filesystem::path(Context.Document.FileName).replace_extension(".tests").string();
        }
    }
}

bool TTestsPanel::CanDiscard() {
    if (!Modified) return true;
    // Anything but Yes keeps the tests.
    return UserInterface.ShowMessage(Text(PanelCaption), Text("tests_panel_discard_prompt"),
                                     TMessageType::Confirmation, mbYes | mbNo, TModalResult::No) ==
           TModalResult::Yes;
}

bool TTestsPanel::LoadTests(TFileDialog& Dialog) {
    if (!CanDiscard()) return false;
    ConfigureDialog(Dialog, false);
    if (!UserInterface.RunFileDialog(Dialog, false)) return false;
    return LoadTestsFile(Dialog.FileName);
}

// Replaces the rows without asking, so callers go through CanDiscard first, as LoadTests and
// MachineLoaded do. The file is read completely before any row is touched.
bool TTestsPanel::LoadTestsFile(const std::string& Name) {
    const TTestSuiteRead Read = LoadTestSuiteFile(Name);
    if (!Read.Ok) {
        // The tests in the panel stay as they were.
        ShowError(TestFileLoadCaption, Read.Key, Read.Line);
        return false;
    }
    Rows.clear();
    Rows.reserve(Read.Suite.Tests.size());
    for (const TTestCase& Test : Read.Suite.Tests) {
        TTestRow Row;
        Row.Test = Test;
        Rows.push_back(std::move(Row));
    }
    After = Read.Suite.After;
    TestsFileName = Name;
    ClearResults();
    Modified = false;
    // Modified was just cleared; Changed(true) would set it again for tests that equal their file.
    Changed(false);
    View.RequestRedraw();
    return true;
}

void TTestsPanel::MachineLoaded(const std::string& MachineFile) {
    const std::filesystem::path Beside = std::filesystem::path(MachineFile).replace_extension(".tests");
    std::error_code Error;
    // On No, the rows and their file name stay, although another machine is now open.
    if (!CanDiscard()) return;
    // The error code keeps a failed lookup from throwing. A file that exists but cannot be read
    // has shown its message by now, and the panel is then emptied, so the previous machine's tests
    // do not linger.
    if (std::filesystem::is_regular_file(Beside, Error) && LoadTestsFile(Beside.string())) return;
    Clear();
}

void TTestsPanel::MachineClosed() {
    if (CanDiscard()) Clear();
}

void TTestsPanel::Clear() {
    Rows.clear();
    After.clear();
    TestsFileName.clear();
    ClearResults();
    Modified = false;
    Changed(false);
}

bool TTestsPanel::SaveTests(TFileDialog& Dialog) {
    if (TestsFileName.empty()) return SaveTestsAs(Dialog);
    return SaveTo(TestsFileName);
}

bool TTestsPanel::SaveTestsAs(TFileDialog& Dialog) {
    ConfigureDialog(Dialog, true);
    if (!UserInterface.RunFileDialog(Dialog, true)) return false;
    const std::string Name = Dialog.FileName;
    std::error_code Error;
    // Only another existing file needs the question; saving again under the panel's own name
    // replaces it directly.
    if (Name != TestsFileName && std::filesystem::exists(Name, Error) &&
        UserInterface.ShowMessage(Text(TestFileSaveCaption), Text("files_replace_file_prompt"),
                                  TMessageType::Confirmation, mbYes | mbNo) != TModalResult::Yes)
        return false;
    return SaveTo(Name);
}

bool TTestsPanel::SaveTo(const std::string& Name) {
    TBoxReport Report([this](const std::string& Caption, const std::string& Key) { ShowError(Caption, Key); });
    // The name and Modified change only after a successful write. After a failure the tests still
    // count as unsaved and CanDiscard goes on asking.
    if (!SaveTestSuiteFile(Name, Suite(), Report)) return false;
    TestsFileName = Name;
    Modified = false;
    Changed(false);
    return true;
}

// ---------------------------------------------------------------- coverage

void TTestsPanel::BeforeDraw() {
    RunCoverage.Prepare();
}

int TTestsPanel::SuggestTests() {
    // Coverage at hand is used as it is; otherwise the tests are run first. If that run is
    // refused, RunAll has shown any message and nothing is added.
    if (!RunCoverage.Has() && !RunAll()) return 0;
    std::unordered_set<std::string> Present;
    for (const TTestRow& Row : Rows) Present.insert(Row.Test.Sentence);
    int Added = 0;
    {
        TMachineGuard Guard(MachineLock());
        const TTransitionSentences Sentences(*Context.Document.Machine);
        for (int i = 0; i < Sentences.TransitionCount(); ++i) {
            // A transition that no run can take has no sentence to suggest, so it is left out
            // before SentenceFor is asked.
            if (RunCoverage.TransitionTaken(static_cast<std::size_t>(i)) || !Sentences.CanBeTaken(i)) continue;
            std::string Sentence = Sentences.SentenceFor(i);
            // Present holds the rows' sentences and those added in this loop. If two transitions
            // share the same least sentence, it becomes one row; a sentence already listed, even
            // undecided, is not added again.
            if (!Present.insert(Sentence).second) continue;
            TTestRow Row;
            Row.Test.Expected = TExpectedVerdict::Undecided;
            Row.Test.Sentence = std::move(Sentence);
            Row.Suggested = true;
            Rows.push_back(std::move(Row));
            ++Added;
        }
    }
    if (Added > 0) {
        // Undecided tests do not count for coverage, so the run's stays.
        Modified = true;
        Changed(false);
    }
    return Added;
}

std::string TTestsPanel::ToolTipAt(int X, int Y) const {
    if (!Context.Document.Machine) return std::string();
    const TViewMapping Mapping = View.Mapping();
    const int MX = Mapping.ModelX(X), MY = Mapping.ModelY(Y);
    const bool Covered = RunCoverage.Has();
    TMachineGuard Guard(MachineLock());
    const TMachine& Machine = *Context.Document.Machine;
    // States are tried first, so where a state lies over a transition the hint is the state's.
    // Without coverage a state has nothing to tell, and the hint stays empty.
    if (const TState* State = Machine.StateAt(MX, MY, View.Display().PickRadius)) {
        if (!Covered) return std::string();
        const int Index = Machine.IndexOfState(State);
        if (Index < 0) return std::string();
        return StateNumberName(static_cast<std::size_t>(Index)) + ": " +
               Text(RunCoverage.StateVisited(static_cast<std::size_t>(Index)) ? "tests_panel_tip_state_visited"
                                                             : "tests_panel_tip_state_not_visited");
    }
    const TTransition* Transition = Machine.TransitionAt(MX, MY);
    if (!Transition) return std::string();
    // The position in Machine.Transitions is the index that both the coverage and
    // TTransitionSentences use.
    const auto Found = std::find(Machine.Transitions.begin(), Machine.Transitions.end(), Transition);
    if (Found == Machine.Transitions.end()) return std::string();
    const std::size_t Index = static_cast<std::size_t>(Found - Machine.Transitions.begin());
    std::string Name = StateNumberName(static_cast<std::size_t>(Machine.IndexOfState(Transition->Source))) + " \u2192 " +
                       StateNumberName(static_cast<std::size_t>(Machine.IndexOfState(Transition->Target))) + ": ";
    // The two "never taken" hints follow from the machine alone and appear even before a run. This
    // one needs only the source's kind, so it comes before the sentences are worked out.
    if (IsEndState(Transition->Source)) return Name + Text("tests_panel_tip_never_taken_end");
    const TTransitionSentences Sentences(Machine);
    if (!Sentences.CanBeTaken(static_cast<int>(Index))) return Name + Text("tests_panel_tip_never_taken");
    // From here on the answer depends on a run. For a transition not taken, the hint names the
    // sentence that SuggestTests would use for it.
    if (!Covered) return std::string();
    if (RunCoverage.TransitionTaken(Index)) return Name + Text("tests_panel_tip_taken");
    return Name + Text("tests_panel_tip_not_taken") + " " +
           SentenceShown(Sentences.SentenceFor(static_cast<int>(Index)));
}
