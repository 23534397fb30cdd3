// The job queue (ordering by due time on the monotonic clock) and the render
// thread: passes, redraw and resize requests, calls into the main thread, and
// shutting down in every state without hanging.
#include "render/renderer.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// ---- time stamps and the queue (values only, no thread) ---------------------

TEST(TimeStampTest, AddMillisecondsMovesEitherWay)
{
    EXPECT_EQ(AddMilliseconds({1000}, 40), TTimeStamp{1040});
    EXPECT_EQ(AddMilliseconds({1000}, -1001), TTimeStamp{-1});
    // Far past a day or the 32-bit range: one count of milliseconds, no carry.
    EXPECT_EQ(AddMilliseconds({86399995}, 40), TTimeStamp{86400035});
    EXPECT_EQ(AddMilliseconds({std::int64_t{1} << 40}, 5), TTimeStamp{(std::int64_t{1} << 40) + 5});
}

// Due times come from the monotonic clock: a wall clock set back (by hand,
// by time sync, at the end of daylight saving) must not hold the animation
// and the pulse up by the size of the step.
TEST(TimeStampTest, CurrentStampFollowsTheMonotonicClock)
{
    using namespace std::chrono;
    const auto Steady = [] { return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count(); };
    const auto Before = Steady();
    const TTimeStamp Now = CurrentTimeStamp();
    const auto After = Steady();
    EXPECT_GE(Now.Ms, Before);
    EXPECT_LE(Now.Ms, After);
}

TEST(PriorityQueueItemTest, IsDueAtAndAfterItsTime)
{
    const struct {
        std::int64_t Due, Now;
        bool Expected;
    } Cases[] = {{500, 500, true}, {500, 499, false}, {500, 501, true}, {-5, -6, false}, {86400035, 86399999, false}};
    for (const auto& Case : Cases) {
        TPriorityQueueItem Item;
        Item.Due = {Case.Due};
        EXPECT_EQ(Item.IsDue({Case.Now}), Case.Expected) << Case.Due << " at " << Case.Now;
    }
}

// Takes everything due at Now and runs it, recording the names the jobs log.
std::vector<std::string> Drain(TPriorityQueue& Queue, TTimeStamp Now, std::vector<std::string>& Log)
{
    while (auto Item = Queue.TakeDueItem(Now))
        Item->Execute();
    return Log;
}

TRenderJob Logging(std::vector<std::string>& Log, std::string Name)
{
    return [&Log, Name](bool&) { Log.push_back(Name); };
}

TEST(PriorityQueueTest, OrdersByDueKeepingEqualDueTimesInOrderAdded)
{
    std::vector<std::string> Log;
    TPriorityQueue Queue;
    Queue.Insert(nullptr, Logging(Log, "a"), {100});
    Queue.Insert(nullptr, Logging(Log, "b"), {100});
    Queue.Insert(nullptr, Logging(Log, "late"), {200});
    Queue.Insert(nullptr, Logging(Log, "c"), {100});
    Queue.Insert(nullptr, Logging(Log, "early"), {50});
    EXPECT_EQ(Queue.GetHead()->Due, TTimeStamp{50});

    EXPECT_EQ(Queue.TakeDueItem({49}), nullptr);
    EXPECT_EQ(Drain(Queue, {100}, Log), (std::vector<std::string>{"early", "a", "b", "c"}));
    EXPECT_EQ(Drain(Queue, {200}, Log).back(), "late");
    EXPECT_TRUE(Queue.IsEmpty());
    EXPECT_EQ(Queue.TakeDueItem({300}), nullptr);
}

TEST(PriorityQueueTest, JobReschedulingItselfGoesBehindEverythingDueEarlier)
{
    std::vector<std::string> Log;
    TPriorityQueue Queue;
    const TTimeStamp Start{1000};
    Queue.Insert(nullptr,
                 [&](bool& Redraw) {
                     Log.push_back("step 1");
                     Redraw = true;
                     Queue.Insert(nullptr, Logging(Log, "step 2"), AddMilliseconds(Start, 80));
                 },
                 Start);
    Queue.Insert(nullptr, Logging(Log, "at +80"), AddMilliseconds(Start, 80));
    Queue.Insert(nullptr, Logging(Log, "at +50"), AddMilliseconds(Start, 50));
    Queue.Insert(nullptr, Logging(Log, "at +120"), AddMilliseconds(Start, 120));

    auto First = Queue.TakeDueItem(Start);
    ASSERT_NE(First, nullptr);
    EXPECT_TRUE(First->Execute());
    EXPECT_EQ(Drain(Queue, AddMilliseconds(Start, 200), Log),
              (std::vector<std::string>{"step 1", "at +50", "at +80", "step 2", "at +120"}));
}

