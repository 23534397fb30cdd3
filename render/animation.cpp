// The animated sentence test: a chain of render jobs that moves a marker
// around the first state, along each transition the sentence selects and
// around the state it reaches. The answer was decided beforehand; the chain
// only shows the path. Jobs run on the render thread and write only atomic
// fields; the start, the stop and the end run in the main thread.
#include <string_view>

#include "model/machine.h"
#include "render/graphic_library.h"
#include "render/renderer.h"

namespace {

constexpr int FirstStepDelay = 10;  // ms from the start to the first state phase
constexpr int PausePollDelay = 20;  // ms between two looks at a pause

// Frames of a marker item; 0 when the item is missing (or has no frames).
int MarkerFrameCount(const TPictureSource* Source, const std::string& Name)
{
    const auto* Library = dynamic_cast<const TGraphicLibrary*>(Source);
    const TGraphicItem* Item = Library ? Library->GetItem(Name) : nullptr;
    return Item ? Item->FrameCount() : 0;
}

// Ends the animation through the synchronized call, so the end always runs
// in the main thread (at once when called there).
void EndFromJob(TMachine& Machine)
{
    Machine.Renderer->CallSynchronized([&Machine] { Machine.FinishAnimation(); });
}

// The delay between two steps: the speed chosen, read at every step so a
// change applies at once.
int StepDelay(const TMachine& Machine)
{
    return Machine.Anim.StepDelay.load();
}

// While paused (and not stepping) a step job does nothing but come back
// later: the marker stays, nothing is redrawn, and exactly one job of the
// chain stays queued, so a stop or a removal finds it as before.
bool HoldWhilePaused(TMachine& Machine, void (TMachine::*Step)(bool&))
{
    if (!Machine.Animating.load() || !Machine.Anim.Paused.load() || Machine.Anim.Stepping.load()) return false;
    Machine.Renderer->AddJobIn(&Machine, [&Machine, Step](bool& Redraw) { (Machine.*Step)(Redraw); },
                               PausePollDelay);
    return true;
}

}  // namespace

void TMachine::StartAnimation(const std::string& Sentence, std::function<void()> OnFinished,
                              std::function<void(int, int)> OnPosition, TRenderer* Renderer)
{
    if (Animating.load() || States.empty() || !Renderer) {
        if (OnFinished) OnFinished();
        return;
    }
    // A step of an earlier, stopped chain may still be queued; it must not
    // drive the new one.
    Renderer->RemoveJobs(this);

    AnimationCurrent.Set(States.front().get());
    this->Renderer = Renderer;
    Anim.Sentence = Sentence;
    Anim.SentencePos.store(0);
    Anim.StateFrame.store(0);
    Anim.StateAngle.store(0);
    Anim.StateTicks.store(0);
    Anim.TransitionFrame.store(0);
    Anim.TransitionStep.store(0);
    Anim.Stepping.store(false);
    OnAnimationPosition = std::move(OnPosition);
    OnAnimationFinished = std::move(OnFinished);
    Animating.store(true);
    Renderer->AddJobIn(this, [this](bool& Redraw) { AnimateStateStart(Redraw); }, FirstStepDelay);
}

void TMachine::StopAnimation()
{
    if (Animating.load() && Renderer) EndFromJob(*this);
}

void TMachine::AnimateStateStart(bool& Redraw)
{
    Redraw = true;
    if (!Animating.load()) return;
    const TState* State = AnimationCurrent.State();
    if (!State) {
        EndFromJob(*this);
        return;
    }
    Anim.StateAngle.store(0);
    Anim.StateFrame.store(0);
    Anim.StateTicks.store(0);
    if (OnAnimationPosition) OnAnimationPosition(State->X, State->Y);
    Renderer->AddJobIn(this, [this](bool& R) { AnimateStateStep(R); }, StepDelay(*this));
}

void TMachine::AnimateStateStep(bool& Redraw)
{
    if (HoldWhilePaused(*this, &TMachine::AnimateStateStep)) return;
    Redraw = true;
    if (!Animating.load()) return;
    const TState* State = AnimationCurrent.State();
    if (!State) {
        EndFromJob(*this);
        return;
    }
    const int Frames = MarkerFrameCount(GraphicLibrary, "Anim_state");
    if (Frames > 0) {
        Anim.StateFrame.store((Anim.StateFrame.load() + 1) % Frames);
        Anim.StateAngle.store((Anim.StateAngle.load() + 360 / Frames) % 360);
    }
    const int Ticks = Anim.StateTicks.load() + 1;
    Anim.StateTicks.store(Ticks);
    if (OnAnimationPosition) OnAnimationPosition(State->X, State->Y);
    if (Frames > 0 && Frames >= Ticks) {
        Renderer->AddJobIn(this, [this](bool& R) { AnimateStateStep(R); }, StepDelay(*this));
        return;
    }

    // The phase on this state is over: go on along the next symbol's
    // transition, or end.
    const std::size_t Pos = Anim.SentencePos.load();
    const bool SentenceUsedUp = Pos >= Anim.Sentence.size();
    if (SentenceUsedUp || State->Kind == skAcceptAndEnd || State->Kind == skFailAndEnd) {
        EndFromJob(*this);
        return;
    }
    TTransition* Transition = State->FindTransition(std::string_view(Anim.Sentence).substr(Pos));
    if (!Transition) {
        AnimationCurrent.Clear();
        EndFromJob(*this);
        return;
    }
    AnimationCurrent.Set(Transition);
    Anim.SentencePos.store(Pos + 1);
    AnimateTransitionStart(Redraw);
}

void TMachine::AnimateTransitionStart(bool& Redraw)
{
    Redraw = true;
    if (!Animating.load()) return;
    const TTransition* Transition = AnimationCurrent.Transition();
    if (!Transition) {
        EndFromJob(*this);
        return;
    }
    Anim.TransitionStep.store(0);
    Anim.TransitionFrame.store(0);
    if (OnAnimationPosition) OnAnimationPosition(Transition->Source->X, Transition->Source->Y);
    Renderer->AddJobIn(this, [this](bool& R) { AnimateTransitionStep(R); }, StepDelay(*this));
}

void TMachine::AnimateTransitionStep(bool& Redraw)
{
    if (HoldWhilePaused(*this, &TMachine::AnimateTransitionStep)) return;
    Redraw = true;
    if (!Animating.load()) return;
    TTransition* Transition = AnimationCurrent.Transition();
    if (!Transition) {
        EndFromJob(*this);
        return;
    }
    if (Transition->IsAnimationStepInside(Anim.TransitionStep.load())) {
        const int Step = Anim.TransitionStep.load() + 1;
        Anim.TransitionStep.store(Step);
        const int Frames = MarkerFrameCount(GraphicLibrary, "Anim_event");
        if (Frames > 0) Anim.TransitionFrame.store((Anim.TransitionFrame.load() + 1) % Frames);
        Transition->GetAnimationMarkerPosition(Step, OnAnimationPosition);
        Renderer->AddJobIn(this, [this](bool& R) { AnimateTransitionStep(R); }, StepDelay(*this));
        return;
    }
    AnimationCurrent.Set(Transition->Target);
    // A step ends on arriving: the marker rests on the state it reached.
    Anim.Stepping.store(false);
    AnimateStateStart(Redraw);
}

void TMachine::FinishAnimation()
{
    // Reported once, even when a stop and the chain's own end meet.
    if (!Animating.exchange(false)) return;
    if (OnAnimationFinished) OnAnimationFinished();
    if (Renderer) Renderer->RequestRedraw();
}
