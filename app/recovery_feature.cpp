// Recovery copies in the window: when to take one, the thread that writes
// them, and the offer at start.
#include "app/recovery_feature.h"
#include "app/qt_text.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include <QAction>
#include <QCoreApplication>
#include <QDateTime>
#include <QMenu>
#include <QUndoStack>

#include "app/document.h"
#include "app/editing_feature.h"
#include "app/file_feature.h"
#include "app/message_renderer.h"
#include "app/settings.h"
#include "base/file_reading.h"
#include "base/platform.h"
#include "model/machine.h"
#include "model/machine_records.h"
#include "model/recovery_copy.h"
#include "model/test_suite.h"
#include "render/graphic_library.h"

namespace {

// The setting is stored turned off, so that a missing value means on.
const std::string SettingOff = "recovery_copies_off";


std::string Put(std::string Text, const std::string& Placeholder, const std::string& Value) {
    for (auto At = Text.find(Placeholder); At != std::string::npos; At = Text.find(Placeholder, At + Value.size()))
        Text.replace(At, Placeholder.size(), Value);
    return Text;
}

// A copy's machine is checked before it is offered; what is wrong with it
// is told by the one message about damaged copies, not the loader's own.
class TQuietReport final : public TFileReport {
public:
    void ShowError(const std::string&, const std::string&) override {}
};

std::string TimeShown(std::int64_t Seconds) {
    return QDateTime::fromSecsSinceEpoch(Seconds).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
}

}  // namespace

// One thread that writes copies and removes them, in the order asked. Only
// the newest request waits: a copy asked for while another is still being
// written replaces the older request, and a removal replaces a copy not yet
// written.
class TRecoveryFeature::TWriter {
public:
    // Done hears, on the writer's thread, how each copy's write went.
    explicit TWriter(std::function<void(bool Ok, int Error)> Done) : Done(std::move(Done)), Thread([this] { Run(); }) {}
    ~TWriter() {
        {
            std::lock_guard Lock(Mutex);
            Stopping = true;
        }
        Wake.notify_all();
        Thread.join();
    }
    void Write(std::string Path, TRecoveryCopy Copy) { Post({std::move(Path), std::move(Copy)}); }
    void Remove(std::string Path) { Post({std::move(Path), std::nullopt}); }
    void Wait() {
        std::unique_lock Lock(Mutex);
        Idle.wait(Lock, [this] { return !Pending && !Busy; });
    }

private:
    struct TJob {
        std::string Path;
        std::optional<TRecoveryCopy> Copy;  // none: remove the file
    };
    void Post(TJob Job) {
        {
            std::lock_guard Lock(Mutex);
            Pending = std::move(Job);
        }
        Wake.notify_all();
    }
    void Run() {
        std::unique_lock Lock(Mutex);
        for (;;) {
            Wake.wait(Lock, [this] { return Pending || Stopping; });
            // A request made before the end is still carried out.
            if (!Pending) return;
            TJob Job = std::move(*Pending);
            Pending.reset();
            Busy = true;
            Lock.unlock();
            if (Job.Copy) {
                int Error = 0;
                const bool Ok = WriteRecoveryCopy(Job.Path, *Job.Copy, &Error);
                Done(Ok, Error);
            } else {
                Platform::RemoveFile(Job.Path);
            }
            Lock.lock();
            Busy = false;
            Idle.notify_all();
        }
    }
    std::mutex Mutex;
    std::condition_variable Wake, Idle;
    std::optional<TJob> Pending;
    bool Busy = false;
    bool Stopping = false;
    std::function<void(bool, int)> Done;
    std::thread Thread;  // last: it starts once the rest exists
};