TEST(PriorityQueueTest, TakeItemsOfUnlinksOnlyThatObjectsJobs)
{
    std::vector<std::string> Log;
    TPriorityQueue Queue;
    int A = 0, B = 0;
    Queue.Insert(&A, Logging(Log, "a1"), {1});
    Queue.Insert(&B, Logging(Log, "b1"), {2});
    Queue.Insert(&A, Logging(Log, "a2"), {3});
    Queue.Insert(&B, Logging(Log, "b2"), {4});

    auto Taken = Queue.TakeItemsOf(&A);
    ASSERT_NE(Taken, nullptr);
    ASSERT_NE(Taken->Next, nullptr);
    EXPECT_EQ(Taken->Next->Next, nullptr);
    FreeItemList(std::move(Taken));
    EXPECT_EQ(Drain(Queue, {9}, Log), (std::vector<std::string>{"b1", "b2"}));
}

TEST(PriorityQueueTest, ItemWithoutJobAsksForNoRedraw)
{
    TPriorityQueueItem Item;
    EXPECT_FALSE(Item.Execute());
}

TEST(PriorityQueueTest, LongQueueIsFreedWithoutDeepRecursion)
{
    TPriorityQueue Queue;
    // Decreasing due times put each item at the head: a cheap long list.
    for (int Time = 1000000; Time > 0; --Time)
        Queue.Insert(nullptr, {}, {Time});
    EXPECT_EQ(Queue.GetHead()->Due.Ms, 1);
}

// ---- the render thread ------------------------------------------------------

// Turns a hang into a quick failure: ends the program unless disarmed (by
// going out of scope) within a generous time.
class TWatchdog {
public:
    explicit TWatchdog(const char* What)
        : Thread([this, What] {
              std::unique_lock Guard(Mutex);
              if (!Disarmed.wait_for(Guard, 60s, [this] { return Done; })) {
                  std::fprintf(stderr, "hang: %s\n", What);
                  std::_Exit(3);
              }
          })
    {
    }
    ~TWatchdog()
    {
        {
            std::lock_guard Guard(Mutex);
            Done = true;
        }
        Disarmed.notify_all();
        Thread.join();
    }

private:
    std::mutex Mutex;
    std::condition_variable Disarmed;
    bool Done = false;
    std::thread Thread;
};

// A renderer with a hand-driven clock and a log of what ran where.
class RendererTest : public testing::Test {
protected:
    std::atomic<std::int64_t> ClockTime{1000};
    std::atomic<int> Draws{0};
    std::thread::id MainThread = std::this_thread::get_id();
    std::mutex LogMutex;
    std::vector<std::string> Log;
    std::unique_ptr<TRenderer> Renderer = std::make_unique<TRenderer>(
        [this] {
            EXPECT_EQ(std::this_thread::get_id(), MainThread);
            ++Draws;
            Note("draw");
        },
        [this] { return TTimeStamp{ClockTime.load()}; });

    void Note(const std::string& Entry)
    {
        std::lock_guard Guard(LogMutex);
        Log.push_back(Entry);
    }

    std::vector<std::string> Logged()
    {
        std::lock_guard Guard(LogMutex);
        return Log;
    }

    TTimeStamp Now() const { return {ClockTime.load()}; }

