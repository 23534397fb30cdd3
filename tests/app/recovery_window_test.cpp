// Recovery copies through the window: a copy follows the unsaved work and
// goes with a save, a machine dropped unsaved or a clean exit; at start the
// copies of ended runs are offered (answered by script), damaged ones set
// aside with a message, and copies of running processes left alone.
#include <filesystem>
#include <fstream>

#include <QMenu>
#include <QStatusBar>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "app/file_feature.h"
#include "app/editing_feature.h"
#include "app/main_window.h"
#include "app/recovery_feature.h"
#include "app/settings.h"
#include "app/tests_dock.h"
#include "base/platform.h"
#include "model/machine_records.h"
#include "model/recovery_copy.h"
#include "app_test_support.h"

namespace {

namespace fs = std::filesystem;

// Process ids beyond any the system hands out: their copies belong to runs
// that have ended.
constexpr unsigned Ended1 = 3999999001u, Ended2 = 3999999002u, ThisWindow = 2000000000u;

class RecoveryWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ConfigDir.isValid() && StateDir.isValid() && WorkDir.isValid());
        Config.emplace("VOSTREL_CONFIG_DIR", ConfigDir.path());
        State.emplace("XDG_STATE_HOME", StateDir.path());
        Folder = RecoveryFolder();
        ASSERT_EQ(Folder, StateDir.path().toStdString() + "/vostrel/recovery/");
    }
    void TearDown() override { Form.reset(); }

    void Start(unsigned ProcessId = ThisWindow) {
        Form = std::make_unique<TApplicationForm>(RuntimePath(), std::vector<std::string>{}, &Ui);
        Form->StartupPauseMs = 0;
        Form->Recovery->ProcessId = ProcessId;
        Form->Recovery->Timing = {20, 200, 50};
        Form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
        ASSERT_TRUE(Spin([this] { return Form->StartupDone; }));
    }

    TApplicationControl& Control() { return *Form->AppControl; }
    TRecoveryFeature& Recovery() { return *Form->Recovery; }
    TTestsPanel& Panel() { return Form->TestsDock->Panel; }
    std::string T(const std::string& Key) { return Control().GetText(Key); }
    std::string Caption() { return Form->windowTitle().toStdString(); }
    std::string Own() { return Recovery().CopyPath(); }
    std::string Work(const char* Name) { return WorkDir.filePath(Name).toStdString(); }

    // A new machine over {0, 1} with one state, or one more state on the open one.
    void Edit() {
        if (!Control().HasMachine()) {
            ASSERT_TRUE(Control().Files().NewMachine(TSymbolSet::FromText("01")));
        }
        // The first free place on a grid wide enough apart.
        const std::size_t Before = Control().Document().Machine->States.size();
        for (int Place = 0; Place < 100 && Control().Document().Machine->States.size() == Before; ++Place)
            Control().Editing().AddStateAt(Control().ViewFeature().Mapping().SurfaceX(-600 + 120 * (Place % 10)),
                                 Control().ViewFeature().Mapping().SurfaceY(-600 + 120 * (Place / 10)));
        ASSERT_GT(Control().Document().Machine->States.size(), Before);
    }
    bool CopyAppears() {
        return Spin([this] {
            Recovery().WaitForWriter();
            return fs::exists(Own());
        });
    }
    bool CopyGone() {
        Recovery().WaitForWriter();
        return !fs::exists(Own());
    }
    std::string MachineBytes() {
        TMachineGuard Guard(MachineLock());
        return SerializeMachine(*Control().Document().Machine, &Control().Editing().Selection());
    }
    TRecoveryCopy ReadCopy(const std::string& Path) {
        std::string Problem;
        const auto Copy = ReadRecoveryCopy(Path, Problem);
        EXPECT_TRUE(Copy) << Problem;
        return Copy.value_or(TRecoveryCopy{});
    }

    // A copy as a run that ended left it: the sample machine, as its bytes
    // are written, under FileName.
    std::string LeaveCopy(unsigned ProcessId, const std::string& FileName, const std::string& Tests = {}) {
        TRecoveryCopy Copy;
        Copy.ProcessId = ProcessId;
        Copy.Time = 1765000000;
        Copy.FileName = FileName;
        Copy.MachineBytes = SampleBytes();
        Copy.TestsText = Tests;
        const std::string Path = RecoveryCopyPath(Folder, ProcessId);
        EXPECT_TRUE(WriteRecoveryCopy(Path, Copy));
        return Path;
    }
    static std::string SampleBytes() {
        TRecordingReport Report;
        auto Loaded = LoadMachineFile(std::string(VOSTREL_TEST_DATA) + "/sample_machine.mch", nullptr, Report);
        EXPECT_TRUE(Loaded.Machine);
        return SerializeMachine(*Loaded.Machine);
    }
    struct TRecordingReport final : TFileReport {
        void ShowError(const std::string&, const std::string& Key) override { ADD_FAILURE() << Key; }
    };

    int ChoicesAsked() const {
        int Count = 0;
        for (const TAsked& A : Ui.Asked) Count += A.Kind == TAskKind::Choice;
        return Count;
    }

    QTemporaryDir ConfigDir, StateDir, WorkDir;
    std::optional<TScopedVariable> Config, State;
    std::string Folder;
    TScriptedUserInterface Ui;
    std::unique_ptr<TApplicationForm> Form;
};

