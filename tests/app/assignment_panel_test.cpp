// The Assignment panel driven as a student and a teacher drive it: a task
// given on the command line, a wrong machine checked with Ctrl+Enter, its
// sentence shown, the hint revealed in two steps, the result dropped when
// the machine changes, a late result for an older machine thrown away, and
// the drawn machine saved as a new assignment that reads back, and New
// machine offering the task's alphabet.
#include <filesystem>

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTableView>
#include <QTimer>

#include <cstdio>

#include "app/file_feature.h"
#include "app/editing_feature.h"
#include "app/assignment_dock.h"
#include "app/tests_dock.h"
#include "app/main_window.h"
#include "app/new_machine_form.h"
#include "app_test_support.h"
#include "model/machine_records.h"
#include "model/task_file.h"

namespace {

// Over {a, b}: q0 goes to q1 on a and loops on b; q1 loops on both. With
// q1 accepting the machine accepts the sentences holding an a.
std::unique_ptr<TMachine> ContainsA(TStateKind SecondKind) {
    auto Machine = std::make_unique<TMachine>(TSymbolSet::FromText("ab"), nullptr);
    for (int i = 0; i < 2; ++i) Machine->States.push_back(std::make_unique<TState>(i * 200, 0, nullptr));
    Machine->States[1]->Kind = SecondKind;
    const auto Join = [&](int From, int To, const char* Symbols) {
        TTransition* Made = Machine->States[From]->AddTransition(Machine->States[To].get());
        Made->Symbols = TSymbolSet::FromText(Symbols);
        Made->UpdateGeometry();
        Machine->Transitions.push_back(Made);
    };
    Join(0, 1, "a");
    Join(0, 0, "b");
    Join(1, 1, "ab");
    return Machine;
}

void Save(const TMachine& Machine, const std::string& Name) {
    struct : TFileReport {
        void ShowError(const std::string&, const std::string& Key) override { ADD_FAILURE() << Key; }
    } Report;
    ASSERT_TRUE(const_cast<TMachine&>(Machine).SaveToFile(Name, Report));
}

class AssignmentPanel : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ConfigDir.isValid());
        ASSERT_TRUE(WorkDir.isValid());
        qputenv("VOSTREL_CONFIG_DIR", ConfigDir.path().toUtf8());
        TaskFile = WorkDir.filePath("contains-a.task").toStdString();
        TTask Task;
        Task.Title = "Contains a";
        Task.Statement = "Accept the sentences that hold an a.";
        Task.MachineBytes = SerializeMachine(*ContainsA(skAccept));
        Task.MaxStates = 2;
        Task.Length = 2;
        std::ofstream(TaskFile, std::ios::binary) << WriteTask(Task);
        WrongFile = WorkDir.filePath("wrong.mch").toStdString();
        Save(*ContainsA(skNormal), WrongFile);
    }
    void TearDown() override {
        if (Form) Form->AppControl->AnimationFeature().Stop();
        Spin([this] { return !Form || !Form->AppControl->AnimationFeature().IsRunning(); });
        Form.reset();
    }
    void Start(std::vector<std::string> Parameters) {
        Form = std::make_unique<TApplicationForm>(RuntimePath(), std::move(Parameters), &Ui);
        Form->StartupPauseMs = 0;
        Form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
        ASSERT_TRUE(Spin([this] { return Form->StartupDone; }));
        Form->Command("languageEnglish")->trigger();
        Dock = Form->AssignmentDock;
        ASSERT_NE(Dock, nullptr);
        ASSERT_TRUE(Spin([this] { return !Dock->IsReading(); }));
    }
    std::string Shown(QLabel* Label) { return Label->isVisible() ? Label->text().toStdString() : std::string(); }

    QTemporaryDir ConfigDir, WorkDir;
    std::string TaskFile, WrongFile;
    TScriptedUserInterface Ui;
    std::unique_ptr<TNewMachineForm> NewForm;
    std::unique_ptr<TApplicationForm> Form;
    TAssignmentDock* Dock = nullptr;
};

