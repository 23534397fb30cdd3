// Testing a sentence against the open machine, at once or animated, and what
// the tests tell beyond the verdict: the animation's speed, pause and single
// steps, the last run's trace, the foreign symbol of a refused sentence and
// the sentence offered again. The answer is computed before an animation
// starts; the animation only shows the path, with the view following its
// marker. While it runs the machine is held: no edit, no file command.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/feature.h"
#include "app/sentence_feedback.h"
#include "render/animation.h"

class TAppRegistry;
class TGraphicLibrary;
class TRenderer;
class TViewFeature;

// The answer of a sentence test; NotTested when nothing was evaluated (no
// machine, an incomplete one, a foreign symbol, a cancelled box).
enum class TSentenceResult { Accepted, Rejected, NotTested };

class TAnimationFeature {
public:
    // View follows the marker and shows the sentence's rest; ClearState
    // forgets the selected state (and the first click of a new transition)
    // when a test starts. Speed, verdict bar and last sentence are read
    // from Settings.
    TAnimationFeature(TFeatureContext Context, TAppRegistry& Settings, TRenderer& Renderer,
                      const std::unique_ptr<TGraphicLibrary>& Library, TViewFeature& View,
                      std::function<void()> ClearState);
    TAnimationFeature(const TAnimationFeature&) = delete;
    TAnimationFeature& operator=(const TAnimationFeature&) = delete;

    // An animated run holds the machine.
    bool IsRunning() const { return Running; }
    // The sentence of the last test and its answer.
    const std::string& Sentence() const { return SentenceValue; }
    TSentenceResult TestResult() const { return Result; }
    // The marker and its steering atomics, as the painter and the render
    // thread see them.
    const TAnimation& Marker() const { return Animation; }
    TAnimation& Marker() { return Animation; }

    // Asks for a sentence (offering the last one) and tests it at once.
    TSentenceResult TestSentence();
    // The same, then the marker runs over it; OnFinished once it ended.
    void AnimateSentence(std::function<void()> OnFinished);
    // The animated test of a sentence already known (a row of the Tests
    // panel), with AnimateSentence's checks and messages.
    void AnimateGivenSentence(const std::string& Sentence, std::function<void()> OnFinished);
    // The animated test of a sentence a tool found: false, quietly, when the
    // machine is held or incomplete, or a symbol is not in its alphabet.
    bool RunSentence(const std::string& Sentence, std::function<void()> OnFinished);
    void Stop();
    // The marker's model point at every step (render thread): the view
    // follows it.
    void MarkerAt(int X, int Y);

    // Steering; the speed is remembered. A pause holds the marker where it
    // is; it stays set for the next run, which then starts held on the
    // first state.
    const TSentenceFeedback& Feedback() const { return FeedbackValue; }
    void SetSpeed(TAnimationSpeed Speed);
    void SetPaused(bool Value);
    // Moves a running animation on to the next state, then holds it
    // (pausing it if it ran); false when none runs.
    bool Step();
    // The verdict over the canvas instead of a box; remembered.
    void SetVerdictBar(bool Value);
    // The last animated run as lines of text, or a note that none ran yet;
    // while it runs, only the symbols the marker has taken, no verdict.
    std::string TraceText() const;
    // The trace belongs to the machine it was made on.
    void ForgetTrace();
    // The last run's trace still tells how the machine on screen runs its
    // sentence (true as well when there is none): an edit since may have
    // changed the path.
    bool TraceFits() const;
    // Told when an animated run starts (true) and when it ends (false).
    void SetOnRunning(std::function<void(bool)> Handler) { OnRunning = std::move(Handler); }

    // Holds the machine as a run does, without a marker: for checking what a
    // run refuses without waiting for one.
    void HoldForTest(bool Value) { Running = Value; }

private:
    void RememberSentence(const std::string& Sentence);
    // Shows the error naming the sentence's first foreign symbol; false
    // when it has none.
    bool ReportForeignSymbol(const std::string& Sentence);
    // Runs the marker over SentenceValue, whose verdict is already in
    // Result; every animated test starts here.
    void StartRun(std::function<void()> OnFinished);
    void PrepareRun();
    void Finished();
    // The symbols of the running animation whose step the marker finished.
    std::size_t SymbolsAnimated() const;
    bool CheckMachine();
    void ShowError(const std::string& TextKey);

    TFeatureContext Context;
    TAppRegistry& Settings;
    TRenderer& Renderer;
    const std::unique_ptr<TGraphicLibrary>& Library;
    TViewFeature& View;
    std::function<void()> ClearState;

    TAnimation Animation;
    bool Running = false;
    TSentenceResult Result = TSentenceResult::NotTested;
    std::string SentenceValue;
    std::function<void()> OnFinished;
    std::function<void(bool)> OnRunning;
    TSentenceFeedback FeedbackValue;
    // The machine the trace was made on, and its fingerprint then.
    const TMachine* TraceMachine = nullptr;
    std::uint64_t TraceShape = 0;
};
