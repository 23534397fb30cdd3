// The animated sentence test. Most cases drive the chain by hand: the
// renderer is never started, so each job only queues its successor, and the
// test takes that very job from the queue and runs it. That checks the path, the phases and the
// step counts without any timing. The last cases run a live render thread.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <atomic>
#include <utility>
#include <vector>

#include "drawing_test_support.h"
#include "model/machine.h"
#include "render/animation.h"
#include "render/renderer.h"

using namespace drawing_test;

namespace {

struct TPoint {
    int X, Y;
    bool operator==(const TPoint&) const = default;
};

class AnimationTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(Pictures.Loaded); }
    void TearDown() override { Renderer.RemoveJobs(&Animation); }

    void Start(const std::string& Sentence)
    {
        Animation.Start(
            Machine, Pictures.Library.get(), Sentence, [this] { ++Finished; },
            [this](int X, int Y) { Positions.push_back({X, Y}); }, &Renderer);
    }

    // Takes the job the chain queued, if any, and runs it as the render
    // thread would: a wrong successor shows as a wrong step. The chain keeps
    // exactly one job queued, and every step asks for a redraw.
    bool RunNextJob(TAnimation& A)
    {
        std::unique_ptr<TPriorityQueueItem> Job = Renderer.TakeJobs(&A);
        if (!Job) return false;
        EXPECT_EQ(Job->Next, nullptr) << "more than one job queued";
        EXPECT_TRUE(Job->Execute());
        ++Jobs;
        return true;
    }
    bool RunNextJob() { return RunNextJob(Animation); }

    // The first job, then every successor until the chain stops.
    void RunToEnd()
    {
        Jobs = 0;
        ASSERT_TRUE(RunNextJob());
        while (RunNextJob()) ASSERT_LT(Jobs, 10000);
    }

    TTestLibrary Pictures;
    TRenderer Renderer{[] {}};  // never started: jobs only queue
    TMachine Machine{TSymbolSet::FromText("ab"), Pictures.Library.get()};
    TAnimation Animation;
    int Finished = 0;
    int Jobs = 0;
    std::vector<TPoint> Positions;
};

}  // namespace

TEST_F(AnimationTest, WithoutStatesEndsAtOnceAndSchedulesNothing)
{
    Start("ab");
    EXPECT_EQ(Finished, 1);
    EXPECT_FALSE(Animation.IsRunning());
    EXPECT_EQ(Renderer.RemoveJobs(&Animation), 0u);
}

TEST_F(AnimationTest, StartWhileRunningEndsOnlyTheNewRequest)
{
    PutState(Machine, 100, 100);
    Start("ab");
    int Second = 0;
    Animation.Start(Machine, Pictures.Library.get(), "b", [&] { ++Second; }, {}, &Renderer);
    EXPECT_EQ(Second, 1);
    EXPECT_EQ(Finished, 0);
    EXPECT_TRUE(Animation.IsRunning());
    EXPECT_EQ(Animation.RemainingSentence(), "ab");
}

TEST_F(AnimationTest, EmptySentenceIsOneStatePhaseTurningByFramesOfTheMarker)
{
    TState* First = PutState(Machine, 100, 100);
    Start("");
    ASSERT_TRUE(RunNextJob());  // the first state phase starts
    std::vector<int> Angles, Frames;
    while (RunNextJob()) {
        Angles.push_back(Animation.StateAngle());
        Frames.push_back(Animation.StateFrame());
    }
    // Eight frames: 45 degrees a step, eight steps and one more to end.
    EXPECT_EQ(Angles, (std::vector<int>{45, 90, 135, 180, 225, 270, 315, 0, 45}));
    EXPECT_EQ(Frames, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 0, 1}));
    EXPECT_EQ(Finished, 1);
    EXPECT_FALSE(Animation.IsRunning());
    EXPECT_EQ(Animation.Current().State(), First);
    EXPECT_EQ(Positions, std::vector<TPoint>(10, TPoint{100, 100}));
}

TEST_F(AnimationTest, EndStateEndsThePhaseWithTheSentenceUnread)
{
    for (TStateKind Kind : {skFailAndEnd, skAcceptAndEnd}) {
        SCOPED_TRACE(Kind);
        TMachine M(TSymbolSet::FromText("ab"), Pictures.Library.get());
        TState* First = PutState(M, 100, 100, Kind);
        PutTransition(M, First, First, "ab");
        int Ended = 0;
        TAnimation MAnimation;
        MAnimation.Start(M, Pictures.Library.get(), "ab", [&] { ++Ended; }, {}, &Renderer);
        ASSERT_TRUE(RunNextJob(MAnimation));
        int Steps = 0;
        while (RunNextJob(MAnimation)) ++Steps;
        EXPECT_EQ(Steps, AnimStateFrames + 1);
        EXPECT_EQ(Ended, 1);
        EXPECT_EQ(MAnimation.RemainingSentence(), "ab");
    }
}