TEST_F(AssignmentPanel, StudentChecksShowsAndTakesTheHintInTwoSteps) {
    Start({TaskFile});
    ASSERT_TRUE(Dock->isVisible());
    EXPECT_EQ(Dock->TitleLabel->text().toStdString(), "Contains a");
    EXPECT_EQ(Dock->StatementLabel->text().toStdString(), "Accept the sentences that hold an a.");
    EXPECT_EQ(Dock->HeaderLabel->text().toStdString(), "Alphabet: ab\nAt most 2 states");

    ASSERT_TRUE(Form->AppControl->Files().OpenMachineFile(WrongFile));
    QTest::keyClick(Form.get(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(Shown(Dock->VerdictLabel), "Not right yet. Score 80.");
    EXPECT_EQ(Shown(Dock->SentenceLabel), "Your machine rejects \"a\", but it should accept it.");
    EXPECT_EQ(Shown(Dock->WrongLabel), "wrong on 41.7 % of sentences up to length 2");
    // The state the counterexample's run ends in is ringed and numbered on
    // the drawing, though the state numbers are off.
    const auto Named = [this] { return Form->AppControl->ViewFeature().Display().NamedStates; };
    ASSERT_FALSE(Form->AppControl->ViewFeature().StateNumbers());
    EXPECT_EQ(Named(), (std::vector<std::uint8_t>{0, 1}));
    ASSERT_TRUE(Dock->HintButton->isVisible());
    EXPECT_EQ(Shown(Dock->HintLabel), "");
    Dock->HintButton->click();
    EXPECT_EQ(Shown(Dock->HintLabel), "look at state q1");
    EXPECT_EQ(Named(), (std::vector<std::uint8_t>{0, 1}));
    Dock->HintButton->click();
    EXPECT_EQ(Shown(Dock->HintLabel), "state q1 should be: Accepting state");
    EXPECT_FALSE(Dock->HintButton->isVisible());

    ASSERT_TRUE(Dock->ShowButton->isVisible());
    Dock->ShowButton->click();
    EXPECT_TRUE(Form->AppControl->AnimationFeature().IsRunning());
    Form->AppControl->AnimationFeature().Stop();
    ASSERT_TRUE(Spin([this] { return !Form->AppControl->AnimationFeature().IsRunning(); }));

    // Any change of the machine takes the result away: it was about the old one.
    Form->AppControl->Editing().SelectState(1);
    Form->Command("stateAccepting")->trigger();
    EXPECT_EQ(Shown(Dock->VerdictLabel), "");
    EXPECT_FALSE(Dock->ShowButton->isVisible());
    EXPECT_TRUE(Named().empty());
    Dock->CheckButton->click();
    EXPECT_EQ(Shown(Dock->VerdictLabel), "Correct. Score 100.");
    // Saving changes no machine: the result stays.
    ASSERT_TRUE(Form->AppControl->Document().IsModified());
    Form->Command("saveMachine")->trigger();
    ASSERT_FALSE(Form->AppControl->Document().IsModified());
    EXPECT_EQ(Shown(Dock->VerdictLabel), "Correct. Score 100.");
}

// A machine drawn over more symbols than the task is judged on the task's
// symbols alone, and the panel says so before the verdict.
TEST_F(AssignmentPanel, SymbolsBeyondTheTasksAreSaidFirstAndIgnored) {
    auto Wider = std::make_unique<TMachine>(TSymbolSet::FromText("abc"), nullptr);
    for (int i = 0; i < 2; ++i) Wider->States.push_back(std::make_unique<TState>(i * 200, 0, nullptr));
    Wider->States[1]->Kind = skAccept;
    const auto Join = [&](int From, int To, const char* Symbols) {
        TTransition* Made = Wider->States[From]->AddTransition(Wider->States[To].get());
        Made->Symbols = TSymbolSet::FromText(Symbols);
        Made->UpdateGeometry();
        Wider->Transitions.push_back(Made);
    };
    Join(0, 1, "ac");  // c is no exercise's symbol: "c" alone is accepted
    Join(0, 0, "b");
    Join(1, 1, "abc");
    const std::string WiderFile = WorkDir.filePath("wider.mch").toStdString();
    Save(*Wider, WiderFile);
    Start({TaskFile});
    ASSERT_TRUE(Form->AppControl->Files().OpenMachineFile(WiderFile));
    Dock->CheckButton->click();
    EXPECT_EQ(Shown(Dock->VerdictLabel),
              "Your machine also reads c, outside the assignment's alphabet: sentences with these symbols are not "
              "graded.\nCorrect. Score 100.");
}

// A task is read on a worker: the window goes on meanwhile and the panel
// says it is reading; the result comes in on the window's thread. A task
// that cannot be used says why in the user's language, never with a key or
// a blank.
TEST_F(AssignmentPanel, ATaskIsReadBesideTheWindowAndItsProblemsReadInBothLanguages) {
    Start({});
    const std::string Bad = WorkDir.filePath("bad.task").toStdString();
    const auto Open = [&](const std::string& Name) {
        Ui.Files.push_back(Name);
        Form->Command("openAssignment")->trigger();
        // Back at once: nothing read is in place before the event loop runs.
        EXPECT_TRUE(Dock->IsReading());
        EXPECT_FALSE(Dock->CheckButton->isEnabled());
        EXPECT_EQ(Dock->StatementLabel->text().toStdString(), Form->AppControl->GetText("assignment_reading"));
        EXPECT_TRUE(Spin([this] { return !Dock->IsReading(); }));
    };
    const std::string EnglishFile = RuntimePath() + "language/en.lng";
    for (const char* Language : {"languageSlovak", "languageEnglish"}) {
        SCOPED_TRACE(Language);
        Form->Command(Language)->trigger();
        const char* Tasks[] = {
            "vostrel-task 1\ntitle: T\nalphabet: ab\nregex: a{2,1}\ntext:\nx\n",      // a malformed repetition
            "vostrel-task 1\ntitle: T\nalphabet: ab\nregex: (a|b)*a(a|b){16}\ntext:\nx\n",  // past the state limit
            "not a task\n",
        };
        for (const char* Task : Tasks) {
            WriteAll(Bad, Task);
            Ui.Asked.clear();
            Open(Bad);
            // The file dialog, then the one box that says why.
            ASSERT_EQ(Ui.Asked.size(), 2u) << Task;
            const TAsked& Box = Ui.Asked[1];
            EXPECT_EQ(Box.Type, TMessageType::Error);
            EXPECT_EQ(RawTextIn(Box.Text, EnglishFile), "") << Box.Text;
            EXPECT_FALSE(Dock->Assignment.IsOpen());
            EXPECT_FALSE(Dock->isVisible());
        }
    }
    Ui.Asked.clear();
    Open(TaskFile);
    EXPECT_EQ(Ui.Asked.size(), 1u);  // the file dialog alone
    ASSERT_TRUE(Dock->Assignment.IsOpen());
    EXPECT_TRUE(Dock->isVisible());
    EXPECT_EQ(Dock->TitleLabel->text().toStdString(), "Contains a");
    EXPECT_TRUE(Dock->CheckButton->isEnabled());
}

// With both panels open on the right, the tests keep room for their rows.
TEST_F(AssignmentPanel, TheTestsPanelKeepsRoomForItsRowsBesideTheAssignment) {
    Start({TaskFile});
    ASSERT_TRUE(Dock->isVisible());
    Form->Command("testsPanel")->trigger();
    TTestsDock* Tests = Form->TestsDock;
    ASSERT_TRUE(Tests->isVisible());
    for (int I = 0; I < 12; ++I) Tests->Panel.AddTest(TExpectedVerdict::Accepted, std::string(I + 1, 'a'));
    QTest::qWait(50);
    const int Rows = Tests->Table->viewport()->height() / Tests->Table->rowHeight(0);
    std::printf("window %d px high: tests panel %d px, assignment panel %d px, %d rows shown\n", Form->height(),
                Tests->height(), Dock->height(), Rows);
    EXPECT_GE(Rows, 6);
    EXPECT_GE(Tests->height(), Dock->height());
}

TEST_F(AssignmentPanel, NewMachineOffersTheTasksAlphabetOnlyWhileATaskIsOpen) {
    Start({TaskFile});
    NewForm = std::make_unique<TNewMachineForm>(
        [this](const TSymbolSet& Alphabet) { return Form->AppControl->Files().NewMachine(Alphabet); });
    Form->SetNewMachineForm(NewForm.get());
    Form->Command("languageEnglish")->trigger();
    // File > New with the task open: its alphabet is offered, ticked, and
    // Create alone makes a machine over exactly that alphabet.
    bool Offered = false, Ticked = false;
    std::string Label;
    QTimer::singleShot(0, NewForm.get(), [&] {
        Offered = !NewForm->ChbAlpAssignment->isHidden();
        Ticked = NewForm->ChbAlpAssignment->isChecked();
        Label = NewForm->ChbAlpAssignment->text().toStdString();
        NewForm->BtnCreateClick();
        if (NewForm->isVisible()) NewForm->BtnCancelClick();
    });
    Form->Command("newMachine")->trigger();
    EXPECT_TRUE(Offered);
    EXPECT_TRUE(Ticked);
    EXPECT_EQ(Label, "The assignment's alphabet: ab");
    ASSERT_TRUE(Form->AppControl->HasMachine());
    EXPECT_EQ(Form->AppControl->Document().Machine->Alphabet.ToText(), "ab");

    // Without a task the dialog is as it always was: only the groups count.
    Dock->Assignment.Close();
    Ui.Answers = {TModalResult::Yes};  // close the machine just made
    QTimer::singleShot(0, NewForm.get(), [&] {
        Offered = !NewForm->ChbAlpAssignment->isHidden();
        NewForm->ChbAlpBinary->setChecked(true);
        NewForm->BtnCreateClick();
        if (NewForm->isVisible()) NewForm->BtnCancelClick();
    });
    Form->Command("newMachine")->trigger();
    EXPECT_FALSE(Offered);
    ASSERT_TRUE(Form->AppControl->HasMachine());
    EXPECT_EQ(Form->AppControl->Document().Machine->Alphabet.ToText(), "01");
}

TEST_F(AssignmentPanel, ResultOfAnOlderMachineIsNeverShown) {
    TAssignment Assignment([](const std::string& Key) { return Key; });
    std::vector<std::function<void()>> Queued;
    Assignment.Post = [&](std::function<void()> Call) { Queued.push_back(std::move(Call)); };
    std::string Problem;
    ASSERT_TRUE(Assignment.Open(TaskFile, Problem)) << Problem;
    // Large enough to be checked on the worker thread.
    TMachine Large(TSymbolSet::Range('a', 'z'), nullptr);
    for (int i = 0; i < 200; ++i) Large.States.push_back(std::make_unique<TState>(i * 200, 0, nullptr));
    for (int i = 0; i < 200; ++i) {
        TTransition* Loop = Large.States[i]->AddTransition(Large.States[(i + 1) % 200].get());
        Loop->Kind = ekElse;
        Large.Transitions.push_back(Loop);
    }
    Assignment.Check(Large);
    EXPECT_TRUE(Assignment.IsChecking());
    Assignment.MachineChanged();
    ASSERT_TRUE(Spin([&] { return !Queued.empty(); }));
    for (auto& Call : Queued) Call();
    EXPECT_FALSE(Assignment.Result());
    // Unchanged, the same check's result arrives.
    Queued.clear();
    Assignment.Check(Large);
    ASSERT_TRUE(Spin([&] { return !Queued.empty(); }));
    for (auto& Call : Queued) Call();
    ASSERT_TRUE(Assignment.Result());
    EXPECT_EQ(Assignment.Result()->Verdict, TTaskVerdict::Different);
}

TEST_F(AssignmentPanel, TeacherSavesTheMachineAsAnAssignmentThatReadsBack) {
    Start({WrongFile});
    TAssignmentDialog Answer;
    Answer.Title = "No a at all";
    Answer.Statement = "Reject every sentence\nthat holds an a.";
    Answer.MaxStates = 3;
    Answer.Length = 7;
    Ui.AssignmentAnswers.push_back(Answer);
    const std::string Saved = WorkDir.filePath("saved.task").toStdString();
    Ui.Files.push_back(Saved);
    Form->Command("saveAssignment")->trigger();
    const TTaskRead Read = LoadTaskFile(Saved);
    ASSERT_TRUE(Read.Task) << Read.Problem.Message();
    EXPECT_EQ(Read.Task->Title, "No a at all");
    EXPECT_EQ(Read.Task->Statement, "Reject every sentence\nthat holds an a.");
    EXPECT_EQ(Read.Task->MaxStates, 3);
    EXPECT_EQ(Read.Task->Length, 7);
    EXPECT_EQ(Read.Task->MachineBytes, SerializeMachine(*Form->AppControl->Document().Machine));

    // Opened as a task, the machine on screen is its own answer.
    Ui.Files.push_back(Saved);
    Form->Command("openAssignment")->trigger();
    ASSERT_TRUE(Spin([this] { return !Dock->IsReading(); }));
    Dock->CheckButton->click();
    EXPECT_EQ(Shown(Dock->VerdictLabel), "Correct. Score 100.");
}

}  // namespace
