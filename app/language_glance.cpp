/*
 * Finds sample sentences and the language size of the open machine on a worker thread and shows
 * them in a message box. Show copies the machine's runs into a table under the machine lock and
 * starts the thread, which works on that table alone. The thread's finished signal is queued to
 * the window's thread, where Done compares the machine with the one copied and either shows the
 * result or calls Show again. A non-null Worker means that a run is under way.
 */
#include "app/language_glance.h"

#include <new>

#include <QObject>
#include <QThread>

#include "app/document.h"
#include "app/machine_shape.h"
#include "app/user_interface.h"
#include "model/machine.h"
#include "model/run_table.h"

// One run of the calculation. The thread writes Result and OutOfMemory through a plain pointer to
// this object, and Done reads them only after waiting for the thread, so they need no lock.
struct TLanguageGlanceFeature::TWorker {
    // Told, on the window's thread, that the worker is done.
    QObject* Context = new QObject;
    std::unique_ptr<QThread> Thread;
    // What the snapshot was taken of, to tell a stale result.
    const TMachine* Machine = nullptr;
    // Compared together with the address, which alone would miss an edit in place or a new machine
    // allocated where the old one was.
    std::uint64_t Shape = 0;
    TLanguageGlance Result;
    bool OutOfMemory = false;

    TWorker() = default;
    TWorker(const TWorker&) = delete;
    TWorker& operator=(const TWorker&) = delete;
    ~TWorker() {
        // There is no thread when taking the snapshot ran out of memory.
        if (Thread) Thread->wait();
        // Its queued notice goes with it.
        delete Context;
    }
};

TLanguageGlanceFeature::TLanguageGlanceFeature(TFeatureContext Context) : Context(std::move(Context)) {}

TLanguageGlanceFeature::~TLanguageGlanceFeature() {
    Detach();
}

// Blocks until a running calculation ends. A second call, such as the destructor's, finds no
// worker and does nothing more.
void TLanguageGlanceFeature::Detach() {
    Detached = true;
    // Waits for the worker: what it holds is its own snapshot.
    if (Worker) Context.UserInterface.EndProgress();
    Worker.reset();
}

// Once detached, the context is no longer asked and every text is empty.
std::string TLanguageGlanceFeature::Text(const std::string& Key) const {
    return Detached ? std::string() : Context.Text(Key);
}

void TLanguageGlanceFeature::ShowError(const std::string& TextKey) {
    Context.UserInterface.ShowMessage(Text("language_panel_caption"), Text(TextKey), TMessageType::Error, mbOK,
                                      TModalResult::OK);
}

// Reads nothing but the table, so it can run on the worker thread without the machine lock. Count
// applies to each list separately: by default up to ten accepted and ten refused sentences.
TLanguageGlance TLanguageGlanceFeature::Of(const TRunTable& Table, std::size_t Count) {
    TLanguageGlance Result;
    for (const bool Accepted : {true, false}) {
        std::vector<std::string>& Into = Accepted ? Result.Accepted : Result.Refused;
        EnumerateSentences(Table, Accepted, Count, [&Into](std::string_view Sentence) {
            Into.emplace_back(Sentence);
            return true;
        });
    }
    Result.Size = LanguageSize(Table, true);
    return Result;
}

std::string TLanguageGlanceFeature::TextOf(const TLanguageGlance& Seen) const {
    const auto List = [this](const std::vector<std::string>& Sentences) {
        // A list with no sentences reads differently from one holding just the empty sentence,
        // which is spelled out in words below.
        if (Sentences.empty()) return Text("language_panel_none");
        std::string Line;
        for (const std::string& Sentence : Sentences) {
            // Works as a test for the first entry because the empty sentence is replaced by a
            // text: "", "a", "ab" become that text, then ", a, ab".
            if (!Line.empty()) Line += ", ";
            Line += Sentence.empty() ? Text("tests_panel_empty_sentence") : Sentence;
        }
        return Line;
    };
    std::string Result = Text("language_panel_accepted") + "\n" + List(Seen.Accepted) + "\n\n" +
                         Text("language_panel_refused") + "\n" + List(Seen.Refused) + "\n\n";
    switch (Seen.Size.Kind) {
    case TLanguageKind::Empty: Result += Text("language_panel_empty"); break;
    case TLanguageKind::Infinite: Result += Text("language_panel_infinite"); break;
    case TLanguageKind::Finite: {
        std::string Count = std::to_string(Seen.Size.Count);
        // A saturated count is only a lower bound, so it is shown as more than that number.
        if (Seen.Size.CountSaturated) Count = Text("language_panel_more_than") + " " + Count;
        Result += Text("language_panel_finite") + " " + Count;
        break;
    }
    }
    return Result;
}