TEST_F(RecoveryWindow, ACopyFollowsTheUnsavedWorkAndGoesWithASaveADontSaveAndACleanExit) {
    Start();
    EXPECT_FALSE(fs::exists(Own()));
    Edit();
    ASSERT_TRUE(CopyAppears());
    TRecoveryCopy Copy = ReadCopy(Own());
    EXPECT_EQ(Copy.ProcessId, ThisWindow);
    EXPECT_EQ(Copy.FileName, "");
    EXPECT_EQ(Copy.MachineBytes, MachineBytes());
    EXPECT_EQ(Copy.TestsText, "");

    // Later edits and unsaved tests reach the copy.
    Edit();
    Panel().AddTest(TExpectedVerdict::Refused, "01");
    ASSERT_TRUE(Spin([&] {
        Recovery().WaitForWriter();
        Copy = ReadCopy(Own());
        return Copy.MachineBytes == MachineBytes() && !Copy.TestsText.empty();
    }));
    EXPECT_EQ(Copy.TestsText, "- 01\n");

    // A save takes it away; the unsaved tests alone bring a new one, which
    // names the file now.
    const std::string Saved = Work("saved.mch");
    Ui.Files = {Saved};
    Form->Command("saveMachineAs")->trigger();
    EXPECT_TRUE(CopyGone());
    ASSERT_TRUE(CopyAppears());
    EXPECT_EQ(ReadCopy(Own()).FileName, Saved);
    Panel().DeleteRows({0});
    TFileDialog Dialog;
    Ui.Files = {Work("saved.tests")};
    ASSERT_TRUE(Panel().SaveTestsAs(Dialog));
    EXPECT_TRUE(CopyGone());

    // "Don't save" when closing the machine.
    Edit();
    ASSERT_TRUE(CopyAppears());
    Ui.Answers = {TModalResult::No};
    Form->Command("closeMachine")->trigger();
    EXPECT_FALSE(Control().HasMachine());
    EXPECT_TRUE(CopyGone());

    // A clean exit, the machine not saved.
    Edit();
    ASSERT_TRUE(CopyAppears());
    Ui.Answers = {TModalResult::No};
    ASSERT_TRUE(Form->close());
    Form.reset();
    EXPECT_FALSE(fs::exists(RecoveryCopyPath(Folder, ThisWindow)));
    EXPECT_TRUE(Ui.Answers.empty());
}

