// The Tests panel's language at a glance: the first sentences accepted and
// rejected and the size of the language, worked out on a worker thread from
// a snapshot of the machine's runs, so a large machine never stalls the
// window nor holds the machine lock while the words are found.
#include <new>

#include <QObject>
#include <QThread>

#include "app/appcontrol.h"
#include "app/tests_panel.h"
#include "model/machine.h"
#include "model/run_table.h"

struct TTestsPanel::TGlanceWorker {
    // Told, on the window's thread, that the worker is done.
    QObject* Context = new QObject;
    std::unique_ptr<QThread> Thread;
    // What the snapshot was taken of, to tell a stale result.
    const TMachine* Machine = nullptr;
    std::uint64_t Shape = 0;
    TLanguageGlance Result;
    bool OutOfMemory = false;

    TGlanceWorker() = default;
    TGlanceWorker(const TGlanceWorker&) = delete;
    TGlanceWorker& operator=(const TGlanceWorker&) = delete;
    ~TGlanceWorker() {
        if (Thread) Thread->wait();
        // Its queued notice goes with it.
        delete Context;
    }
};

TTestsPanel::TTestsPanel(TApplicationControl& Control, TUserInterface& UserInterface)
    : Control(Control), UserInterface(UserInterface) {
    Control.Document().AddListener(*this);
}

TTestsPanel::~TTestsPanel() {
    Detach();
}

TLanguageGlance TTestsPanel::GlanceOf(const TRunTable& Table, std::size_t Count) {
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

std::string TTestsPanel::GlanceText(const TLanguageGlance& Seen) const {
    const auto List = [this](const std::vector<std::string>& Sentences) {
        if (Sentences.empty()) return Text("language_panel_none");
        std::string Line;
        for (const std::string& Sentence : Sentences) {
            if (!Line.empty()) Line += ", ";
            Line += SentenceShown(Sentence);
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
        if (Seen.Size.CountSaturated) Count = Text("language_panel_more_than") + " " + Count;
        Result += Text("language_panel_finite") + " " + Count;
        break;
    }
    }
    return Result;
}

void TTestsPanel::ShowGlance() {
    if (Detached || IsGlanceRunning()) return;
    if (!Control.Machine) {
        ShowError("language_panel_caption", "machine_determine_sentence_error_no_machine");
        return;
    }
    auto Worker = std::make_unique<TGlanceWorker>();
    std::shared_ptr<const TRunTable> Table;
    try {
        // The snapshot is the one step under the lock: linear in the machine.
        TMachineGuard Guard(MachineLock());
        Table = std::make_shared<const TRunTable>(*Control.Machine, false);
        Worker->Machine = Control.Machine.get();
        Worker->Shape = MachineShape(*Control.Machine);
    } catch (const std::bad_alloc&) {
        ShowError("language_panel_caption", "language_panel_no_memory");
        return;
    }
    TGlanceWorker* Job = Worker.get();
    Job->Thread.reset(QThread::create([Job, Table] {
        try {
            Job->Result = GlanceOf(*Table);
        } catch (const std::bad_alloc&) {
            Job->Result = {};
            Job->OutOfMemory = true;
        }
    }));
    QObject::connect(Job->Thread.get(), &QThread::finished, Job->Context, [this] { GlanceDone(); },
                     Qt::QueuedConnection);
    GlanceWorker = std::move(Worker);
    UserInterface.ShowProgress(Text("language_panel_progress"), 0, 0);
    Job->Thread->start();
}

bool TTestsPanel::IsGlanceRunning() const {
    return GlanceWorker != nullptr;
}

void TTestsPanel::GlanceDone() {
    std::unique_ptr<TGlanceWorker> Done = std::move(GlanceWorker);
    if (!Done) return;
    Done->Thread->wait();
    // This very call runs on the notice's receiver.
    Done->Context->deleteLater();
    Done->Context = nullptr;
    UserInterface.EndProgress();
    // A machine closed meanwhile leaves nothing to tell.
    if (Detached || !Control.Machine) return;
    bool Stale;
    {
        TMachineGuard Guard(MachineLock());
        Stale = Control.Machine.get() != Done->Machine || MachineShape(*Control.Machine) != Done->Shape;
    }
    if (Stale) {
        ShowGlance();
        return;
    }
    if (Done->OutOfMemory) {
        ShowError("language_panel_caption", "language_panel_no_memory");
        return;
    }
    UserInterface.ShowMessage(Text("language_panel_caption"), GlanceText(Done->Result), TMessageType::Information,
                              mbOK, TModalResult::OK);
}

void TTestsPanel::StopGlance() {
    // Waits for the worker: what it holds is its own snapshot.
    if (GlanceWorker) UserInterface.EndProgress();
    GlanceWorker.reset();
}