TRecoveryFeature::TRecoveryFeature(TRecoverySources Value, TUserInterface& UserInterface,
                                   std::optional<TRecoveryTests> TestsValue)
    : Folder(RecoveryFolder()),
      ProcessId(Platform::ProcessId()),
      Sources(std::move(Value)),
      UserInterface(UserInterface),
      Tests(std::move(TestsValue)),
      Writer(std::make_unique<TWriter>([this](bool Ok, int Error) {
          QMetaObject::invokeMethod(this, [this, Ok, Error] { Written(Ok, Error); }, Qt::QueuedConnection);
      })) {
    Enabled = !Sources.Settings.ReadBool(SettingOff);
    Timer.setSingleShot(true);
    Timer.setTimerType(Qt::PreciseTimer);  // the longest wait is a promise
    connect(&Timer, &QTimer::timeout, this, [this] { WriteNow(); });
    Clock.start();
    if (Tests) {
        TestsChanged = std::move(Tests->OnChanged);
        Tests->OnChanged = [this] {
            if (TestsChanged) TestsChanged();
            Changed();
        };
    }
}

TRecoveryFeature::~TRecoveryFeature() {
    if (Tests) Tests->OnChanged = std::move(TestsChanged);
    Timer.stop();
    RemoveCopy();
    Writer.reset();  // waits for the removal
    OwnHold.Release();
}

std::string TRecoveryFeature::Text(const std::string& Key) const {
    return Sources.Context.Text(Key);
}

std::string TRecoveryFeature::CopyPath() const {
    return Folder.empty() ? std::string() : RecoveryCopyPath(Folder, ProcessId);
}

// ---------------------------------------------------------------- taking copies

bool TRecoveryFeature::MachineUnsaved() const {
    return Sources.Context.Document.Machine && Sources.Context.Document.IsModified();
}

bool TRecoveryFeature::HasUnsavedWork() const {
    return MachineUnsaved() || (Tests && Tests->Unsaved());
}

void TRecoveryFeature::Changed() {
    if (!Enabled) return;
    const bool MachineNow = MachineUnsaved();
    // A save, or a machine dropped without saving, takes the copy away at
    // once; unsaved tests still left get a new one below.
    if (MachineWasUnsaved && !MachineNow) {
        RemoveCopy();
        PendingSince = -1;
    }
    MachineWasUnsaved = MachineNow;
    if (!HasUnsavedWork()) {
        Timer.stop();
        PendingSince = -1;
        RemoveCopy();
        return;
    }
    Schedule();
}

// The timer is set again on every change: for when the editing has rested
// a while, but no later than the longest wait since the first change the
// copy does not hold, and never sooner than the spacing after the last copy.
void TRecoveryFeature::Schedule() {
    const qint64 Now = Clock.elapsed();
    if (PendingSince < 0) PendingSince = Now;
    qint64 Due = std::min(Now + Timing.PauseMs, PendingSince + Timing.LongestMs);
    if (LastWrite >= 0) Due = std::max(Due, LastWrite + Timing.SpacingMs);
    Timer.start(static_cast<int>(std::max<qint64>(0, Due - Now)));
}

void TRecoveryFeature::WriteNow() {
    Timer.stop();
    if (!Enabled || Folder.empty() || !HasUnsavedWork()) return;
    // A copy nobody holds would be offered to the next window started, as
    // if this one had ended: none is written without the hold.
    if (int Error = 0; !HoldOwnCopy(Error)) {
        Written(false, Error);
        PendingSince = -1;
        return;
    }
    TRecoveryCopy Copy;
    try {
        Copy = TakeCopy();
    } catch (...) {
        return;  // out of memory for the bytes: the previous copy stays
    }
    Writer->Write(CopyPath(), std::move(Copy));
    CopyWritten = true;
    LastWrite = Clock.elapsed();
    PendingSince = -1;
}

// The bytes are taken here, under the lock the render thread also takes;
// writing them, the slow part, is the writer's.
TRecoveryCopy TRecoveryFeature::TakeCopy() const {
    TRecoveryCopy Copy;
    Copy.ProcessId = ProcessId;
    Copy.Time = Platform::SecondsSinceEpoch();
    if (Sources.Context.Document.Machine) {
        TMachineGuard Guard(MachineLock());
        Copy.MachineBytes = SerializeMachine(*Sources.Context.Document.Machine, &Sources.Editing.Selection());
        Copy.FileName = Sources.Context.Document.FileName;
    }
    if (Tests && Tests->Unsaved()) Copy.TestsText = Tests->Text();
    return Copy;
}