TEST_F(AnimationTest, NoTransitionForTheNextSymbolEndsWithTheRestAndNoMarker)
{
    TState* First = PutState(Machine, 100, 100);
    TState* S = PutState(Machine, 100, 300);  // 200 pixels below
    PutTransition(Machine, First, S, "a");
    Start("ab");
    RunToEnd();
    EXPECT_EQ(Finished, 1);
    EXPECT_EQ(Animation.RemainingSentence(), "b");
    EXPECT_TRUE(Animation.Current().IsNone());
    // State phase (1 + 9 jobs), the 200-pixel line (11 steps to the target
    // and 1 that hands over to the next phase), the phase on S (9 steps).
    EXPECT_EQ(Jobs, 1 + 9 + 12 + 9);
    ASSERT_FALSE(Positions.empty());
    EXPECT_EQ(Positions.front(), (TPoint{100, 100}));
    EXPECT_EQ(Positions.back(), (TPoint{100, 300}));
}

TEST_F(AnimationTest, HundredPixelLineReachesTheTargetAtStepSix)
{
    TState* First = PutState(Machine, 100, 100);
    TState* Target = PutState(Machine, 200, 100);
    TTransition* Line = PutTransition(Machine, First, Target, "a");
    Start("a");
    ASSERT_TRUE(RunNextJob());  // the first state phase starts
    while (!Animation.Current().Transition()) ASSERT_TRUE(RunNextJob());
    ASSERT_EQ(Animation.Current().Transition(), Line);
    EXPECT_EQ(Animation.RemainingSentence(), "");
    EXPECT_EQ(Positions.back(), (TPoint{100, 100}));  // the transition phase starts on the source

    Positions.clear();
    for (int Step = 1; Step <= 6; ++Step) {
        ASSERT_TRUE(RunNextJob());
        EXPECT_EQ(Animation.TransitionStep(), Step);
        EXPECT_EQ(Animation.TransitionFrame(), Step % AnimTransitionFrames);
        EXPECT_EQ(Animation.Current().Transition(), Line);
    }
    EXPECT_EQ(Positions, (std::vector<TPoint>{{120, 100}, {140, 100}, {160, 100}, {180, 100}, {200, 100},
                                              {200, 100}}));
    // The seventh job hands over to the state phase on the target.
    ASSERT_TRUE(RunNextJob());
    EXPECT_EQ(Animation.Current().State(), Target);
    EXPECT_EQ(Animation.StateTicks(), 0);
}

TEST_F(AnimationTest, LoopTakesTwelveStepsThenHandsOver)
{
    TState* First = PutState(Machine, 200, 200);
    PutTransition(Machine, First, First, "a");
    Start("a");
    ASSERT_TRUE(RunNextJob());  // the first state phase starts
    while (!Animation.Current().Transition()) ASSERT_TRUE(RunNextJob());
    int TransitionJobs = 0;
    while (Animation.Current().Transition()) {
        ASSERT_TRUE(RunNextJob());
        ++TransitionJobs;
    }
    EXPECT_EQ(TransitionJobs, 13);
    EXPECT_EQ(Animation.Current().State(), First);
}

TEST_F(AnimationTest, WithoutMarkerPicturesAStatePhaseIsOneStep)
{
    TTestLibrary Bare(false);
    ASSERT_TRUE(Bare.Loaded);
    TMachine M(TSymbolSet::FromText("a"), Bare.Library.get());
    TState* First = PutState(M, 100, 100);
    TState* S = PutState(M, 300, 100);
    PutTransition(M, First, S, "a");
    TAnimation MAnimation;
    MAnimation.Start(M, Bare.Library.get(), "a", [this] { ++Finished; }, {}, &Renderer);
    ASSERT_TRUE(RunNextJob(MAnimation));
    ASSERT_TRUE(RunNextJob(MAnimation));
    ASSERT_EQ(MAnimation.Current().Transition(), First->Transitions.front().get());
    EXPECT_EQ(MAnimation.TransitionFrame(), 0);
    ASSERT_TRUE(RunNextJob(MAnimation));
    EXPECT_EQ(MAnimation.TransitionStep(), 1);
    EXPECT_EQ(MAnimation.TransitionFrame(), 0);  // no marker item: the frame stays 0
    Renderer.RemoveJobs(&MAnimation);
}

