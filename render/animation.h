// The animated sentence test: a marker that circles the first state, runs
// along each transition the sentence selects and circles the state it
// reaches. The object owns the chain's state: its atomics (written by the
// render thread's jobs, read by the painter and the window), its callbacks
// and its hold on the renderer. The machine it runs over is only read.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class TGraphicLibrary;
class TMachine;
class TRenderer;
class TState;
class TTransition;

// Where the marker is: a state, a transition or nowhere. One word, written by
// the render thread and read whole by the main thread.
class TAnimationTarget {
public:
    void Set(const TState* S) { Value.store(reinterpret_cast<std::uintptr_t>(S)); }
    void Set(const TTransition* E) { Value.store(E ? reinterpret_cast<std::uintptr_t>(E) | 1u : 0); }
    void Clear() { Value.store(0); }
    const TState* State() const {
        auto V = Value.load();
        return (V & 1u) ? nullptr : reinterpret_cast<const TState*>(V);
    }
    const TTransition* Transition() const {
        auto V = Value.load();
        return (V & 1u) ? reinterpret_cast<const TTransition*>(V & ~std::uintptr_t{1}) : nullptr;
    }
    bool IsNone() const { return Value.load() == 0; }

private:
    std::atomic<std::uintptr_t> Value{0};
};

// What the painter draws of a running animation: the marker on a state or on
// a transition, with its frame, turn and step.
struct TAnimationMarker {
    const TState* State = nullptr;
    const TTransition* Transition = nullptr;
    int StateFrame = 0, StateAngle = 0;
    int TransitionFrame = 0, TransitionStep = 0;
};

class TAnimation {
public:
    TAnimation() = default;
    TAnimation(const TAnimation&) = delete;
    TAnimation& operator=(const TAnimation&) = delete;

    // Starts the marker over Machine along Sentence. Library gives the
    // markers' frame counts (none without it). OnFinished runs once in the
    // main thread when the chain ends or is stopped; OnPosition gets the
    // marker's model point at every step, in the render thread. Without
    // states or a renderer, or while running, it ends at once. Machine must
    // stay unchanged until the end, and this object's jobs are removed
    // (RemoveJobs(this)) before Machine goes.
    void Start(const TMachine& Machine, const TGraphicLibrary* Library, const std::string& Sentence,
               std::function<void()> OnFinished, std::function<void(int, int)> OnPosition, TRenderer* Renderer);
    // Ends the chain through the main thread; nothing while it is not running.
    void Stop();

    bool IsRunning() const { return Running.load(); }
    const TAnimationTarget& Current() const { return Where; }
    // The marker as it is now, each field read once (the render thread may
    // be writing them); none while not running.
    std::optional<TAnimationMarker> Marker() const;
    int StateFrame() const { return StateFrameValue.load(); }
    int StateAngle() const { return StateAngleValue.load(); }
    int StateTicks() const { return StateTicksValue.load(); }
    int TransitionFrame() const { return TransitionFrameValue.load(); }
    int TransitionStep() const { return TransitionStepValue.load(); }
    // How many symbols of the sentence the marker has taken, and the rest.
    std::size_t SentencePosition() const { return SentencePos.load(); }
    std::string RemainingSentence() const;

    // Steering, from the main thread at any time: the delay between two
    // steps, a pause, and a pause lifted until the marker reaches the next
    // state (one symbol). A start keeps the delay and the pause.
    void SetStepDelay(int Milliseconds) { StepDelayValue.store(Milliseconds); }
    void SetPaused(bool Value) { PausedValue.store(Value); }
    void SetStepping(bool Value) { SteppingValue.store(Value); }
    int StepDelay() const { return StepDelayValue.load(); }
    bool IsPaused() const { return PausedValue.load(); }
    bool IsStepping() const { return SteppingValue.load(); }

private:
    using TStep = void (TAnimation::*)(bool&);
    void StateStart(bool& Redraw);
    void StateStep(bool& Redraw);
    void TransitionStart(bool& Redraw);
    void TransitionStep(bool& Redraw);
    void Queue(TStep Step, int Milliseconds);
    bool HoldWhilePaused(TStep Step);
    void EndFromJob();
    void Finish();

    std::atomic<bool> Running{false};
    TAnimationTarget Where;
    std::atomic<std::int32_t> StateFrameValue{0};
    std::atomic<std::int32_t> StateAngleValue{0};
    std::atomic<std::int32_t> StateTicksValue{0};
    std::atomic<std::int32_t> TransitionFrameValue{0};
    std::atomic<std::int32_t> TransitionStepValue{0};
    // The whole sentence is fixed while the animation runs; the jobs only
    // move the position of the first unread symbol.
    std::string Sentence;
    std::atomic<std::size_t> SentencePos{0};
    std::atomic<std::int32_t> StepDelayValue{80};
    std::atomic<bool> PausedValue{false};
    std::atomic<bool> SteppingValue{false};
    // Set by Start in the main thread, before the first job is queued.
    int StateFrames = 0;       // of the state marker
    int TransitionFrames = 0;  // of the transition marker
    std::function<void()> OnFinished;
    std::function<void(int, int)> OnPosition;
    TRenderer* Renderer = nullptr;
};
