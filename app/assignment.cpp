/*
 * Grades the drawn machine against an opened task and puts the outcome into words. Check turns the
 * machine into bytes, which are graded on the spot or handed to one worker thread that sends the
 * grade back through Post. Both ways end in Deliver, which compares tickets to see whether the
 * grade is still current. Grade, ticket and hint step belong to the window's thread; the mutex
 * guards only the waiting request and the quit flag. The text methods just read this state and
 * return an empty string when there is nothing to say.
 */
#include "app/assignment.h"

#include <cstdio>

#include "model/machine.h"
#include "model/machine_records.h"
#include "model/regular_expression.h"

namespace {

// Swallows load errors, because GradeBytes passes a failed load on as the grade's reason and may
// be running on the worker thread.
class TQuietReport : public TFileReport {
public:
    void ShowError(const std::string&, const std::string&) override {}
};

// Works only on its arguments and on records it loads itself, so the window's thread and the
// worker can both call it without a lock.
TTaskGrade GradeBytes(const TTaskGrader& Grader, const std::string& Bytes) {
    TQuietReport Quiet;
    TMachineRecordsLoad Loaded = LoadMachineRecordsFromBytes(Bytes, Quiet);
    if (!Loaded.Records) {
        TTaskGrade Grade;
        Grade.Reason = "machine_load_from_file_error_data_corruption";
        return Grade;
    }
    return Grader.Grade(*Loaded.Records);
}

std::string StateName(std::int32_t State) { return "q" + std::to_string(State); }

const char* KindKey(TStateKind Kind) {
    switch (Kind) {
        case skNormal:
            return "statepum_normal_state";
        case skAccept:
            return "statepum_accept_state";
        case skAcceptAndEnd:
            return "statepum_accept_end_state";
        case skFailAndEnd:
            return "statepum_fail_end_state";
    }
    // Reached only by a value outside the four kinds, which is then named as a normal state.
    return "statepum_normal_state";
}

}  // namespace

std::string TAssignment::ProblemText(const TTaskProblem& Problem) const {
    std::string Message = Problem.Message();
    // A malformed expression's reason comes as a key at the end: its text
    // in the user's language, every blank filled (the task's expression is
    // built with the default state limit).
    if (!Problem.Key.empty() && Message.ends_with(Problem.Key)) {
        std::string Reason = Text(Problem.Key);
        const std::string Mark = "#max#";
        if (const auto At = Reason.find(Mark); At != std::string::npos)
            Reason.replace(At, Mark.size(), std::to_string(TExpressionOptions().MaxStates));
        // Only the key at the end is exchanged; the text before it stays. The subtraction cannot
        // wrap, since ends_with has shown that the message is at least as long as the key.
        Message.replace(Message.size() - Problem.Key.size(), Problem.Key.size(), Reason);
    }
    return Message;
}

TAssignment::TAssignment(TText Text) : Text(std::move(Text)) {}

// Quit is set under the mutex so that the worker cannot miss it between testing its condition and
// falling asleep. The join waits for a grading under way to end; a worker that was never started
// is not joinable.
TAssignment::~TAssignment() {
    {
        std::lock_guard<std::mutex> Lock(Mutex);
        Quit = true;
    }
    Wake.notify_all();
    if (Worker.joinable()) Worker.join();
}

// Reads and takes in one go on the caller's thread. On failure the task opened before stays in
// place with its result.
bool TAssignment::Open(const std::string& FileName, std::string& Problem) {
    TRead Done = Read(FileName);
    if (!Done.Grader) {
        Problem = ProblemText(Done.Problem);
        return false;
    }
    Take(std::move(Done.Grader));
    return true;
}

TAssignment::TRead TAssignment::Read(const std::string& FileName) {
    TTaskRead Loaded = LoadTaskFile(FileName);
    if (!Loaded.Task) return {nullptr, std::move(Loaded.Problem)};
    return {std::make_shared<const TTaskGrader>(*Loaded.Task), {}};
}