void TLanguageGlanceFeature::Show() {
    if (Detached || IsRunning()) return;
    const TMachine* Machine = Context.Document.Machine.get();
    if (!Machine) {
        ShowError("machine_determine_sentence_error_no_machine");
        return;
    }
    // Held locally until the thread is ready, so a failure on the way frees it and IsRunning stays
    // false.
    auto Started = std::make_unique<TWorker>();
    std::shared_ptr<const TRunTable> Table;
    try {
        // The snapshot is the one step under the lock: linear in the machine.
        TMachineGuard Guard(MachineLock());
        Table = std::make_shared<const TRunTable>(*Machine, false);
        Started->Machine = Machine;
        // Taken under the same lock as the table, so both describe the same state of the machine.
        Started->Shape = MachineShape(*Machine);
    } catch (const std::bad_alloc&) {
        // The guard went with the try block, so the message box does not open with the machine
        // locked.
        ShowError("language_panel_no_memory");
        return;
    }
    TWorker* Job = Started.get();
    // The lambda shares ownership of the table and so keeps it alive while the thread runs. Job
    // stays valid after the move below, which hands over ownership without moving the object.
    Job->Thread.reset(QThread::create([Job, Table] {
        try {
            Job->Result = Of(*Table);
        } catch (const std::bad_alloc&) {
            // An exception leaving the thread function would end the program, so it becomes a
            // flag, and the partial lists are dropped.
            Job->Result = {};
            Job->OutOfMemory = true;
        }
    }));
    QObject::connect(Job->Thread.get(), &QThread::finished, Job->Context, [this] { Done(); },
                     Qt::QueuedConnection);
    Worker = std::move(Started);
    Context.UserInterface.ShowProgress(Text("language_panel_progress"), 0, 0);
    // Started last, when the signal is connected and Worker is set for Done to find.
    Job->Thread->start();
}

bool TLanguageGlanceFeature::IsRunning() const {
    return Worker != nullptr;
}

void TLanguageGlanceFeature::Done() {
    // Taking the worker out makes IsRunning false at once, which lets the call of Show below start
    // a new run.
    std::unique_ptr<TWorker> Done = std::move(Worker);
    if (!Done) return;
    // The finished signal is sent just before the thread has fully ended, so its last steps are
    // waited for.
    Done->Thread->wait();
    // This very call runs on the notice's receiver.
    Done->Context->deleteLater();
    // Keeps the worker's destructor from deleting the receiver during its own call; the event loop
    // deletes it later.
    Done->Context = nullptr;
    Context.UserInterface.EndProgress();
    // A machine closed meanwhile leaves nothing to tell.
    const TMachine* Machine = Context.Document.Machine.get();
    if (Detached || !Machine) return;
    bool Stale;
    {
        TMachineGuard Guard(MachineLock());
        Stale = Machine != Done->Machine || MachineShape(*Machine) != Done->Shape;
    }
    // Tested before the memory failure, because a failure on the old machine says nothing about
    // the present one.
    if (Stale) {
        Show();
        return;
    }
    if (Done->OutOfMemory) {
        ShowError("language_panel_no_memory");
        return;
    }
    Context.UserInterface.ShowMessage(Text("language_panel_caption"), TextOf(Done->Result), TMessageType::Information,
                                      mbOK, TModalResult::OK);
}
