/*
 * Tests sentences on the document's machine and animates them, keeping a trace that can be read
 * during and after the run. A sentence, typed or given, is checked against the machine and its
 * alphabet and judged at once; StartRun then records the full trace and starts the marker, and
 * Finished ends the run. Running bars a second run meanwhile. FeedbackValue holds the trace and
 * the user's choices, of which the speed, the verdict bar and the last sentence are also kept in
 * the settings.
 */
#include "app/animation_feature.h"

#include "app/document.h"
#include "app/machine_shape.h"
#include "app/settings.h"
#include "app/user_interface.h"
#include "app/view_feature.h"
#include "model/machine.h"
#include "model/state_names.h"
#include "render/graphic_library.h"
#include "render/renderer.h"

namespace {

// Longer sentences are kept for the session only: the settings file is small.
constexpr std::size_t MaxStoredSentence = 1024;

const char* const Caption = "machine_determine_sentence_caption";

}  // namespace

// In the body, Context means the parameter, which has already been moved from; code added here
// must use this->Context.
TAnimationFeature::TAnimationFeature(TFeatureContext Context, TAppRegistry& Settings, TRenderer& Renderer,
                                     const std::unique_ptr<TGraphicLibrary>& Library, TViewFeature& View,
                                     std::function<void()> ClearState)
    : Context(std::move(Context)), Settings(Settings), Renderer(Renderer), Library(Library), View(View),
      ClearState(std::move(ClearState)) {
    // Stored as the step from Normal, so a first start (0) is Normal.
    const int Speed = Settings.ReadInteger("animation_speed");
    // Only the sign counts: any negative number is Slow, any positive one Fast.
    FeedbackValue.Speed =
        Speed < 0 ? TAnimationSpeed::Slow : Speed > 0 ? TAnimationSpeed::Fast : TAnimationSpeed::Normal;
    FeedbackValue.VerdictBar = Settings.ReadBool("verdict_bar");
    FeedbackValue.LastSentence = Settings.ReadString("last_sentence");
}

void TAnimationFeature::ShowError(const std::string& TextKey) {
    Context.UserInterface.ShowMessage(Context.Text(Caption), Context.Text(TextKey), TMessageType::Error, mbOK,
                                      TModalResult::OK);
}