// A check still running keeps its own share of the old grader, so replacing it here is harmless to
// the worker. MachineChanged then makes that check's ticket stale.
void TAssignment::Take(std::shared_ptr<const TTaskGrader> Read) {
    Grader = std::move(Read);
    MachineChanged();
}

void TAssignment::Close() {
    Grader.reset();
    MachineChanged();
}

// Raising the ticket is what cancels a running check: the worker grades on, but Deliver drops its
// result. Had is taken before the reset, so listeners are told only if a result or a check was
// really lost.
void TAssignment::MachineChanged() {
    ++Ticket;
    const bool Had = Grade.has_value() || Checking;
    Grade.reset();
    Checking = false;
    ShownHint = 0;
    if (Had && OnChanged) OnChanged();
}

void TAssignment::Check(const TMachine& Machine) {
    if (!Grader) return;
    // Widened to 64 bits before multiplying. An empty alphabet counts as one symbol, so the states
    // still weigh in.
    const std::int64_t Cells = static_cast<std::int64_t>(Machine.States.size()) * std::max(1, Machine.Alphabet.Count());
    // The worker gets this copy and never the live machine, which may be edited while it grades.
    std::string Bytes = SerializeMachine(Machine);
    MachineChanged();
    // Must be read after MachineChanged has raised the ticket, or Deliver would reject this
    // check's own result.
    const std::uint64_t Mine = Ticket;
    if (!Machine.IsComplete()) {
        TTaskGrade Incomplete;
        Incomplete.Reason = "machine_determine_sentence_error_incomplete";
        Deliver(Mine, std::move(Incomplete));
        return;
    }
    // With 26 symbols, 100 states make 2600 cells and are graded here; 200 states make 5200 and go
    // to the worker.
    if (!Post || Cells <= QuickCells) {
        Deliver(Mine, GradeBytes(*Grader, Bytes));
        return;
    }
    Checking = true;
    {
        std::lock_guard<std::mutex> Lock(Mutex);
        Pending = TRequest{Mine, std::move(Bytes), Grader};
        // The thread starts with the first large check and is kept until the destructor, so it
        // remains joinable and is not started twice.
        if (!Worker.joinable()) Worker = std::thread([this] { Work(); });
    }
    Wake.notify_all();
    if (OnChanged) OnChanged();
}

// The lock covers only fetching the request. Grading runs without it, so Check can leave a newer
// request meanwhile. Quit is tested first, so a request still waiting at shut-down is dropped.
void TAssignment::Work() {
    for (;;) {
        TRequest Request;
        {
            std::unique_lock<std::mutex> Lock(Mutex);
            Wake.wait(Lock, [this] { return Quit || Pending.has_value(); });
            if (Quit) return;
            Request = std::move(*Pending);
            Pending.reset();
        }
        TTaskGrade Result = GradeBytes(*Request.Grader, Request.Bytes);
        // The window outlives no posted call: Post runs it only while the
        // panel that owns this exists.
        Post([this, T = Request.Ticket, R = std::move(Result)]() mutable { Deliver(T, std::move(R)); });
    }
}

// If a check began with ticket 5 and an edit raised it to 6, the result for 5 ends here. Checking
// is left alone, as it may belong to a newer check.
void TAssignment::Deliver(std::uint64_t ForTicket, TTaskGrade Result) {
    if (ForTicket != Ticket) return;  // the machine changed since: a stale result
    Checking = false;
    Grade = std::move(Result);
    ShownHint = 0;
    if (OnChanged) OnChanged();
}

void TAssignment::RevealHint() {
    if (CanHint() && ShownHint < 2) ++ShownHint;
    if (OnChanged) OnChanged();
}

// True only when a grade exists, so callers may dereference Grade after this test. A grade also
// implies an open task, because Take and Close both drop it.
bool TAssignment::CanShowSentence() const { return Grade && Grade->Verdict == TTaskVerdict::Different; }
bool TAssignment::CanHint() const { return CanShowSentence() && Grade->Hint.has_value(); }