TEST_F(RecoveryWindow, TheTimerWaitsForARestButNotLongerThanTheLongestWaitAndKeepsTheSpacing) {
    Start();
    struct TCase {
        TRecoveryTiming Timing;
        bool WrittenJustBefore;
        int AtLeast, AtMost;
    };
    const TCase Cases[] = {
        {{100, 60000, 0}, false, 1, 100},         // a rest after the change
        {{60000, 150, 0}, false, 1, 150},         // the longest wait cuts a long rest short
        {{10, 60000, 60000}, true, 50000, 60000}, // copies stay apart while the editing goes on
    };
    for (const TCase& Case : Cases) {
        Recovery().Timing = Case.Timing;
        Edit();
        if (Case.WrittenJustBefore) {
            Recovery().WriteNow();
            Edit();
        }
        const int Left = Recovery().MsUntilCopy();
        EXPECT_GE(Left, Case.AtLeast);
        EXPECT_LE(Left, Case.AtMost);
        Recovery().WriteNow();
    }
}

TEST_F(RecoveryWindow, ARestoredMachineOpensUnsavedWithItsTestsAndSavesWhereItBelongs) {
    const std::string Named = Work("mine.mch");
    for (const std::string& FileName : {Named, std::string()}) {
        SCOPED_TRACE(FileName);
        const std::string Left = LeaveCopy(Ended1, FileName, "+ 1\n- 0\n");
        Ui.Choices = {0};
        Start();
        ASSERT_EQ(ChoicesAsked(), 1);
        const TAsked& Box = Ui.Asked.front();
        EXPECT_EQ(Box.Caption, T("recovery_caption"));
        EXPECT_EQ(Box.Choices, (std::vector<std::string>{T("recovery_restore"), T("recovery_discard"),
                                                          T("recovery_later")}));
        EXPECT_NE(Box.Text.find(FileName.empty() ? T("recovery_untitled") : FileName), std::string::npos);

        ASSERT_TRUE(Control().HasMachine());
        EXPECT_EQ(MachineBytes(), SampleBytes());
        EXPECT_EQ(Control().Document().FileName, FileName);
        EXPECT_TRUE(Control().Document().IsModified());
        EXPECT_FALSE(Control().Editing().History().CanUndo());
        EXPECT_EQ(Caption(), T("appformcaption") + (FileName.empty() ? "" : " - " + FileName) + " *");
        ASSERT_EQ(Panel().RowCount(), 2);
        EXPECT_EQ(Panel().Row(1).Test.Sentence, "0");
        EXPECT_TRUE(Panel().IsModified());
        EXPECT_TRUE(Form->TestsDock->isVisible());
        // The work now lives in this window's copy; the old one is gone.
        EXPECT_FALSE(fs::exists(Left));
        EXPECT_EQ(ReadCopy(Own()).MachineBytes, SampleBytes());

        // An edit undone is still unsaved: no save holds the restored machine.
        Edit();
        Form->Command("undo")->trigger();
        EXPECT_TRUE(Control().Document().IsModified());

        // Saving writes to the original's name (asking for one when it had none).
        if (FileName.empty()) Ui.Files = {Work("named.mch")};
        Form->Command("saveMachine")->trigger();
        const std::string Written = FileName.empty() ? Work("named.mch") : Named;
        EXPECT_EQ(ReadAll(Written), SampleBytes());
        EXPECT_EQ(Caption(), T("appformcaption") + " - " + Written);
        Form.reset();
        Ui.Asked.clear();
    }
}

TEST_F(RecoveryWindow, DiscardRemovesACopyAndLaterKeepsItForTheNextStart) {
    const std::string First = LeaveCopy(Ended1, Work("first.mch"));
    const std::string Second = LeaveCopy(Ended2, "");
    // Left by an earlier run that had this window's process id.
    LeaveCopy(ThisWindow, Work("same id.mch"));
    Ui.Choices = {1, 2, 2};
    Start();
    ASSERT_EQ(ChoicesAsked(), 3);
    EXPECT_NE(Ui.Asked[0].Text.find(Work("first.mch")), std::string::npos);
    EXPECT_NE(Ui.Asked[1].Text.find(T("recovery_untitled")), std::string::npos);
    EXPECT_NE(Ui.Asked[2].Text.find(Work("same id.mch")), std::string::npos);
    EXPECT_FALSE(Control().HasMachine());
    EXPECT_FALSE(fs::exists(First));
    EXPECT_EQ(ReadCopy(Second).MachineBytes, SampleBytes());
    // This window's own copy does not write over the one kept for later.
    Edit();
    ASSERT_TRUE(CopyAppears());
    Ui.Answers = {TModalResult::No};
    Form->close();
    Form.reset();

    Ui.Asked.clear();
    Ui.Choices = {2, 2};
    Start();
    EXPECT_EQ(ChoicesAsked(), 2);
    EXPECT_TRUE(fs::exists(Second));
    EXPECT_NE(Ui.Asked[1].Text.find(Work("same id.mch")), std::string::npos);
}