void TRecoveryFeature::RemoveCopy() {
    if (!CopyWritten) return;
    Writer->Remove(CopyPath());
    CopyWritten = false;
}

void TRecoveryFeature::WaitForWriter() {
    Writer->Wait();
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

// This window's copy is held under its process id; when that hold is busy
// (another window is offering a copy an ended run left under the same id),
// under an id no process has.
bool TRecoveryFeature::HoldOwnCopy(int& Error) {
    if (OwnHold.Held() && OwnHold.CopyPath() == CopyPath() && OwnHold.StillHeld()) return true;
    if (!MakeRecoveryFolder(Folder, &Error)) return false;
    for (int Attempt = 0; Attempt < 8; ++Attempt) {
        if (OwnHold.Take(CopyPath(), false, &Error)) return true;
        if (!NameExists(RecoveryLockPath(CopyPath()))) return false;
        ProcessId += 1u << 24;  // beyond every process id the system hands out
    }
    return false;
}

// How the last copy's write went: a failure is said once, when copies stop
// being written, and again when they are written again.
void TRecoveryFeature::Written(bool Ok, int Error) {
    if (!Enabled) return;
    if (Ok) {
        if (!Failing) return;
        Failing = false;
        Reason.clear();
        ApplyTexts();
        if (OnStatus) OnStatus(Text("recovery_works_again"));
        return;
    }
    const bool First = !Failing;
    Failing = true;
    Reason = ReasonOf(Error);
    ApplyTexts();
    if (First && OnStatus) OnStatus(Put(Text("recovery_failing"), "#reason#", Reason));
}

std::string TRecoveryFeature::ReasonOf(int Error) const {
    switch (Platform::FailureOf(Error)) {
        case Platform::TFailure::NoSpace: return Text("recovery_reason_full");
        case Platform::TFailure::ReadOnly: return Text("recovery_reason_read_only");
        case Platform::TFailure::Denied: return Text("recovery_reason_denied");
        case Platform::TFailure::Missing:
        case Platform::TFailure::Other: break;
    }
    return Platform::FailureText(Error);
}

// ---------------------------------------------------------------- the setting

void TRecoveryFeature::SetEnabled(bool Value) {
    Sources.Settings.WriteBool(SettingOff, !Value);
    if (MenuItem) MenuItem->setChecked(Value);
    if (Value == Enabled) return;
    if (!Value) {
        Timer.stop();
        PendingSince = -1;
        RemoveCopy();
        // Off, nothing is written that could fail.
        Failing = false;
        Reason.clear();
    }
    Enabled = Value;
    ApplyTexts();
    MachineWasUnsaved = false;
    if (Enabled) Changed();
}

void TRecoveryFeature::CreateMenuItem(QMenu& Settings) {
    MenuItem = Settings.addAction(QString());
    MenuItem->setCheckable(true);
    connect(MenuItem, &QAction::triggered, this, [this](bool On) { SetEnabled(On); });
}

void TRecoveryFeature::ApplyTexts() {
    if (!MenuItem) return;
    MenuItem->setText(Q(Failing ? Put(Text("recovery_menu_failing"), "#reason#", Reason) : Text("recovery_menu")));
    MenuItem->setChecked(Enabled);
}

// ---------------------------------------------------------------- the offer at start

bool TRecoveryFeature::OfferCopies() {
    if (Folder.empty()) return false;
    // Without the folder there is nothing to offer, and it is made only
    // when a copy is first written.
    if (!NameExists(Folder)) return false;
    if (int Error = 0; HoldOwnCopy(Error)) SetOwnLeftoverApart();
    bool Restored = false;
    for (const std::string& Path : RecoveryCopiesIn(Folder)) {
        if (Path == CopyPath()) continue;
        // Held by a window that runs, or being offered by one started
        // together with this one: left to it.
        TRecoveryHold Hold;
        if (Hold.Take(Path, true) && OfferCopy(Path, Hold)) Restored = true;
    }
    return Restored;
}

// A copy under this window's own id before it wrote any was left by an
// earlier run that had the same process id. It moves to an id above every
// process id the system hands out, so that it is offered like the others
// and this window's copies do not write over it.
void TRecoveryFeature::SetOwnLeftoverApart() {
    const std::string Own = CopyPath();
    if (CopyWritten || !OwnHold.Held() || !NameExists(Own)) return;
    for (unsigned Step = 0; Step < 100; ++Step) {
        const std::string Apart = RecoveryCopyPath(Folder, (ProcessId + Step) | 0x80000000u);
        if (NameExists(Apart)) continue;
        Platform::ReplaceFile(Own, Apart);
        return;
    }
}

// The copy is read and its machine built before the box, so that only a
// copy that can be restored is offered.
bool TRecoveryFeature::OfferCopy(const std::string& Path, TRecoveryHold& Hold) {
    std::string Problem;
    std::optional<TRecoveryCopy> Copy = ReadRecoveryCopy(Path, Problem);
    std::unique_ptr<TMachine> Machine;
    bool Sound = Copy && !(Copy->MachineBytes.empty() && Copy->TestsText.empty());
    if (Sound && !Copy->MachineBytes.empty()) {
        TQuietReport Quiet;
        Machine = LoadMachineBytes(Copy->MachineBytes, Sources.Graphics(), Quiet).Machine;
        Sound = Machine != nullptr;
    }
    if (Sound && !Copy->TestsText.empty()) Sound = ReadTestSuite(Copy->TestsText).Ok;
    if (!Sound) {
        ReportDamaged(Path);
        return false;
    }
    const std::string What = Copy->MachineBytes.empty() ? Text("recovery_tests_only")
                             : Copy->FileName.empty()   ? Text("recovery_untitled")
                                                        : Copy->FileName;
    const std::string Message = Put(Put(Text("recovery_offer"), "#file#", What), "#time#", TimeShown(Copy->Time));
    const int Answer =
        UserInterface.ShowChoice(Text("recovery_caption"), Message, TMessageType::Confirmation,
                                 {Text("recovery_restore"), Text("recovery_discard"), Text("recovery_later")}, 0);
    if (Answer == 0) {
        if (!Restore(*Copy, std::move(Machine))) return false;
        Hold.Release(true);
        return Sources.Context.Document.Machine != nullptr;
    }
    if (Answer == 1) Hold.Release(true);
    // Later (or a box that could not be shown) keeps the copy for the next start.
    return false;
}

bool TRecoveryFeature::Restore(const TRecoveryCopy& Copy, std::unique_ptr<TMachine> Machine) {
    if (Machine) {
        // A machine already open is asked about as before opening a file;
        // Cancel keeps the copy.
        if (!Sources.Files.CloseMachine(false)) return false;
        Sources.Files.PutRecoveredMachine(std::move(Machine), Copy.FileName);
    }
    if (Tests && !Copy.TestsText.empty()) {
        if (Tests->Restore(Copy.TestsText) > 0 && OnTestsRestored) OnTestsRestored();
    }
    // This window's own copy holds the work before the old one goes.
    Changed();
    WriteNow();
    WaitForWriter();
    return true;
}

void TRecoveryFeature::ReportDamaged(const std::string& Path) {
    const std::string Aside = SetRecoveryCopyAside(Path);
    const std::string Message = Aside.empty() ? Put(Text("recovery_damaged_kept"), "#file#", Path)
                                              : Put(Text("recovery_damaged"), "#file#", Aside);
    UserInterface.ShowMessage(Text("recovery_caption"), Message, TMessageType::Error, mbOK, TModalResult::OK);
}