    // Serves the main thread's events until Condition holds; the time limit
    // only guards against a hang.
    static bool ProcessEventsUntil(const std::function<bool()>& Condition)
    {
        const auto Limit = std::chrono::steady_clock::now() + 20s;
        while (!Condition()) {
            if (std::chrono::steady_clock::now() > Limit)
                return false;
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }

    // Waits without serving any event, as a main thread busy elsewhere would.
    static bool SpinUntil(const std::atomic<bool>& Flag)
    {
        const auto Limit = std::chrono::steady_clock::now() + 20s;
        while (!Flag) {
            if (std::chrono::steady_clock::now() > Limit)
                return false;
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }

    // Returns once the thread has made at least Count more passes: a chain of
    // jobs, one per pass, each adding the next.
    void WaitForPasses(int Count)
    {
        std::atomic<int> Remaining{Count};
        std::function<void(bool&)> Step = [&](bool&) {
            if (--Remaining > 0)
                Renderer->AddJob(&Remaining, Step, Now());
        };
        Renderer->AddJob(&Remaining, Step, Now());
        ASSERT_TRUE(ProcessEventsUntil([&] { return Remaining == 0; }));
        Renderer->RemoveJobs(&Remaining);  // waits until the last step has ended
    }

    TRenderJob LoggingJob(std::string Name, bool Redraw)
    {
        return [this, Name, Redraw](bool& RedrawOut) {
            Note(Name);
            RedrawOut = Redraw;
        };
    }
};

TEST_F(RendererTest, SeveralRedrawRequestsInOnePassGiveOneDraw)
{
    Renderer->RequestRedraw();
    Renderer->RequestRedraw();
    Renderer->RequestRedraw();
    Renderer->Start();
    EXPECT_TRUE(Renderer->IsStarted());
    ASSERT_TRUE(ProcessEventsUntil([&] { return Draws == 1; }));
    WaitForPasses(3);
    EXPECT_EQ(Draws, 1);

    Renderer->RequestRedraw();  // from another thread as well
    ASSERT_TRUE(ProcessEventsUntil([&] { return Draws == 2; }));
    std::thread([&] { Renderer->RequestRedraw(); }).join();
    ASSERT_TRUE(ProcessEventsUntil([&] { return Draws == 3; }));
    WaitForPasses(3);
    EXPECT_EQ(Draws, 3);
}

TEST_F(RendererTest, IdlePassesDoNothing)
{
    Renderer->SetOnResize([&] { Note("resize"); });
    Renderer->Start();
    WaitForPasses(5);
    EXPECT_TRUE(Logged().empty());
}

TEST_F(RendererTest, ResizeRunsInTheMainThreadBeforeThatPassesJobAndDraw)
{
    std::atomic<bool> ResizeInMainThread{false}, JobInMainThread{true};
    Renderer->SetOnResize([&] {
        ResizeInMainThread = std::this_thread::get_id() == MainThread;
        Note("resize");
    });
    Renderer->AddJob(nullptr,
                     [&](bool& Redraw) {
                         JobInMainThread = std::this_thread::get_id() == MainThread;
                         Note("job");
                         Redraw = true;
                     },
                     Now());
    Renderer->RequestResize();
    Renderer->Start();
    ASSERT_TRUE(ProcessEventsUntil([&] { return Logged().size() >= 3; }));
    EXPECT_EQ(Logged(), (std::vector<std::string>{"resize", "job", "draw"}));
    EXPECT_TRUE(ResizeInMainThread);
    EXPECT_FALSE(JobInMainThread);

    // Without a handler the request is simply used up.
    Renderer->SetOnResize({});
    Renderer->RequestResize();
    WaitForPasses(3);
    EXPECT_EQ(Logged().size(), 3u);
}

TEST_F(RendererTest, RunsOneDueJobPerPassInDueOrder)
{
    Renderer->AddJob(nullptr, LoggingJob("a", true), Now());
    Renderer->AddJob(nullptr, LoggingJob("b", true), Now());
    Renderer->AddJob(nullptr, LoggingJob("c", true), Now());
    Renderer->AddJob(nullptr, LoggingJob("first", true), AddMilliseconds(Now(), -1));
    Renderer->AddJob(nullptr, LoggingJob("later", false), AddMilliseconds(Now(), 100));
    Renderer->Start();
    ASSERT_TRUE(ProcessEventsUntil([&] { return Draws == 4; }));
    WaitForPasses(3);
    EXPECT_EQ(Logged(), (std::vector<std::string>{"first", "draw", "a", "draw", "b", "draw", "c", "draw"}));

    ClockTime += 100;  // the job waits for its due time, then runs without a draw
    ASSERT_TRUE(ProcessEventsUntil([&] { return Logged().size() == 9; }));
    EXPECT_EQ(Logged().back(), "later");
    WaitForPasses(2);
    EXPECT_EQ(Draws, 4);
}

TEST_F(RendererTest, JobAddedInSomeMillisecondsRunsOnceTheClockGetsThere)
{
    ClockTime = 86399995;
    Renderer->AddJobIn(nullptr, LoggingJob("step", false), 40);
    Renderer->Start();
    ClockTime = 86400034;
    WaitForPasses(2);
    EXPECT_TRUE(Logged().empty());
    ClockTime = 86400035;
    ASSERT_TRUE(ProcessEventsUntil([&] { return Logged().size() == 1; }));
}

TEST_F(RendererTest, CallSynchronizedRunsInTheMainThread)
{
    bool RanAtOnce = false;
    EXPECT_TRUE(Renderer->CallSynchronized([&] { RanAtOnce = true; }));
    EXPECT_TRUE(RanAtOnce);
    EXPECT_TRUE(Renderer->CallSynchronized({}));  // an unset method does nothing

    std::atomic<bool> InMainThread{false}, JobDone{false};
    std::atomic<int> Value{0};
    Renderer->AddJob(nullptr,
                     [&](bool&) {
                         const bool Ran = Renderer->CallSynchronized([&] {
                             InMainThread = std::this_thread::get_id() == MainThread;
                             Value = 1;
                         });
                         // The method has finished by the time the call returns.
                         if (Ran && Value == 1)
                             Value = 2;
                         try {
                             Renderer->CallSynchronized([] { throw std::runtime_error("failed"); });
                         } catch (const std::runtime_error&) {
                             Note("passed on");
                         }
                         JobDone = true;
                     },
                     Now());
    Renderer->Start();
    ASSERT_TRUE(ProcessEventsUntil([&] { return JobDone.load(); }));
    EXPECT_TRUE(InMainThread);
    EXPECT_EQ(Value, 2);
    EXPECT_EQ(Logged(), std::vector<std::string>{"passed on"});

    // Any other thread is served the same way.
    std::atomic<bool> OtherDone{false}, OtherInMainThread{false};
    std::thread Other([&] {
        Renderer->CallSynchronized([&] { OtherInMainThread = std::this_thread::get_id() == MainThread; });
        OtherDone = true;
    });
    ASSERT_TRUE(ProcessEventsUntil([&] { return OtherDone.load(); }));
    Other.join();
    EXPECT_TRUE(OtherInMainThread);
}

TEST_F(RendererTest, FailingJobDoesNotEndTheThread)
{
    Renderer->AddJob(nullptr, [](bool&) { throw std::runtime_error("job failed"); }, Now());
    Renderer->AddJob(nullptr, LoggingJob("next", true), Now());
    Renderer->Start();
    ASSERT_TRUE(ProcessEventsUntil([&] { return Draws == 1; }));
    EXPECT_EQ(Logged(), (std::vector<std::string>{"next", "draw"}));
}

TEST_F(RendererTest, RemoveJobsDropsPendingJobsOfThatObjectOnly)
{
    int A = 0, B = 0;
    std::atomic<bool> FirstDone{false};
    std::atomic<std::size_t> RemovedFromJob{0};
    Renderer->AddJob(&A,
                     [&](bool&) {
                         // From a job, even one of the same object: no waiting.
                         RemovedFromJob = Renderer->RemoveJobs(&A);
                         FirstDone = true;
                     },
                     Now());
    Renderer->AddJob(&A, LoggingJob("a2", false), AddMilliseconds(Now(), 100));
    Renderer->AddJob(&A, LoggingJob("a3", false), AddMilliseconds(Now(), 100));
    Renderer->AddJob(&B, LoggingJob("b", false), AddMilliseconds(Now(), 100));
    Renderer->Start();
    ASSERT_TRUE(ProcessEventsUntil([&] { return FirstDone.load(); }));
    EXPECT_EQ(RemovedFromJob, 2u);

    Renderer->AddJob(&A, LoggingJob("a4", false), AddMilliseconds(Now(), 100));
    EXPECT_EQ(Renderer->RemoveJobs(&A), 1u);
    EXPECT_EQ(Renderer->RemoveJobs(&A), 0u);
    ClockTime += 100;
    ASSERT_TRUE(ProcessEventsUntil([&] { return !Logged().empty(); }));
    WaitForPasses(2);
    EXPECT_EQ(Logged(), std::vector<std::string>{"b"});
}

// The running job waits for the main thread while the main thread removes
// its jobs: RemoveJobs must serve that call, wait for the job to end, and
// also drop the job's rescheduled successor.
TEST_F(RendererTest, RemoveJobsWaitsForTheRunningJobWithoutDeadlock)
{
    int Object = 0;
    std::atomic<bool> Entered{false}, Served{false}, Finished{false};
    std::atomic<int> Runs{0};
    TRenderJob Step = [&](bool&) {
        ++Runs;
        Entered = true;
        Renderer->CallSynchronized([&] { Served = true; });
        Renderer->AddJob(&Object, Step, AddMilliseconds(Now(), 80));  // never due here
        std::this_thread::sleep_for(5ms);  // widen the window for a wrong early return
        Finished = true;
    };
    Renderer->AddJob(&Object, Step, Now());
    Renderer->Start();
    ASSERT_TRUE(SpinUntil(Entered));

    {
        TWatchdog Guard("RemoveJobs while the job waits for the main thread");
        EXPECT_EQ(Renderer->RemoveJobs(&Object), 1u);
    }
    EXPECT_TRUE(Served);
    EXPECT_TRUE(Finished);
    WaitForPasses(3);
    EXPECT_EQ(Runs, 1);
}

// ---- shutting down ------------------------------------------------------------

// What the render thread is blocked on when the main thread destroys it,
// while the main thread serves no events.
enum class TBlockedOn { JobsSynchronizedCall, Redraw };

class RendererShutdownTest : public RendererTest, public testing::WithParamInterface<TBlockedOn> {};

TEST_P(RendererShutdownTest, DestroyingWhileTheThreadWaitsForTheMainThreadEndsPromptly)
{
    std::atomic<bool> Entered{false}, MethodRan{false}, CallReturned{false}, CallResult{true};
    TRenderer* const Thread = Renderer.get();  // the job must not read the pointer being reset
    Renderer->AddJob(nullptr,
                     [&, Thread](bool& Redraw) {
                         Entered = true;
                         if (GetParam() == TBlockedOn::Redraw) {
                             Redraw = true;
                             return;
                         }
                         CallResult = Thread->CallSynchronized([&] { MethodRan = true; });
                         CallReturned = true;
                     },
                     Now());
    Renderer->Start();
    ASSERT_TRUE(SpinUntil(Entered));
    std::this_thread::sleep_for(20ms);  // most likely blocked by now; either way must work

    {
        TWatchdog Guard("destroying the renderer while it waits for the main thread");
        Renderer.reset();
    }
    if (GetParam() == TBlockedOn::JobsSynchronizedCall) {
        EXPECT_TRUE(CallReturned);
        EXPECT_FALSE(CallResult);
    }
    // The abandoned call must not run later, against destroyed objects.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(MethodRan);
    EXPECT_EQ(Draws, 0);
}

INSTANTIATE_TEST_SUITE_P(BlockedOn, RendererShutdownTest,
                         testing::Values(TBlockedOn::JobsSynchronizedCall, TBlockedOn::Redraw));

TEST_F(RendererTest, DestroyingFreesQueuedJobsWhetherStartedOrNot)
{
    for (const bool Start : {false, true}) {
        SCOPED_TRACE(Start ? "started" : "never started");
        auto Token = std::make_shared<int>(0);
        Renderer = std::make_unique<TRenderer>([&] { ++Draws; }, [this] { return Now(); });
        for (int Index = 0; Index < 3; ++Index)
            Renderer->AddJob(nullptr, [Token](bool&) { ++*Token; }, AddMilliseconds(Now(), 1000));
        Renderer->RequestRedraw();
        if (Start) {
            Renderer->Start();
            ASSERT_TRUE(ProcessEventsUntil([&] { return Draws == 1; }));
        }
        Renderer.reset();
        EXPECT_EQ(Token.use_count(), 1);
        EXPECT_EQ(*Token, 0);
        Draws = 0;
    }
}

TEST_F(RendererTest, StopIsIdempotentAndCanComeFromAJob)
{
    std::atomic<bool> StopperRan{false};
    Renderer->AddJob(nullptr,
                     [&](bool&) {
                         Renderer->Stop();  // only asks; the owner waits later
                         StopperRan = true;
                     },
                     Now());
    Renderer->AddJob(nullptr, LoggingJob("after stop", false), Now());
    Renderer->Start();
    ASSERT_TRUE(SpinUntil(StopperRan));
    Renderer->Stop();
    Renderer->Stop();
    Renderer->Start();  // a stopped renderer stays stopped
    bool OtherThreadsCall = true;
    std::thread([&] { OtherThreadsCall = Renderer->CallSynchronized([&] { Note("late call"); }); }).join();
    EXPECT_FALSE(OtherThreadsCall);  // refused at once, without the main thread
    EXPECT_TRUE(Logged().empty());
    Renderer.reset();
    EXPECT_TRUE(Logged().empty());
}

}  // namespace
