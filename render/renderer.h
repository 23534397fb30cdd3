// The render thread and its queue of timed jobs. The thread wakes every 10 ms,
// runs at most one due job and has the main thread redraw the surface when a
// job or a request asked for it. All drawing stays in the main thread.
#pragma once

#include "render/timestamp.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class TMainThreadWaker;  // wakes the main thread's event loop

// A job sets Redraw (false on entry) when the surface must be redrawn after it.
using TRenderJob = std::function<void(bool& Redraw)>;

struct TPriorityQueueItem {
    TTimeStamp Due;
    const void* Data = nullptr;  // the object the job belongs to; not owned
    TRenderJob Job;
    std::unique_ptr<TPriorityQueueItem> Next;

    // True when Due is at or before Now.
    bool IsDue(TTimeStamp Now) const { return Due <= Now; }
    // Runs the job when set; returns whether it asked for a redraw.
    bool Execute();
};

// Jobs in due order; equal due times keep the order they were added in.
class TPriorityQueue {
public:
    TPriorityQueue() = default;
    TPriorityQueue(const TPriorityQueue&) = delete;
    TPriorityQueue& operator=(const TPriorityQueue&) = delete;
    ~TPriorityQueue();

    void Insert(const void* Data, TRenderJob Job, TTimeStamp Due);
    // The head when it is due at Now, unlinked; otherwise none.
    std::unique_ptr<TPriorityQueueItem> TakeDueItem(TTimeStamp Now);
    // Unlinks every item of Data and hands them back as a list, so the caller
    // can free them (and whatever their jobs hold) outside its lock.
    std::unique_ptr<TPriorityQueueItem> TakeItemsOf(const void* Data);

    const TPriorityQueueItem* GetHead() const { return Head.get(); }
    bool IsEmpty() const { return !Head; }

private:
    std::unique_ptr<TPriorityQueueItem> Head;
};

// Frees a list iteratively; a long queue must not recurse once per item.
void FreeItemList(std::unique_ptr<TPriorityQueueItem> Head);

struct TSyncState;  // hand-over of synchronized calls between the threads

// Create it in the main thread, which must run a Qt event loop for the
// synchronized calls of other threads to be served.
//
// Shutting down: Stop() (also run by the destructor) tells the thread to end,
// abandons the synchronized calls that the main thread has not started (they
// never run), wakes the thread and waits for it. It must not be called from
// inside a synchronized call; from a job it only asks the thread to end.
class TRenderer {
public:
    using TClock = std::function<TTimeStamp()>;

    // DoRedraw is the owner's whole-surface draw, run in the main thread.
    explicit TRenderer(std::function<void()> DoRedraw, TClock Clock = CurrentTimeStamp);
    TRenderer(const TRenderer&) = delete;
    TRenderer& operator=(const TRenderer&) = delete;
    ~TRenderer();

    // The thread is created suspended; jobs added before Start wait.
    void Start();
    // Idempotent. After Stop the renderer cannot be started again.
    void Stop();
    bool IsStarted() const { return Started; }

    void AddJob(const void* Data, TRenderJob Job, TTimeStamp Due);
    void AddJobIn(const void* Data, TRenderJob Job, int Milliseconds);
    // Removes the pending jobs of Data and returns how many. Called outside
    // the render thread it also waits for a running job of Data to end
    // (serving, in the main thread, the synchronized calls that job makes),
    // so Data may be destroyed afterwards. Called from a job it does not wait.
    std::size_t RemoveJobs(const void* Data);
    // Unlinks the pending jobs of Data and hands them back unrun, in due
    // order, without waiting for a running one: for a caller that runs the
    // jobs of a renderer it never started.
    std::unique_ptr<TPriorityQueueItem> TakeJobs(const void* Data);

    void RequestRedraw();   // any thread
    void RequestResize();   // main thread
    void SetOnResize(std::function<void()> Handler);  // main thread

    // Runs Method in the main thread and returns once it finished; in the
    // main thread it runs at once. An unset Method does nothing. Returns
    // false when the call was abandoned because the renderer is stopping.
    // An exception of Method is passed on to the caller.
    bool CallSynchronized(std::function<void()> Method);

    TTimeStamp Now() const { return Clock(); }

private:
    void Execute();
    void RunOnePass();
    void RunDueJob(bool& Redraw);
    bool IsMainThread() const;
    bool IsRenderThread() const;
    void SleepOnePass();

    TPriorityQueue Queue;
    std::function<void()> DoRedraw;  // set once, read by the render thread
    TClock Clock;                    // set once, read by any thread
    std::mutex Lock;                 // guards Queue only
    std::atomic<bool> RedrawRequested{false};
    std::atomic<bool> ResizeRequested{false};
    std::function<void()> OnResize;  // main thread only
    std::atomic<bool> HasOnResize{false};  // lets the render thread skip an unset handler

    std::shared_ptr<TSyncState> Sync;
    std::unique_ptr<TMainThreadWaker> Waker;  // lives in the main thread
    std::thread::id MainThreadId;
    std::thread Thread;
    std::atomic<bool> Started{false};
};