TEST_F(RecoveryWindow, ADamagedOrForeignCopyIsReportedAndSetAsideAndTheRealFileIsLeftAlone) {
    fs::create_directories(Folder);
    const std::string Foreign = RecoveryCopyPath(Folder, Ended1);
    std::ofstream(Foreign, std::ios::binary) << "a note that happens to bear a copy's name";
    // A copy whose machine is damaged, belonging to a real file.
    const std::string Real = Work("real.mch");
    WriteAll(Real, SampleBytes());
    TRecoveryCopy Broken;
    Broken.ProcessId = Ended2;
    Broken.FileName = Real;
    Broken.MachineBytes = SampleBytes().substr(0, 40);
    const std::string Damaged = RecoveryCopyPath(Folder, Ended2);
    ASSERT_TRUE(WriteRecoveryCopy(Damaged, Broken));

    Start();
    EXPECT_EQ(ChoicesAsked(), 0);
    ASSERT_EQ(Ui.Asked.size(), 2u);
    for (const auto& [Asked, Path] : {std::pair{Ui.Asked[0], Foreign}, {Ui.Asked[1], Damaged}}) {
        EXPECT_EQ(Asked.Type, TMessageType::Error);
        EXPECT_EQ(Asked.Caption, T("recovery_caption"));
        EXPECT_NE(Asked.Text.find(Path + ".damaged"), std::string::npos) << Asked.Text;
        EXPECT_FALSE(fs::exists(Path));
        EXPECT_TRUE(fs::exists(Path + ".damaged"));
    }
    EXPECT_EQ(ReadAll(Real), SampleBytes());
    EXPECT_FALSE(Control().HasMachine());
    Form.reset();

    // Set aside, they are not offered again.
    Ui.Asked.clear();
    Start();
    EXPECT_TRUE(Ui.Asked.empty());
}

TEST_F(RecoveryWindow, TurnedOffInTheSettingsNothingIsWrittenAndTheChoiceIsKept) {
    Start();
    QAction* Item = nullptr;
    for (QAction* Action : Form->SettingsMenu->actions())
        if (Action->text().toStdString() == T("recovery_menu")) Item = Action;
    ASSERT_TRUE(Item);
    EXPECT_TRUE(Item->isChecked());
    Edit();
    ASSERT_TRUE(CopyAppears());

    Item->trigger();  // off: the timer stops and the copy goes
    EXPECT_FALSE(Recovery().IsEnabled());
    EXPECT_TRUE(CopyGone());
    Edit();
    EXPECT_EQ(Recovery().MsUntilCopy(), -1);
    Recovery().WriteNow();
    EXPECT_TRUE(CopyGone());
    Ui.Answers = {TModalResult::No};
    Form->close();
    Form.reset();

    Start();
    EXPECT_FALSE(Recovery().IsEnabled());
    Edit();
    Recovery().WriteNow();
    EXPECT_TRUE(CopyGone());
    Recovery().SetEnabled(true);  // on again: the unsaved work is copied
    ASSERT_TRUE(CopyAppears());
}

