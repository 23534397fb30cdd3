#include "render/renderer.h"

#include "base/platform.h"

#include <QSocketNotifier>

#include <chrono>
#include <deque>
#include <exception>

// ---- queue ----------------------------------------------------------------

bool TPriorityQueueItem::Execute()
{
    bool Redraw = false;
    if (Job)
        Job(Redraw);
    return Redraw;
}

void FreeItemList(std::unique_ptr<TPriorityQueueItem> Head)
{
    while (Head)
        Head = std::move(Head->Next);
}

TPriorityQueue::~TPriorityQueue()
{
    FreeItemList(std::move(Head));
}

void TPriorityQueue::Insert(const void* Data, TRenderJob Job, TTimeStamp Due)
{
    auto Item = std::make_unique<TPriorityQueueItem>();
    Item->Due = Due;
    Item->Data = Data;
    Item->Job = std::move(Job);

    // Pass every item due at or before the new one: equal due times keep
    // the order they were added in.
    std::unique_ptr<TPriorityQueueItem>* Link = &Head;
    while (*Link && (*Link)->IsDue(Due))
        Link = &(*Link)->Next;
    Item->Next = std::move(*Link);
    *Link = std::move(Item);
}

std::unique_ptr<TPriorityQueueItem> TPriorityQueue::TakeDueItem(TTimeStamp Now)
{
    if (!Head || !Head->IsDue(Now))
        return nullptr;
    auto Item = std::move(Head);
    Head = std::move(Item->Next);
    return Item;
}

std::unique_ptr<TPriorityQueueItem> TPriorityQueue::TakeItemsOf(const void* Data)
{
    std::unique_ptr<TPriorityQueueItem> Taken;
    std::unique_ptr<TPriorityQueueItem>* Tail = &Taken;
    std::unique_ptr<TPriorityQueueItem>* Link = &Head;
    while (*Link) {
        if ((*Link)->Data != Data) {
            Link = &(*Link)->Next;
            continue;
        }
        auto Item = std::move(*Link);
        *Link = std::move(Item->Next);
        *Tail = std::move(Item);
        Tail = &(*Tail)->Next;
    }
    return Taken;
}

// ---- hand-over to the main thread ------------------------------------------

enum class TCallPhase { Pending, Running, Done, Abandoned };

// One call waiting for the main thread.
struct TSyncCall {
    std::function<void()> Method;
    TCallPhase Phase = TCallPhase::Pending;
    std::exception_ptr Error;
};

namespace {

thread_local const TRenderer* CurrentRenderer = nullptr;  // set in the render thread

std::size_t CountItems(const TPriorityQueueItem* Item)
{
    std::size_t Count = 0;
    for (; Item; Item = Item->Next.get())
        ++Count;
    return Count;
}

}  // namespace

// Shared with the functors posted to the main thread, so a posted call that
// arrives after the renderer is gone finds nothing to run.
struct TSyncState {
    std::mutex Mutex;
    std::condition_variable Changed;  // any change below, and the stop request
    std::atomic<bool> Stopping{false};
    std::deque<std::shared_ptr<TSyncCall>> Pending;
    bool JobRunning = false;
    const void* RunningData = nullptr;
};

namespace {

// Main thread: runs the calls that are waiting and wakes their callers.
void RunPendingCalls(TSyncState& Sync)
{
    std::unique_lock Guard(Sync.Mutex);
    while (!Sync.Pending.empty()) {
        auto Call = std::move(Sync.Pending.front());
        Sync.Pending.pop_front();
        if (Call->Phase != TCallPhase::Pending)
            continue;
        Call->Phase = TCallPhase::Running;
        Guard.unlock();
        try {
            Call->Method();
        } catch (...) {
            Call->Error = std::current_exception();
        }
        Guard.lock();
        Call->Phase = TCallPhase::Done;
        Sync.Changed.notify_all();
    }
}

void AbandonPendingCalls(TSyncState& Sync)
{
    for (auto& Call : Sync.Pending)
        Call->Phase = TCallPhase::Abandoned;
    Sync.Pending.clear();
}

}  // namespace

// Other threads wake the main thread's event loop by writing a byte into a
// pipe that a socket notifier of the main thread watches. No Qt object is
// shared between the threads, so every hand-over goes through our own mutex
// (and a thread checker can follow it, unlike an uninstrumented event queue).
class TMainThreadWaker {
public:
    explicit TMainThreadWaker(std::shared_ptr<TSyncState> Sync)
    {
        if (!Pipe.IsOpen())
            return;  // synchronized calls from other threads then wait for Stop
        Notifier = std::make_unique<QSocketNotifier>(Pipe.Handle(), QSocketNotifier::Read);
        QObject::connect(Notifier.get(), &QSocketNotifier::activated, [this, Sync] {
            Pipe.Drain();
            RunPendingCalls(*Sync);
        });
    }
    TMainThreadWaker(const TMainThreadWaker&) = delete;
    TMainThreadWaker& operator=(const TMainThreadWaker&) = delete;

    ~TMainThreadWaker()
    {
        Notifier.reset();  // before the pipe it watches
    }

    // Any thread.
    void Wake()
    {
        Pipe.Signal();
    }

private:
    Platform::TWakePipe Pipe;
    std::unique_ptr<QSocketNotifier> Notifier;
};

// ---- renderer ---------------------------------------------------------------

TRenderer::TRenderer(std::function<void()> DoRedraw, TClock Clock)
    : DoRedraw(std::move(DoRedraw)),
      Clock(Clock ? std::move(Clock) : TClock(CurrentTimeStamp)),
      Sync(std::make_shared<TSyncState>()),
      Waker(std::make_unique<TMainThreadWaker>(Sync)),
      MainThreadId(std::this_thread::get_id())
{
}