TEST_F(AnimationTest, StopDuringATransitionEndsAtOnceAndTheQueuedStepSchedulesNothing)
{
    TState* First = PutState(Machine, 100, 100);
    TState* S = PutState(Machine, 300, 100);
    PutTransition(Machine, First, S, "a");
    Start("a");
    ASSERT_TRUE(RunNextJob());  // the first state phase starts
    while (!Animation.Current().Transition()) ASSERT_TRUE(RunNextJob());

    Animation.Stop();
    EXPECT_EQ(Finished, 1);
    EXPECT_FALSE(Animation.IsRunning());
    // The step already queued still runs once, asks for a redraw and ends the chain.
    EXPECT_TRUE(RunNextJob());
    EXPECT_FALSE(RunNextJob());
    EXPECT_EQ(Finished, 1);

    Animation.Stop();  // nothing runs: no second report
    EXPECT_EQ(Finished, 1);
}

// ---- With a live render thread (the main thread runs an event loop). ----

namespace {

// Spins the event loop until Done or the guard time passes; false on time-out.
bool WaitFor(const std::function<bool()>& Done, int GuardMs = 20000)
{
    QElapsedTimer Timer;
    Timer.start();
    while (!Done()) {
        if (Timer.elapsed() > GuardMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

class LiveAnimationTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Pictures.Loaded);
        Renderer.Start();
    }
    void TearDown() override
    {
        Renderer.RemoveJobs(&Animation);
        Renderer.Stop();
    }

    TTestLibrary Pictures;
    std::atomic<int> Redraws{0};
    TRenderer Renderer{[this] { ++Redraws; }};
    TMachine Machine{TSymbolSet::FromText("ab"), Pictures.Library.get()};
    TAnimation Animation;
};

}  // namespace

TEST_F(LiveAnimationTest, WalksTheSentenceToTheEnd)
{
    TState* A = PutState(Machine, 100, 100);
    TState* B = PutState(Machine, 200, 100);
    TState* C = PutState(Machine, 200, 200, skAccept);
    PutTransition(Machine, A, B, "a");
    PutTransition(Machine, B, C, "b");
    PutTransition(Machine, C, C, "ab");
    std::atomic<int> Finished{0};
    std::atomic<int> LastX{0}, LastY{0};
    Animation.Start(
        Machine, Pictures.Library.get(), "abb", [&] { ++Finished; },
        [&](int X, int Y) {
            LastX = X;
            LastY = Y;
        },
        &Renderer);
    ASSERT_TRUE(WaitFor([&] { return Finished > 0; }));
    EXPECT_EQ(Finished, 1);
    EXPECT_FALSE(Animation.IsRunning());
    EXPECT_EQ(Animation.RemainingSentence(), "");
    EXPECT_EQ(Animation.Current().State(), C);
    EXPECT_EQ(LastX, 200);
    EXPECT_EQ(LastY, 200);
    EXPECT_GT(Redraws, 10);
}

TEST_F(LiveAnimationTest, StopThenRestartRunsOnlyTheNewChain)
{
    TState* A = PutState(Machine, 100, 100);
    TState* B = PutState(Machine, 400, 100);
    PutTransition(Machine, A, B, "a");
    std::atomic<int> Finished{0};
    Animation.Start(Machine, Pictures.Library.get(), "a", [&] { ++Finished; }, {}, &Renderer);
    ASSERT_TRUE(WaitFor([&] { return Animation.Current().Transition() != nullptr; }));

    Animation.Stop();
    EXPECT_EQ(Finished, 1);  // reported at once, in this thread
    EXPECT_FALSE(Animation.IsRunning());

    // Restarted at once: the stopped chain's queued step must not drive the
    // new one, which shows every one of its ten positions on the first state.
    std::atomic<int> Positions{0};
    std::atomic<int> Again{0};
    Animation.Start(Machine, Pictures.Library.get(), "", [&] { ++Again; }, [&](int, int) { ++Positions; }, &Renderer);
    ASSERT_TRUE(WaitFor([&] { return Again > 0; }));
    EXPECT_EQ(Again, 1);
    EXPECT_EQ(Positions, AnimStateFrames + 2);
    EXPECT_EQ(Finished, 1);
}
