// The animated sentence test as a chain of render jobs. The answer was
// decided beforehand; the chain only shows the path. Jobs run on the render
// thread and write only atomic fields; the start, the stop and the end run in
// the main thread.
#include "render/animation.h"

#include <string_view>

#include "model/machine.h"
#include "render/graphic_library.h"
#include "render/renderer.h"

namespace {

constexpr int FirstStepDelay = 10;  // ms from the start to the first state phase
constexpr int PausePollDelay = 20;  // ms between two looks at a pause

// Frames of a marker item; 0 when the item is missing (or has no frames).
int MarkerFrameCount(const TGraphicLibrary* Library, const std::string& Name)
{
    const TGraphicItem* Item = Library ? Library->GetItem(Name) : nullptr;
    return Item ? Item->FrameCount() : 0;
}

}  // namespace

std::optional<TAnimationMarker> TAnimation::Marker() const
{
    if (!Running.load()) return std::nullopt;
    TAnimationMarker Now;
    Now.Transition = Where.Transition();
    Now.State = Now.Transition ? nullptr : Where.State();
    Now.StateFrame = StateFrameValue.load();
    Now.StateAngle = StateAngleValue.load();
    Now.TransitionFrame = TransitionFrameValue.load();
    Now.TransitionStep = TransitionStepValue.load();
    return Now;
}

std::string TAnimation::RemainingSentence() const
{
    const std::size_t Pos = SentencePos.load();
    return Pos < Sentence.size() ? Sentence.substr(Pos) : std::string();
}

void TAnimation::Start(const TMachine& Machine, const TGraphicLibrary* Library, const std::string& NewSentence,
                       std::function<void()> Finished, std::function<void(int, int)> Position, TRenderer* NewRenderer)
{
    if (Running.load() || Machine.States.empty() || !NewRenderer) {
        if (Finished) Finished();
        return;
    }
    // A step of an earlier, stopped chain may still be queued; it must not
    // drive the new one.
    NewRenderer->RemoveJobs(this);

    Where.Set(Machine.States.front().get());
    Renderer = NewRenderer;
    StateFrames = MarkerFrameCount(Library, "Anim_state");
    TransitionFrames = MarkerFrameCount(Library, "Anim_event");
    Sentence = NewSentence;
    SentencePos.store(0);
    StateFrameValue.store(0);
    StateAngleValue.store(0);
    StateTicksValue.store(0);
    TransitionFrameValue.store(0);
    TransitionStepValue.store(0);
    SteppingValue.store(false);
    OnPosition = std::move(Position);
    OnFinished = std::move(Finished);
    Running.store(true);
    Queue(&TAnimation::StateStart, FirstStepDelay);
}

void TAnimation::Stop()
{
    if (Running.load() && Renderer) EndFromJob();
}

void TAnimation::Queue(TStep Step, int Milliseconds)
{
    Renderer->AddJobIn(this, [this, Step](bool& Redraw) { (this->*Step)(Redraw); }, Milliseconds);
}

// Ends the animation through the synchronized call, so the end always runs
// in the main thread (at once when called there).
void TAnimation::EndFromJob()
{
    Renderer->CallSynchronized([this] { Finish(); });
}

// While paused (and not stepping) a step job does nothing but come back
// later: the marker stays, nothing is redrawn, and exactly one job of the
// chain stays queued, so a stop or a removal finds it as before.
bool TAnimation::HoldWhilePaused(TStep Step)
{
    if (!Running.load() || !PausedValue.load() || SteppingValue.load()) return false;
    Queue(Step, PausePollDelay);
    return true;
}

void TAnimation::StateStart(bool& Redraw)
{
    Redraw = true;
    if (!Running.load()) return;
    const TState* State = Where.State();
    if (!State) {
        EndFromJob();
        return;
    }
    StateAngleValue.store(0);
    StateFrameValue.store(0);
    StateTicksValue.store(0);
    if (OnPosition) OnPosition(State->X, State->Y);
    // The delay is read at every step, so a change of speed applies at once.
    Queue(&TAnimation::StateStep, StepDelayValue.load());
}

void TAnimation::StateStep(bool& Redraw)
{
    if (HoldWhilePaused(&TAnimation::StateStep)) return;
    Redraw = true;
    if (!Running.load()) return;
    const TState* State = Where.State();
    if (!State) {
        EndFromJob();
        return;
    }
    const int Frames = StateFrames;
    if (Frames > 0) {
        StateFrameValue.store((StateFrameValue.load() + 1) % Frames);
        StateAngleValue.store((StateAngleValue.load() + 360 / Frames) % 360);
    }
    const int Ticks = StateTicksValue.load() + 1;
    StateTicksValue.store(Ticks);
    if (OnPosition) OnPosition(State->X, State->Y);
    if (Frames > 0 && Frames >= Ticks) {
        Queue(&TAnimation::StateStep, StepDelayValue.load());
        return;
    }

    // The phase on this state is over: go on along the next symbol's
    // transition, or end.
    const std::size_t Pos = SentencePos.load();
    const bool SentenceUsedUp = Pos >= Sentence.size();
    if (SentenceUsedUp || State->Kind == skAcceptAndEnd || State->Kind == skFailAndEnd) {
        EndFromJob();
        return;
    }
    const TTransition* Transition = State->FindTransition(std::string_view(Sentence).substr(Pos));
    if (!Transition) {
        Where.Clear();
        EndFromJob();
        return;
    }
    Where.Set(Transition);
    SentencePos.store(Pos + 1);
    TransitionStart(Redraw);
}

void TAnimation::TransitionStart(bool& Redraw)
{
    Redraw = true;
    if (!Running.load()) return;
    const TTransition* Transition = Where.Transition();
    if (!Transition) {
        EndFromJob();
        return;
    }
    TransitionStepValue.store(0);
    TransitionFrameValue.store(0);
    if (OnPosition) OnPosition(Transition->Source->X, Transition->Source->Y);
    Queue(&TAnimation::TransitionStep, StepDelayValue.load());
}

void TAnimation::TransitionStep(bool& Redraw)
{
    if (HoldWhilePaused(&TAnimation::TransitionStep)) return;
    Redraw = true;
    if (!Running.load()) return;
    const TTransition* Transition = Where.Transition();
    if (!Transition) {
        EndFromJob();
        return;
    }
    if (Transition->IsAnimationStepInside(TransitionStepValue.load())) {
        const int Step = TransitionStepValue.load() + 1;
        TransitionStepValue.store(Step);
        if (TransitionFrames > 0) TransitionFrameValue.store((TransitionFrameValue.load() + 1) % TransitionFrames);
        Transition->GetAnimationMarkerPosition(Step, OnPosition);
        Queue(&TAnimation::TransitionStep, StepDelayValue.load());
        return;
    }
    Where.Set(Transition->Target);
    // A step ends on arriving: the marker rests on the state it reached.
    SteppingValue.store(false);
    StateStart(Redraw);
}

void TAnimation::Finish()
{
    // Reported once, even when a stop and the chain's own end meet.
    if (!Running.exchange(false)) return;
    if (OnFinished) OnFinished();
    if (Renderer) Renderer->RequestRedraw();
}