TRenderer::~TRenderer()
{
    Stop();
}

void TRenderer::Start()
{
    if (Started || Sync->Stopping)
        return;
    Started = true;
    Thread = std::thread([this] { Execute(); });
}

void TRenderer::Stop()
{
    {
        std::lock_guard Guard(Sync->Mutex);
        Sync->Stopping = true;
        AbandonPendingCalls(*Sync);
    }
    Sync->Changed.notify_all();
    if (IsRenderThread())
        return;  // a job cannot wait for its own thread; the owner joins later
    if (Thread.joinable())
        Thread.join();
}

void TRenderer::AddJob(const void* Data, TRenderJob Job, TTimeStamp Due)
{
    std::lock_guard Guard(Lock);
    Queue.Insert(Data, std::move(Job), Due);
}

void TRenderer::AddJobIn(const void* Data, TRenderJob Job, int Milliseconds)
{
    AddJob(Data, std::move(Job), AddMilliseconds(Clock(), Milliseconds));
}

std::size_t TRenderer::RemoveJobs(const void* Data)
{
    std::size_t Removed = 0;
    bool WasRunning = false;
    do {
        std::unique_ptr<TPriorityQueueItem> Taken;
        {
            std::lock_guard QueueGuard(Lock);
            Taken = Queue.TakeItemsOf(Data);
            std::lock_guard SyncGuard(Sync->Mutex);
            WasRunning = Sync->JobRunning && Sync->RunningData == Data;
        }
        Removed += CountItems(Taken.get());
        FreeItemList(std::move(Taken));  // outside Lock: jobs may hold anything
        if (!WasRunning || IsRenderThread())
            break;

        // The running job may be waiting for the main thread; serve it here,
        // or this wait would never end. Then look again: the job may have
        // rescheduled itself.
        std::unique_lock Guard(Sync->Mutex);
        while (Sync->JobRunning && Sync->RunningData == Data) {
            if (IsMainThread() && !Sync->Pending.empty()) {
                Guard.unlock();
                RunPendingCalls(*Sync);
                Guard.lock();
                continue;
            }
            Sync->Changed.wait(Guard);
        }
    } while (WasRunning);
    return Removed;
}

std::unique_ptr<TPriorityQueueItem> TRenderer::TakeJobs(const void* Data)
{
    std::lock_guard Guard(Lock);
    return Queue.TakeItemsOf(Data);
}

void TRenderer::RequestRedraw()
{
    RedrawRequested = true;
}

void TRenderer::RequestResize()
{
    ResizeRequested = true;
}

void TRenderer::SetOnResize(std::function<void()> Handler)
{
    OnResize = std::move(Handler);
    HasOnResize = bool(OnResize);
}

bool TRenderer::CallSynchronized(std::function<void()> Method)
{
    if (!Method)
        return true;
    if (IsMainThread()) {
        Method();
        return true;
    }

    auto Call = std::make_shared<TSyncCall>();
    Call->Method = std::move(Method);
    std::unique_lock Guard(Sync->Mutex);
    if (Sync->Stopping)
        return false;
    Sync->Pending.push_back(Call);
    // Woken under the mutex: Stop sets Stopping under it before the waker
    // can be destroyed, so the waker is alive here.
    Waker->Wake();
    Sync->Changed.notify_all();  // a main thread waiting in RemoveJobs serves it
    Sync->Changed.wait(Guard, [&] {
        return Call->Phase == TCallPhase::Done || Call->Phase == TCallPhase::Abandoned;
    });
    if (Call->Phase == TCallPhase::Abandoned)
        return false;
    if (Call->Error)
        std::rethrow_exception(Call->Error);
    return true;
}

bool TRenderer::IsMainThread() const
{
    return std::this_thread::get_id() == MainThreadId;
}

bool TRenderer::IsRenderThread() const
{
    return CurrentRenderer == this;
}

void TRenderer::Execute()
{
    CurrentRenderer = this;
    while (!Sync->Stopping)
        RunOnePass();
    CurrentRenderer = nullptr;
}

// A failing job or handler must not end the thread: the pass goes on.
void TRenderer::RunOnePass()
{
    try {
        if (ResizeRequested.exchange(false) && HasOnResize)
            // OnResize is read in the main thread, where it is set.
            CallSynchronized([this] {
                if (OnResize)
                    OnResize();
            });
    } catch (...) {
    }

    bool Redraw = false;
    RunDueJob(Redraw);

    try {
        if ((RedrawRequested.exchange(false) || Redraw) && DoRedraw)
            CallSynchronized(DoRedraw);
    } catch (...) {
    }

    SleepOnePass();
}

void TRenderer::RunDueJob(bool& Redraw)
{
    std::unique_ptr<TPriorityQueueItem> Item;
    {
        std::lock_guard QueueGuard(Lock);
        Item = Queue.TakeDueItem(Clock());
        if (!Item)
            return;
        std::lock_guard SyncGuard(Sync->Mutex);
        Sync->JobRunning = true;
        Sync->RunningData = Item->Data;
    }
    try {
        Redraw = Item->Execute();
    } catch (...) {
    }
    // Freed before the job counts as ended: RemoveJobs waiters may destroy
    // what the job holds.
    Item.reset();
    {
        std::lock_guard SyncGuard(Sync->Mutex);
        Sync->JobRunning = false;
        Sync->RunningData = nullptr;
    }
    Sync->Changed.notify_all();
}

void TRenderer::SleepOnePass()
{
    std::unique_lock Guard(Sync->Mutex);
    Sync->Changed.wait_for(Guard, std::chrono::milliseconds(10), [&] { return Sync->Stopping.load(); });
}
