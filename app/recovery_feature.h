// Recovery copies in the window: while the machine or the Tests panel holds
// unsaved work, a copy of it is kept on disk (model/recovery_copy.h), so a
// crash or a power cut loses at most the last few seconds. The copy is
// taken on the window's thread under the machine lock, which is cheap, and
// written by a thread of its own. A clean exit, a save, or a machine
// dropped without saving removes it. A copy that cannot be written is said
// once in the status bar and shown in the Settings entry until one is
// written again. At start, the copies of runs that ended otherwise are
// offered one by one (each held meanwhile, so no other window offers it
// too): Restore, Discard or Later.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include "app/feature.h"
#include "model/recovery_copy.h"

class QAction;
class QMenu;
class TAppRegistry;
class TEditingFeature;
class TFileFeature;
class TGraphicLibrary;
class TMachine;
class TUserInterface;

// When a copy is written, in ms. A change waits Pause for the editing to
// rest, but never longer than Longest; two copies are at least Spacing
// apart however the editing goes on.
struct TRecoveryTiming {
    int PauseMs = 2000;
    int LongestMs = 30000;
    int SpacingMs = 5000;
};

// What the copies are taken from and restored into, and where the setting
// is kept.
struct TRecoverySources {
    TFeatureContext Context;
    TEditingFeature& Editing;
    TFileFeature& Files;
    TAppRegistry& Settings;
    // What a copy's machine is read with (none before the graphics load).
    std::function<const TGraphicLibrary*()> Graphics;
};

// The tests that ride along with a copy while unsaved (the Tests panel's).
struct TRecoveryTests {
    // The hook their holder calls on every change; the feature chains into
    // it and puts it back when it goes.
    std::function<void()>& OnChanged;
    std::function<bool()> Unsaved;
    // In the test-file form; empty when they cannot be written.
    std::function<std::string()> Text;
    // Drops the tests held (asking about unsaved ones), then takes these;
    // how many came back.
    std::function<int(const std::string& Text)> Restore;
};

class TRecoveryFeature final : public QObject {
public:
    // Tests: the tests that ride along (none: only the machine).
    TRecoveryFeature(TRecoverySources Sources, TUserInterface& UserInterface, std::optional<TRecoveryTests> Tests);
    // A clean exit: the copy of this window goes, once the writer is done.
    ~TRecoveryFeature() override;
    TRecoveryFeature(const TRecoveryFeature&) = delete;
    TRecoveryFeature& operator=(const TRecoveryFeature&) = delete;

    // Set before the window starts; tests pick their own.
    TRecoveryTiming Timing;
    std::string Folder;     // where copies live, with a trailing separator
    unsigned ProcessId;     // whose copy this window writes

    // The machine, its saved point or the tests changed.
    void Changed();
    // Settings ▸ Recovery copies: stored; off stops the timer and removes
    // this window's copy.
    bool IsEnabled() const { return Enabled; }
    void SetEnabled(bool Value);
    void CreateMenuItem(QMenu& Settings);
    void ApplyTexts();
    // At start: each copy left by a run that ended is offered in a box of
    // its own; a damaged one is reported and set aside. Whether a machine
    // was restored.
    bool OfferCopies();

    // Run once tests came back into the panel, so that they are seen.
    std::function<void()> OnTestsRestored;
    // Says a line in the window's status bar.
    std::function<void(const std::string& Text)> OnStatus;
    // Whether the last copy could not be written, and why (the text shown).
    bool IsFailing() const { return Failing; }
    const std::string& FailureReason() const { return Reason; }

    // This window's copy file.
    std::string CopyPath() const;
    // Takes the copy now, if there is unsaved work (the timer's end).
    void WriteNow();
    // Waits until the writer has done everything asked of it so far, and
    // takes in what it reports.
    void WaitForWriter();
    // How long until the next copy is taken, in ms; -1 when none is due.
    int MsUntilCopy() const { return Timer.isActive() ? Timer.remainingTime() : -1; }

private:
    class TWriter;
    bool HasUnsavedWork() const;
    bool MachineUnsaved() const;
    void Schedule();
    void RemoveCopy();
    TRecoveryCopy TakeCopy() const;
    bool HoldOwnCopy(int& Error);
    void SetOwnLeftoverApart();
    void Written(bool Ok, int Error);
    std::string ReasonOf(int Error) const;
    bool OfferCopy(const std::string& Path, TRecoveryHold& Hold);
    bool Restore(const TRecoveryCopy& Copy, std::unique_ptr<TMachine> Machine);
    void ReportDamaged(const std::string& Path);
    std::string Text(const std::string& Key) const;

    TRecoverySources Sources;
    TUserInterface& UserInterface;
    std::optional<TRecoveryTests> Tests;
    TRecoveryHold OwnHold;  // this window's copy is its own while it runs
    std::unique_ptr<TWriter> Writer;
    QTimer Timer;
    QElapsedTimer Clock;
    bool Enabled = true;
    bool CopyWritten = false;       // this window's copy is on disk (or on its way)
    bool MachineWasUnsaved = false;
    qint64 PendingSince = -1;       // the first change the copy does not hold yet
    qint64 LastWrite = -1;
    QAction* MenuItem = nullptr;
    bool Failing = false;  // the last copy could not be written
    std::string Reason;
    std::function<void()> TestsChanged;  // the tests' own hook, called first
};