// A copy is another window's while that window holds it: the one that
// writes it, or one started at the same moment that is offering it. A copy
// nobody holds is offered, even when its process id now belongs to some
// other running process.
TEST_F(RecoveryWindow, WindowsDoNotTakeEachOthersCopiesButTakeOnesNobodyHolds) {
    const std::string Running = LeaveCopy(Ended1, Work("running.mch"));
    TRecoveryHold RunningWindow;
    ASSERT_TRUE(RunningWindow.Take(Running, false));
    const std::string Offered = LeaveCopy(Ended2, Work("offered.mch"));
    TRecoveryHold OfferingWindow;
    ASSERT_TRUE(OfferingWindow.Take(Offered, true));
    // An ended run's id, now a process that is no window.
    QProcess Other;
    Other.start("sleep", {"60"});
    ASSERT_TRUE(Other.waitForStarted());
    const std::string Reused = LeaveCopy(static_cast<unsigned>(Other.processId()), Work("reused.mch"));

    Ui.Choices = {2};
    Start();
    ASSERT_EQ(ChoicesAsked(), 1);
    EXPECT_NE(Ui.Asked[0].Text.find(Work("reused.mch")), std::string::npos) << Ui.Asked[0].Text;
    // This window writes under its own id and leaves the others' alone.
    Edit();
    ASSERT_TRUE(CopyAppears());
    EXPECT_EQ(ReadCopy(Running).FileName, Work("running.mch"));
    EXPECT_EQ(ReadCopy(Offered).FileName, Work("offered.mch"));
    Ui.Answers = {TModalResult::No};
    Form->close();
    Form.reset();
    EXPECT_TRUE(fs::exists(Running) && fs::exists(Offered) && fs::exists(Reused));

    // Once the other windows let go, their copies are offered too.
    RunningWindow.Release();
    OfferingWindow.Release();
    Other.kill();
    Other.waitForFinished();
    Ui.Asked.clear();
    Ui.Choices = {2, 2, 2};
    Start();
    EXPECT_EQ(ChoicesAsked(), 3);
}

// No copy can be written (the disk is full, the folder takes no file): said
// once in the status bar and kept in the Settings entry, tried again on the
// next change, and said again when a copy is written once more.
TEST_F(RecoveryWindow, ACopyThatCannotBeWrittenIsSaidOnceAndAgainWhenItWorks) {
    Start();
    QAction* Item = nullptr;
    for (QAction* Action : Form->SettingsMenu->actions())
        if (Action->text().toStdString() == T("recovery_menu")) Item = Action;
    ASSERT_TRUE(Item);
    const auto Failing = [this](const std::string& ReasonKey) {
        std::string Text = T("recovery_failing");
        return Text.replace(Text.find("#reason#"), 8, T(ReasonKey));
    };
    const auto Status = [this] { return Form->statusBar()->currentMessage().toStdString(); };
    const auto TakeCopy = [this] {
        Edit();
        Recovery().WriteNow();
        Recovery().WaitForWriter();
    };

    // The copy's name leads to a device that is always full.
    fs::create_directories(Folder);
    fs::create_symlink("/dev/full", Own());
    TakeCopy();
    EXPECT_TRUE(Recovery().IsFailing());
    EXPECT_EQ(Status(), Failing("recovery_reason_full"));
    std::string Entry = T("recovery_menu_failing");
    EXPECT_EQ(Item->text().toStdString(), Entry.replace(Entry.find("#reason#"), 8, T("recovery_reason_full")));
    EXPECT_TRUE(Item->isChecked());

    // Said once: the next failure only updates the entry, here with a
    // folder that takes no new file.
    Form->statusBar()->clearMessage();
    fs::remove(Own());
    Platform::SetNewFileHook([](const std::string&) { return false; });
    TakeCopy();
    Platform::SetNewFileHook(nullptr);
    EXPECT_EQ(Status(), "");
    EXPECT_EQ(Recovery().FailureReason(), T("recovery_reason_denied"));
    EXPECT_NE(Item->text().toStdString().find(T("recovery_reason_denied")), std::string::npos);
    EXPECT_FALSE(fs::exists(Own()));

    // The next change writes it, and says so.
    TakeCopy();
    EXPECT_TRUE(fs::exists(Own()));
    EXPECT_FALSE(Recovery().IsFailing());
    EXPECT_EQ(Status(), T("recovery_works_again"));
    EXPECT_EQ(Item->text().toStdString(), T("recovery_menu"));
}

}  // namespace
