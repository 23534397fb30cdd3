// Testing a sentence against the open machine, at once or animated. The
// answer is computed before an animation starts; the animation only shows
// the path, with the view following its marker.
#include "app/appcontrol.h"
#include "app/editing_feature.h"
#include "app/message_renderer.h"
#include "model/machine.h"
#include "render/primitives.h"
#include "render/renderer.h"

TSentenceResult TApplicationControl::TestSentence() {
    if (Anim.Running) return TSentenceResult::NotTested;
    const std::string Caption = "machine_determine_sentence_caption";
    if (!Machine) {
        ShowError(Caption, "machine_determine_sentence_error_no_machine");
        return TSentenceResult::NotTested;
    }
    if (!Machine->IsComplete()) {
        ShowError(Caption, "machine_determine_sentence_error_incomplete");
        return TSentenceResult::NotTested;
    }
    // The box offers the sentence typed last, kept even when it was refused,
    // so a typo is mended rather than typed again.
    std::string Answer = Feedback.LastSentence;
    if (!AskSymbols(Caption, "machine_determine_sentence_prompt", Machine->Alphabet, Answer))
        return TSentenceResult::NotTested;
    RememberSentence(Answer);
    if (ReportForeignSymbol(Answer)) return TSentenceResult::NotTested;
    Anim.Sentence = Answer;
    // A test clears the selected state, and with it the first click of a new
    // transition.
    Edits->EndNewTransition();
    return Machine->TestSentence(Answer) ? TSentenceResult::Accepted : TSentenceResult::Rejected;
}

void TApplicationControl::AnimateSentence(std::function<void()> OnFinished) {
    Anim.TestResult = TestSentence();
    if (Anim.TestResult == TSentenceResult::NotTested) return;
    StartAnimationRun(std::move(OnFinished));
}

void TApplicationControl::StartAnimationRun(std::function<void()> OnFinished) {
    Anim.Running = true;
    Anim.OnFinished = std::move(OnFinished);
    PrepareAnimationRun();
    Animation.Start(
        *Machine, GraphicLibrary.get(), Anim.Sentence, [this] { AnimationFinished(); },
        [this](int X, int Y) { AnimationPosition(X, Y); }, Renderer.get());
    // A refused start has already reported its end.
    if (!Anim.Running) return;
    SentenceMessage->SetVisible(true);
    if (OnAnimationRunning) OnAnimationRunning(true);
}

void TApplicationControl::StopAnimation() {
    if (!Anim.Running || !Machine) return;
    // The trace keeps what the marker showed: the symbols read up to the
    // state it is on or leaving.
    Feedback.StoppedAfter = SymbolsAnimated();
    Animation.Stop();
}

std::size_t TApplicationControl::SymbolsAnimated() const {
    // A symbol counts once the marker has arrived at the state it leads to.
    const std::size_t Read = Animation.SentencePosition();
    return Animation.Current().Transition() && Read > 0 ? Read - 1 : Read;
}

void TApplicationControl::AnimationFinished() {
    Anim.Running = false;
    if (OnAnimationRunning) OnAnimationRunning(false);
    if (Anim.OnFinished) Anim.OnFinished();
    SentenceMessage->SetVisible(false);
}

void TApplicationControl::AnimationPosition(int X, int Y) {
    // The marker's point at the view's centre, at the view's zoom. Bounded
    // like every surface position, so a state at the end of the 32-bit range
    // neither overflows here nor in the view's own sums.
    const TViewMapping FromOrigin(0, 0, Zoom.load());
    OffsetX.store(-FromOrigin.SurfaceX(X));
    OffsetY.store(-FromOrigin.SurfaceY(Y));
}