// No machine, or an incomplete one, is reported; true when one can be run.
bool TAnimationFeature::CheckMachine() {
    const TMachine* Machine = Context.Document.Machine.get();
    if (!Machine) {
        ShowError("machine_determine_sentence_error_no_machine");
        return false;
    }
    if (!Machine->IsComplete()) {
        ShowError("machine_determine_sentence_error_incomplete");
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- tests

TSentenceResult TAnimationFeature::TestSentence() {
    // Running is tested first, so a request during a run is dropped without a message.
    if (Running || !CheckMachine()) return TSentenceResult::NotTested;
    const TMachine& Machine = *Context.Document.Machine;
    // The box offers the sentence typed last, kept even when it was refused,
    // so a typo is mended rather than typed again.
    std::string Answer = FeedbackValue.LastSentence;
    if (!Context.UserInterface.InputQuery(Context.Text(Caption),
                                          Context.Text("machine_determine_sentence_prompt") + "\r\r" +
                                              Machine.Alphabet.ToText(),
                                          Answer))
        return TSentenceResult::NotTested;
    // Stands before the symbol check, which may return early, and after the question, so a
    // cancelled box leaves the stored sentence alone.
    RememberSentence(Answer);
    if (ReportForeignSymbol(Answer)) return TSentenceResult::NotTested;
    // Set only once the sentence has passed, since StartRun takes its input from here.
    SentenceValue = Answer;
    // A test clears the selected state, and with it the first click of a new
    // transition.
    ClearState();
    // The verdict comes from the machine directly and does not wait for the marker.
    return Machine.TestSentence(Answer) ? TSentenceResult::Accepted : TSentenceResult::Rejected;
}

void TAnimationFeature::AnimateSentence(std::function<void()> Done) {
    Result = TestSentence();
    // Done is not called when nothing was tested.
    if (Result == TSentenceResult::NotTested) return;
    StartRun(std::move(Done));
}

void TAnimationFeature::AnimateGivenSentence(const std::string& Sentence, std::function<void()> Done) {
    if (Running) return;
    // Cleared before the checks, so that a refused sentence does not leave the previous verdict
    // standing. A call during a run returns earlier and keeps that run's result.
    Result = TSentenceResult::NotTested;
    if (!CheckMachine()) return;
    // Read as unsigned, so a byte such as 0xE9 is looked up as 233 and not as -23. An empty
    // sentence passes.
    for (unsigned char C : Sentence)
        if (!Context.Document.Machine->Alphabet.Contains(C)) {
            ShowError("machine_determine_sentence_error_invalid_chars");
            return;
        }
    RunSentence(Sentence, std::move(Done));
}

// Makes the same checks as AnimateGivenSentence but without messages: false means that nothing was
// changed or started.
bool TAnimationFeature::RunSentence(const std::string& Sentence, std::function<void()> Done) {
    const TMachine* Machine = Context.Document.Machine.get();
    if (Running || !Machine || !Machine->IsComplete()) return false;
    for (unsigned char C : Sentence)
        if (!Machine->Alphabet.Contains(C)) return false;
    SentenceValue = Sentence;
    ClearState();
    Result = Machine->TestSentence(Sentence) ? TSentenceResult::Accepted : TSentenceResult::Rejected;
    StartRun(std::move(Done));
    return true;
}

// ---------------------------------------------------------------- the run

void TAnimationFeature::StartRun(std::function<void()> Done) {
    // Running and OnFinished must be set before Animation.Start, which can call Finished before it
    // returns. Set afterwards, they would mark a run that is already over.
    Running = true;
    OnFinished = std::move(Done);
    PrepareRun();
    // The callbacks hold this, so the feature has to outlive the animation's use of them.
    Animation.Start(
        *Context.Document.Machine, Library.get(), SentenceValue, [this] { Finished(); },
        [this](int X, int Y) { MarkerAt(X, Y); }, &Renderer);
    // A refused start has already reported its end.
    if (!Running) return;
    View.ShowSentence(true);
    if (OnRunning) OnRunning(true);
}

void TAnimationFeature::PrepareRun() {
    FeedbackValue.HasTrace = true;
    FeedbackValue.TraceSentence = SentenceValue;
    // The whole path is worked out before the marker moves; TraceText limits what is shown
    // meanwhile.
    FeedbackValue.Trace = TraceRun(*Context.Document.Machine, SentenceValue, MaxTraceLines);
    // Kept to recognise the machine later; it does not own it.
    TraceMachine = Context.Document.Machine.get();
    {
        TMachineGuard Guard(MachineLock());
        // TraceFits compares this with the machine's shape at that time to tell whether the trace
        // still applies.
        TraceShape = MachineShape(*TraceMachine);
    }
    // Clears the mark of an earlier run that was stopped early.
    FeedbackValue.StoppedAfter = TSentenceFeedback::NotStopped;
    Animation.SetStepDelay(StepDelayFor(FeedbackValue.Speed));
    // A pause chosen between runs still holds, so a run can begin paused.
    Animation.SetPaused(FeedbackValue.Paused);
}

void TAnimationFeature::Stop() {
    if (!Running || !Context.Document.Machine) return;
    // The trace keeps what the marker showed: the symbols read up to the
    // state it is on or leaving.
    FeedbackValue.StoppedAfter = SymbolsAnimated();
    // Running is not cleared here; that is left to Finished, which the animation calls at its end.
    Animation.Stop();
}

std::size_t TAnimationFeature::SymbolsAnimated() const {
    // A symbol counts once the marker has arrived at the state it leads to.
    const std::size_t Read = Animation.SentencePosition();
    // With 3 symbols read and a transition under way the answer is 2; on a state it is 3. The test
    // for 0 keeps the unsigned subtraction from wrapping.
    return Animation.Current().Transition() && Read > 0 ? Read - 1 : Read;
}

void TAnimationFeature::Finished() {
    // Cleared before the callbacks, so they find the feature idle and TraceText gives the ended
    // run's text. After a refused start OnRunning hears false without a true before it.
    Running = false;
    if (OnRunning) OnRunning(false);
    if (OnFinished) OnFinished();
    View.ShowSentence(false);
}

void TAnimationFeature::MarkerAt(int X, int Y) {
    View.CentreOn(X, Y);
}

// ---------------------------------------------------------------- steering and feedback

void TAnimationFeature::SetSpeed(TAnimationSpeed Speed) {
    FeedbackValue.Speed = Speed;
    // Writes -1, 0 or 1, the signs the constructor reads back.
    Settings.WriteInteger("animation_speed",
                          Speed == TAnimationSpeed::Slow ? -1 : Speed == TAnimationSpeed::Fast ? 1 : 0);
    // Without a machine the choice is just remembered; PrepareRun applies it at the next start.
    if (Context.Document.Machine) Animation.SetStepDelay(StepDelayFor(Speed));
}

void TAnimationFeature::SetPaused(bool Value) {
    // Remembered even when no machine is open, for PrepareRun to hand on.
    FeedbackValue.Paused = Value;
    if (!Context.Document.Machine) return;
    Animation.SetPaused(Value);
    // Resuming ends a step under way as well.
    if (!Value) Animation.SetStepping(false);
}

bool TAnimationFeature::Step() {
    if (!Running || !Context.Document.Machine) return false;
    // A step from a running animation first pauses it: it stops on the next
    // state.
    SetPaused(true);
    // Comes after the pause, which stays on: once the step is done the marker waits for another
    // step or for SetPaused(false).
    Animation.SetStepping(true);
    return true;
}

void TAnimationFeature::SetVerdictBar(bool Value) {
    FeedbackValue.VerdictBar = Value;
    Settings.WriteBool("verdict_bar", Value);
}

std::string TAnimationFeature::TraceText() const {
    if (!FeedbackValue.HasTrace) return Context.Text("anim_trace_none");
    // During a run the text goes no further than the symbols the marker has finished; afterwards
    // StoppedAfter tells where it was stopped, if it was.
    if (Running && Context.Document.Machine)
        return RunTraceText(FeedbackValue.Trace, FeedbackValue.TraceSentence, Context.Text, MaxTraceLines,
                            SymbolsAnimated(), true);
    return RunTraceText(FeedbackValue.Trace, FeedbackValue.TraceSentence, Context.Text, MaxTraceLines,
                        FeedbackValue.StoppedAfter);
}

bool TAnimationFeature::TraceFits() const {
    // Without a trace there is nothing that could be out of date.
    if (!FeedbackValue.HasTrace) return true;
    const TMachine* Now = Context.Document.Machine.get();
    // TraceMachine is only compared, not followed, as that machine may be gone.
    if (!Now || Now != TraceMachine) return false;
    TMachineGuard Guard(MachineLock());
    // Shapes are compared, not edits counted, so a change that is taken back makes the trace fit
    // again.
    return MachineShape(*Now) == TraceShape;
}

// HasTrace alone makes TraceText and TraceFits ignore the rest. StoppedAfter is left, since
// PrepareRun resets it.
void TAnimationFeature::ForgetTrace() {
    TraceMachine = nullptr;
    FeedbackValue.HasTrace = false;
    FeedbackValue.Trace = {};
    FeedbackValue.TraceSentence.clear();
}

void TAnimationFeature::RememberSentence(const std::string& Sentence) {
    FeedbackValue.LastSentence = Sentence;
    // A sentence of 1024 bytes is written; one of 1025 is offered again in this session, while the
    // settings keep the earlier one.
    if (Sentence.size() <= MaxStoredSentence) Settings.WriteString("last_sentence", Sentence);
}

// True means a foreign symbol was found and reported, so the caller must give up the test. Needs a
// machine, which TestSentence has checked for.
bool TAnimationFeature::ReportForeignSymbol(const std::string& Sentence) {
    std::string Symbol;
    std::size_t Position = 0;
    if (!FindForeignSymbol(Sentence, Context.Document.Machine->Alphabet, Symbol, Position)) return false;
    std::string Detail = ReplacePlaceholder(Context.Text("feedback_foreign_symbol"), "#symbol#", Symbol);
    Detail = ReplacePlaceholder(Detail, "#position#", std::to_string(Position));
    Context.UserInterface.ShowMessage(Context.Text(Caption),
                                      Context.Text("machine_determine_sentence_error_invalid_chars") + "\r" + Detail,
                                      TMessageType::Error, mbOK, TModalResult::OK);
    return true;
}