std::string TAssignment::Replace(const std::string& Key,
                                 std::initializer_list<std::pair<const char*, std::string>> Fields) const {
    std::string Out = Text(Key);
    for (const auto& [Name, Value] : Fields) {
        const std::string Mark = std::string("#") + Name + "#";
        // The search goes on behind the inserted value, so a value that contains its own mark
        // cannot make the loop endless.
        for (std::size_t At = Out.find(Mark); At != std::string::npos; At = Out.find(Mark, At + Value.size()))
            Out.replace(At, Mark.size(), Value);
    }
    return Out;
}

std::string TAssignment::HeaderText() const {
    if (!Grader) return {};
    std::string Header = Replace("assignment_alphabet", {{"symbols", SymbolsText(Task().Alphabet)}});
    if (Task().MaxStates > 0)
        Header += "\n" + Replace("assignment_state_limit", {{"n", std::to_string(Task().MaxStates)}});
    return Header;
}

// An Equivalent verdict below 100 points gets the text naming the machine's state count and the
// task's limit. An unusable machine gets only its reason, without the note on extra symbols.
std::string TAssignment::VerdictText() const {
    if (Checking) return Text("assignment_checking");
    if (!Grade) return {};
    const std::string Score = std::to_string(Grade->Score);
    // Symbols beyond the task's are said first: the verdict ignores them, and
    // a student who drew an else transition over a-z should know why.
    const std::string Extra = Grade->ExtraSymbols.IsEmpty()
                                  ? std::string()
                                  : Replace("assignment_extra_symbols", {{"symbols", SymbolsText(Grade->ExtraSymbols)}}) + "\n";
    switch (Grade->Verdict) {
        case TTaskVerdict::Equivalent:
            if (Grade->Score == 100) return Extra + Replace("assignment_correct", {{"score", Score}});
            return Extra + Replace("assignment_correct_larger", {{"score", Score},
                                                                  {"n", std::to_string(Grade->States)},
                                                                  {"max", std::to_string(Task().MaxStates)}});
        case TTaskVerdict::Different:
            return Extra + Replace("assignment_wrong", {{"score", Score}});
        case TTaskVerdict::Unusable:
            break;
    }
    return Replace("assignment_unusable", {{"reason", Text(Grade->Reason)}});
}

std::string TAssignment::SentenceText() const {
    if (!CanShowSentence()) return {};
    const std::string Sentence =
        Grade->Counterexample.empty() ? Text("assignment_empty_sentence") : "\"" + Grade->Counterexample + "\"";
    return Replace(Grade->AcceptedBySubmission ? "assignment_sentence_accepted" : "assignment_sentence_refused",
                   {{"sentence", Sentence}});
}

std::string TAssignment::WrongText() const {
    if (!CanShowSentence()) return {};
    if (!Grade->WrongMeasured)
        return Replace("assignment_wrong_share_too_large", {{"l", std::to_string(Task().Length)}});
    char Share[32];
    // Wrong is a fraction: 0.125 is shown as 12.5.
    std::snprintf(Share, sizeof Share, "%.1f", 100.0 * Grade->Wrong);
    return Replace("assignment_wrong_share", {{"w", Share}, {"l", std::to_string(Task().Length)}});
}

// The first step names the state, and for a transition its symbol; the second adds the new kind or
// the new target.
std::string TAssignment::HintText() const {
    if (!CanHint() || ShownHint == 0) return {};
    const TTaskHint& H = *Grade->Hint;
    if (ShownHint == 1) {
        if (H.ChangesKind) return Replace("assignment_hint_state", {{"s", StateName(H.State)}});
        return Replace("assignment_hint_step",
                       {{"s", StateName(H.State)}, {"c", std::string(1, static_cast<char>(H.Symbol))}});
    }
    if (H.ChangesKind)
        return Replace("assignment_hint_kind", {{"s", StateName(H.State)}, {"kind", Text(KindKey(H.Kind))}});
    return Replace("assignment_hint_redirect", {{"s", StateName(H.State)},
                                                 {"c", std::string(1, static_cast<char>(H.Symbol))},
                                                 {"t", StateName(H.Target)}});
}
