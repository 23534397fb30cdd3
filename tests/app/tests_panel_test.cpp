// The Tests panel driven as a user drives it: rows added, pasted, edited and
// run in the window's dock, a row animated by a double click, the coverage on
// the drawing, suggestions, the test file saved and found again beside the
// machine, and the language at a glance; every box answered by a script.
#include <filesystem>
#include <fstream>
#include <functional>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHelpEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTest>
#include <QToolTip>

#include "app/file_feature.h"
#include "app/editing_feature.h"
#include "app/main_window.h"
#include "app/surface_widget.h"
#include <QComboBox>
#include <QAbstractItemView>
#include "app/tests_dock.h"
#include "app_test_support.h"

namespace {

// Over {a, b}: q0 (first) goes to q1 on a and loops on b; q1 accepts, goes
// to q2 on a and back to q0 on b; q2 fails and ends, its else transition
// back to q0 never taken. Transitions in this order: q0-a, q0-b, q1-a,
// q1-b, q2-else.
void WriteMachine(const std::string& Name) {
    TMachine Machine(TSymbolSet::FromText("ab"), nullptr);
    const auto Put = [&Machine](int X, TStateKind Kind) {
        Machine.States.push_back(std::make_unique<TState>(X, 0, nullptr));
        Machine.States.back()->Kind = Kind;
        return Machine.States.back().get();
    };
    TState* Q0 = Put(-150, skNormal);
    TState* Q1 = Put(0, skAccept);
    TState* Q2 = Put(150, skFailAndEnd);
    const auto Join = [&Machine](TState* From, TState* To, const char* Symbols) {
        TTransition* Transition = From->AddTransition(To);
        Transition->Symbols = TSymbolSet::FromText(Symbols);
        Transition->Kind = *Symbols ? ekNormal : ekElse;
        Transition->UpdateGeometry();
        Machine.Transitions.push_back(Transition);
    };
    Join(Q0, Q1, "a");
    Join(Q0, Q0, "b");
    Join(Q1, Q2, "a");
    Join(Q1, Q0, "b");
    Join(Q2, Q0, "");
    ASSERT_TRUE(Machine.IsComplete());
    struct : TFileReport {
        void ShowError(const std::string&, const std::string& Key) override { ADD_FAILURE() << Key; }
    } Report;
    ASSERT_TRUE(Machine.SaveToFile(Name, Report));
}

class TestsPanel : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ConfigDir.isValid());
        ASSERT_TRUE(WorkDir.isValid());
        qputenv("VOSTREL_CONFIG_DIR", ConfigDir.path().toUtf8());
        MachineFile = WorkDir.filePath("abc.mch").toStdString();
        TestsFile = WorkDir.filePath("abc.tests").toStdString();
        WriteMachine(MachineFile);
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
        Form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
        Dock = Form->TestsDock;
        ASSERT_NE(Dock, nullptr);
        Form->Command("languageEnglish")->trigger();
    }

    TApplicationControl& Control() { return *Form->AppControl; }
    TMachine& Machine() { return *Form->AppControl->Document().Machine; }
    TTestsPanel& Panel() { return Dock->Panel; }
    std::string T(const std::string& Key) { return Control().GetText(Key); }

    std::vector<std::string> Sentences() {
        std::vector<std::string> Result;
        for (int i = 0; i < Panel().RowCount(); ++i) Result.push_back(Panel().Row(i).Test.Sentence);
        return Result;
    }
    std::vector<TRowOutcome> Outcomes() {
        std::vector<TRowOutcome> Result;
        for (int i = 0; i < Panel().RowCount(); ++i) Result.push_back(Panel().Row(i).Outcome);
        return Result;
    }
    std::string Cell(int Row, int Column, int Role = Qt::DisplayRole) {
        return Dock->Table->model()->index(Row, Column).data(Role).toString().toStdString();
    }
    // The surface is drawn on the main thread when the render thread asks.
    void Redrawn() {
        Control().ViewFeature().Draw();
        QCoreApplication::processEvents();
    }
    int GreyPixels() {
        const QImage& Surface = Form->ApplicationImage->Surface;
        int Count = 0;
        for (int Y = 0; Y < Surface.height(); ++Y)
            for (int X = 0; X < Surface.width(); ++X)
                if (const QColor C = Surface.pixelColor(X, Y);
                    C.red() == C.green() && C.green() == C.blue() && C.red() >= 110 && C.red() <= 180)
                    ++Count;
        return Count;
    }
    void Paste(const std::string& Text) {
        QApplication::clipboard()->setText(QString::fromStdString(Text));
        Dock->show();
        Dock->Table->setFocus();
        QTest::keyClick(Dock->Table, Qt::Key_V, Qt::ControlModifier);
    }
    // The state's own transition number TransitionIndex, deleted as the user does.
    void DeleteTransition(int StateIndex, int TransitionIndex) {
        Control().Editing().SelectTransition(StateIndex, TransitionIndex);
        Control().Editing().DeleteSelected();
    }
    std::string HintAt(int MX, int MY) {
        return Panel().ToolTipAt(Control().ViewFeature().Width() / 2 + MX, Control().ViewFeature().Height() / 2 + MY);
    }

    QTemporaryDir ConfigDir, WorkDir;
    TScriptedUserInterface Ui;
    std::unique_ptr<TApplicationForm> Form;
    TTestsDock* Dock = nullptr;
    std::string MachineFile, TestsFile;
};

const std::string Suite = "# from the teacher\n+ a\n- b\n+ b\n+ c\n";

TEST_F(TestsPanel, PasteAddEditReorderAndDeleteRowsWithoutTouchingTheMachine) {
    Start({MachineFile});
    Form->Command("testsPanel")->trigger();
    EXPECT_TRUE(Dock->isVisible());

    // Lines of a test file keep their verdicts; other lines are sentences
    // waiting for one; CR LF ends count as LF.
    Paste(Suite);
    Paste("ab\r\n\r\nba\n");
    ASSERT_EQ(Sentences(), (std::vector<std::string>{"a", "b", "b", "c", "ab", "ba"}));
    EXPECT_EQ(Panel().Row(0).Test.Expected, TExpectedVerdict::Accepted);
    EXPECT_EQ(Panel().Row(1).Test.Expected, TExpectedVerdict::Refused);
    EXPECT_EQ(Panel().Row(4).Test.Expected, TExpectedVerdict::Undecided);
    EXPECT_EQ(Panel().Row(0).Test.Before, "# from the teacher\n");
    EXPECT_TRUE(Panel().IsModified());
    EXPECT_EQ(Dock->windowTitle().toStdString(), T("tests_panel_caption") + " *");

    // Edited in place through the table's model, as the editors do.
    QAbstractItemModel& Model = *Dock->Table->model();
    ASSERT_TRUE(Model.setData(Model.index(5, 0), QString("bba"), Qt::EditRole));
    ASSERT_TRUE(Model.setData(Model.index(5, 1), static_cast<int>(TExpectedVerdict::Accepted), Qt::EditRole));
    EXPECT_EQ(Panel().Row(5).Test.Sentence, "bba");
    EXPECT_EQ(Cell(5, 1), T("tests_panel_expected_accepted"));

    Dock->AddAction->trigger();
    ASSERT_EQ(Panel().RowCount(), 7);
    EXPECT_EQ(Cell(6, 0), T("tests_panel_empty_sentence"));

    Dock->Table->setCurrentIndex(Model.index(5, 0));
    Dock->UpAction->trigger();
    Dock->UpAction->trigger();
    EXPECT_EQ(Sentences(), (std::vector<std::string>{"a", "b", "b", "bba", "c", "ab", ""}));
    EXPECT_EQ(Dock->Table->currentIndex().row(), 3);
    EXPECT_FALSE(Panel().MoveDown(6));
    EXPECT_FALSE(Panel().MoveUp(0));

    // Delete on the table removes the chosen rows, not the selected state.
    Control().Editing().SelectState(1);
    Dock->Table->selectionModel()->select(Model.index(1, 0),
                                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    Dock->Table->selectionModel()->select(Model.index(2, 0),
                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QTest::keyClick(Dock->Table, Qt::Key_Delete);
    EXPECT_EQ(Sentences(), (std::vector<std::string>{"a", "bba", "c", "ab", ""}));
    EXPECT_EQ(Machine().States.size(), 3u);
    EXPECT_TRUE(Ui.Asked.empty());
}

TEST_F(TestsPanel, RunAllGivesEachRowAWordAndIconAndTheSummary) {
    Start({MachineFile});
    Paste(Suite);
    Paste("ba\n");
    QTest::keyClick(Form.get(), Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(Outcomes(), (std::vector<TRowOutcome>{TRowOutcome::Pass, TRowOutcome::Pass, TRowOutcome::Fail,
                                                    TRowOutcome::Invalid, TRowOutcome::Undecided}));
    // The undecided row neither passes nor fails; the invalid one fails.
    EXPECT_EQ(Panel().Summary(), "2 passed, 2 failed");
    EXPECT_EQ(Dock->SummaryLabel->text().toStdString(), "2 passed, 2 failed");
    const char* Words[] = {"tests_panel_result_pass", "tests_panel_result_pass", "tests_panel_result_fail",
                           "tests_panel_result_invalid", "tests_panel_result_undecided"};
    for (int Row = 0; Row < 5; ++Row) {
        EXPECT_EQ(Cell(Row, 2), T(Words[Row])) << Row;
        EXPECT_FALSE(Dock->Table->model()->index(Row, 2).data(Qt::DecorationRole).value<QIcon>().isNull()) << Row;
    }
    EXPECT_EQ(Cell(2, 2, Qt::ToolTipRole), T("tests_panel_got_refused"));

    // Deciding the last row judges it by the run already made.
    Panel().SetExpected(4, TExpectedVerdict::Refused);
    EXPECT_EQ(Panel().Row(4).Outcome, TRowOutcome::Fail);
    EXPECT_EQ(Panel().Summary(), "2 passed, 3 failed");

    Form->Command("languageSlovak")->trigger();
    EXPECT_EQ(Dock->SummaryLabel->text().toStdString(), "Vyhovelo: 2, nevyhovelo: 3");
    Form->Command("languageEnglish")->trigger();
}

TEST_F(TestsPanel, RunIsRefusedWhileAnimatingAndOnAnIncompleteMachine) {
    Start({MachineFile});
    Paste(Suite);
    Control().AnimationFeature().HoldForTest(true);
    EXPECT_FALSE(Panel().RunAll());
    Control().AnimationFeature().HoldForTest(false);
    EXPECT_EQ(Panel().Summary(), "");
    EXPECT_TRUE(Ui.Asked.empty());

    DeleteTransition(1, 1);
    ASSERT_FALSE(Machine().IsComplete());
    Ui.Asked.clear();
    EXPECT_FALSE(Panel().RunAll());
    ASSERT_EQ(Ui.Asked.size(), 1u);
    EXPECT_EQ(Ui.Asked[0].Text, T("machine_determine_sentence_error_incomplete"));
    EXPECT_EQ(Outcomes(), std::vector<TRowOutcome>(4, TRowOutcome::NotRun));
}

TEST_F(TestsPanel, DoubleClickAnimatesTheRowsSentence) {
    Start({MachineFile});
    Paste(Suite);
    const QModelIndex Row = Dock->Table->model()->index(2, 0);
    const QRect Box = Dock->Table->visualRect(Row);
    // A double click is a click and a second press within the interval.
    QTest::mouseClick(Dock->Table->viewport(), Qt::LeftButton, Qt::NoModifier, Box.center());
    QTest::mouseDClick(Dock->Table->viewport(), Qt::LeftButton, Qt::NoModifier, Box.center());
    ASSERT_TRUE(Control().AnimationFeature().IsRunning());
    EXPECT_EQ(Control().AnimationFeature().Sentence(), "b");
    EXPECT_EQ(Control().AnimationFeature().TestResult(), TSentenceResult::Rejected);
    // A second row waits for the first animation to end.
    EXPECT_FALSE(Panel().AnimateRow(0, [] {}));
    ASSERT_TRUE(Spin([this] { return !Control().AnimationFeature().IsRunning(); }));
    ASSERT_EQ(Ui.Asked.size(), 1u);
    EXPECT_EQ(Ui.Asked[0].Text, T("machine_test_sentence_refused"));

    // A sentence outside the alphabet gets the animated test's message.
    Ui.Asked.clear();
    EXPECT_FALSE(Panel().AnimateRow(3, [] {}));
    ASSERT_EQ(Ui.Asked.size(), 1u);
    EXPECT_EQ(Ui.Asked[0].Text, T("machine_determine_sentence_error_invalid_chars"));
}

TEST_F(TestsPanel, OneClickOnTheExpectedCellOpensItsChoiceAndAPickCommits) {
    Start({MachineFile});
    Paste(Suite);
    ASSERT_EQ(Panel().Row(0).Test.Expected, TExpectedVerdict::Accepted);
    const QRect Expected = Dock->Table->visualRect(Dock->Table->model()->index(0, 1));
    QTest::mouseClick(Dock->Table->viewport(), Qt::LeftButton, Qt::NoModifier, Expected.center());
    QComboBox* Choice = nullptr;
    ASSERT_TRUE(Spin([&] {
        Choice = Dock->Table->findChild<QComboBox*>("ExpectedChoice");
        return Choice && Choice->view()->isVisible();
    }));
    // Picking is the answer: no Enter, no click elsewhere.
    const int Refused = Choice->findData(static_cast<int>(TExpectedVerdict::Refused));
    Choice->setCurrentIndex(Refused);
    emit Choice->activated(Refused);
    EXPECT_EQ(Panel().Row(0).Test.Expected, TExpectedVerdict::Refused);
    EXPECT_EQ(Cell(0, 1), T("tests_panel_expected_refused"));
    // The editor goes (hidden at once, deleted later).
    EXPECT_FALSE(Choice->isVisible());
}

// The trace of a run the machine no longer takes stays, greyed under a note;
// an edit that leaves the run as it was (a move) or an undo keeps it plain.
TEST_F(TestsPanel, ATraceTheMachineNoLongerTakesIsGreyedWithANote) {
    Start({MachineFile});
    Paste(Suite);
    ASSERT_TRUE(Panel().AnimateRow(0, [] {}));
    ASSERT_TRUE(Spin([this] { return !Control().AnimationFeature().IsRunning(); }));
    QPlainTextEdit* Trace = Form->AnimationControls().TraceView();
    const QString Run = Trace->toPlainText();
    const QColor Plain = Trace->palette().color(QPalette::Text);
    ASSERT_NE(Run.toStdString(), T("anim_trace_none"));
    EXPECT_FALSE(Trace->property("stale").toBool());

    Control().Editing().MoveStateTo(1, Machine().States[1]->X, Machine().States[1]->Y + 60);
    EXPECT_EQ(Trace->toPlainText(), Run);
    EXPECT_FALSE(Trace->property("stale").toBool());

    Control().Editing().SelectState(1);
    Control().Editing().SetSelectedStateKind(skNormal);
    EXPECT_TRUE(Trace->property("stale").toBool());
    EXPECT_TRUE(Trace->toPlainText().startsWith(QString::fromStdString(T("anim_trace_stale"))));
    EXPECT_TRUE(Trace->toPlainText().endsWith(Run));
    EXPECT_NE(Trace->palette().color(QPalette::Text), Plain);

    Control().Editing().History().Undo();
    EXPECT_FALSE(Trace->property("stale").toBool());
    EXPECT_EQ(Trace->toPlainText(), Run);
    EXPECT_EQ(Trace->palette().color(QPalette::Text), Plain);
}

TEST_F(TestsPanel, CoverageIsDrawnAfterARunUntilTheMachineOrTheTestsChange) {
    Start({MachineFile});
    Paste(Suite);
    EXPECT_FALSE(Dock->CoverageAction->isEnabled());
    ASSERT_TRUE(Panel().RunAll());
    EXPECT_EQ(Panel().Coverage().TransitionsTaken(), (std::vector<std::uint8_t>{1, 1, 0, 0, 0}));
    EXPECT_EQ(Panel().Coverage().StatesVisited(), (std::vector<std::uint8_t>{1, 1, 0}));
    ASSERT_TRUE(Dock->CoverageAction->isEnabled());

    // The whole drawing in sight.
    Dock->setFloating(true);
    Spin([this] { return Form->ApplicationImage->width() > 400; });
    Redrawn();
    EXPECT_EQ(Control().ViewFeature().Display().CoveredTransitions, nullptr);
    const int GreyBefore = GreyPixels();
    Dock->CoverageAction->trigger();
    Redrawn();
    ASSERT_NE(Control().ViewFeature().Display().CoveredTransitions, nullptr);
    EXPECT_EQ(*Control().ViewFeature().Display().CoveredStates, (std::vector<std::uint8_t>{1, 1, 0}));
    EXPECT_GT(GreyPixels(), GreyBefore + 100);

    // Moving a state changes no run: the coverage stays.
    Machine().States[2]->SetPosition(150, 60);
    Redrawn();
    EXPECT_NE(Control().ViewFeature().Display().CoveredTransitions, nullptr);

    // A state of another kind changes the runs: the coverage goes.
    Control().Editing().SelectState(2);
    Control().Editing().SetSelectedStateKind(skAccept);
    Redrawn();
    EXPECT_EQ(Control().ViewFeature().Display().CoveredTransitions, nullptr);
    EXPECT_FALSE(Dock->CoverageAction->isEnabled());
    EXPECT_TRUE(Panel().Coverage().TransitionsTaken().empty());

    // So does a change of the tests.
    ASSERT_TRUE(Panel().RunAll());
    EXPECT_TRUE(Panel().Coverage().Has());
    Panel().SetSentence(0, "aa");
    EXPECT_FALSE(Panel().Coverage().Has());
    Redrawn();
    EXPECT_EQ(Control().ViewFeature().Display().CoveredTransitions, nullptr);
}

TEST_F(TestsPanel, UntakenTransitionsAreGreyInEveryLook) {
    Start({MachineFile});
    Paste(Suite);
    Dock->setFloating(true);
    Spin([this] { return Form->ApplicationImage->width() > 400; });
    ASSERT_TRUE(Panel().RunAll());
    // The line from q1 to q2, clear of the states, their rings and the
    // label in the middle, drawn without and with the coverage.
    const auto Line = [this](bool Coverage) {
        Panel().Coverage().SetShown(Coverage);
        Redrawn();
        const QImage& Surface = Form->ApplicationImage->Surface;
        std::vector<QRgb> Pixels;
        for (int X = 30; X <= 108; ++X)
            for (int Y = -4; Y <= 4; ++Y)
                if (X <= 52 || X >= 96)
                    Pixels.push_back(Surface.pixel(Control().ViewFeature().Width() / 2 + X, Control().ViewFeature().Height() / 2 + Y));
        return Pixels;
    };
    for (int Look : {0, 1, 2}) {
        Control().ViewFeature().SetLook(Look);
        const std::vector<QRgb> Plain = Line(false), Covered = Line(true);
        int Changed = 0, Grey = 0;
        for (std::size_t i = 0; i < Plain.size(); ++i)
            if (Plain[i] != Covered[i]) {
                ++Changed;
                Grey += qRed(Covered[i]) == qGreen(Covered[i]) && qGreen(Covered[i]) == qBlue(Covered[i]);
            }
        EXPECT_GT(Changed, 20) << "look " << Look;
        EXPECT_GT(Grey, 5) << "look " << Look;
    }
}

TEST_F(TestsPanel, SuggestionsAndHintsNameWhatNoTestReaches) {
    Start({MachineFile});
    Paste(Suite);
    Panel().RunAll();
    Dock->SuggestAction->trigger();
    // q1's two transitions; q2's else transition leaves an end state.
    EXPECT_EQ(Sentences(), (std::vector<std::string>{"a", "b", "b", "c", "aa", "ab"}));
    for (int Row : {4, 5}) {
        EXPECT_TRUE(Panel().Row(Row).Suggested);
        EXPECT_EQ(Panel().Row(Row).Test.Expected, TExpectedVerdict::Undecided);
        EXPECT_EQ(Cell(Row, 1), T("tests_panel_expected_undecided"));
    }
    // Undecided rows do not cover anything yet, and a second press adds none.
    EXPECT_TRUE(Panel().Coverage().Has());
    EXPECT_EQ(Panel().SuggestTests(), 0);

    // The hint over q2's else transition (a loop-free line from q2 to q0,
    // drawn below the states' row) and over the unvisited q2.
    const TTransition* Else = Machine().Transitions[4];
    std::string Hint;
    for (int Y = -120; Y <= 120 && Hint.empty(); Y += 2)
        for (int X = -200; X <= 200 && Hint.empty(); X += 2)
            if (!Machine().StateAt(X, Y, Control().ViewFeature().Display().PickRadius) && Machine().TransitionAt(X, Y) == Else)
                Hint = HintAt(X, Y);
    EXPECT_EQ(Hint, "q2 \u2192 q0: " + T("tests_panel_tip_never_taken_end"));
    EXPECT_EQ(HintAt(150, 0), "q2: " + T("tests_panel_tip_state_not_visited"));
    EXPECT_EQ(HintAt(400, 400), "");
}

TEST_F(TestsPanel, SavedTestsComeBackWithTheMachine) {
    Start({MachineFile});
    Paste(Suite);
    Panel().SuggestTests();
    Ui.Files = {TestsFile};
    Dock->SaveAction->trigger();
    ASSERT_EQ(Ui.Asked.size(), 1u);
    EXPECT_TRUE(Ui.Asked[0].Save);
    // The dialog offers the name beside the machine.
    EXPECT_EQ(Ui.Asked[0].Dialog.FileName, TestsFile);
    EXPECT_EQ(ReadAll(TestsFile), Suite + "? aa\n? ab\n");
    EXPECT_FALSE(Panel().IsModified());
    EXPECT_EQ(Dock->windowTitle().toStdString(), T("tests_panel_caption") + " \u2013 abc.tests");

    // Save again writes to the same file without a dialog.
    Panel().DeleteRows({3});
    Ui.Asked.clear();
    Dock->SaveAction->trigger();
    EXPECT_TRUE(Ui.Asked.empty());
    EXPECT_EQ(ReadAll(TestsFile), "# from the teacher\n+ a\n- b\n+ b\n? aa\n? ab\n");

    // Opening the machine again brings its tests, suggestions still undecided.
    Form.reset();
    Start({MachineFile});
    EXPECT_EQ(Sentences(), (std::vector<std::string>{"a", "b", "b", "aa", "ab"}));
    EXPECT_EQ(Panel().Row(3).Test.Expected, TExpectedVerdict::Undecided);
    EXPECT_EQ(Panel().FileName(), TestsFile);
    EXPECT_FALSE(Panel().IsModified());

    // Unsaved tests are asked about before a machine's tests replace them.
    Panel().AddRow();
    Ui.Answers = {TModalResult::No};
    ASSERT_TRUE(Control().Files().OpenMachineFile(MachineFile));
    EXPECT_EQ(Panel().RowCount(), 6);
    Ui.Answers = {TModalResult::Yes};
    ASSERT_TRUE(Control().Files().OpenMachineFile(MachineFile));
    EXPECT_EQ(Panel().RowCount(), 5);

    // And before the window closes: No keeps it open.
    Panel().AddRow();
    Ui.Asked.clear();
    Ui.Answers = {TModalResult::No};
    EXPECT_FALSE(Form->close());
    ASSERT_EQ(Ui.Asked.size(), 1u);
    EXPECT_EQ(Ui.Asked[0].Text, T("tests_panel_discard_prompt"));
    Ui.Answers = {TModalResult::Yes, TModalResult::No};  // discard them; the machine is not saved
    EXPECT_TRUE(Form->close());
}

// The Tests and Trace panels tell of the machine on screen: emptied on
// Close and New, and on Open filled from NAME.tests or emptied.
TEST_F(TestsPanel, TestsAndTraceFollowTheMachine) {
    const std::string Other = WorkDir.filePath("other.mch").toStdString();
    WriteMachine(Other);
    std::ofstream(TestsFile, std::ios::binary) << Suite;
    Start({MachineFile});
    ASSERT_EQ(Panel().RowCount(), 4);
    const std::string NoRun = T("anim_trace_none");
    const auto RunAndTrace = [this] {
        ASSERT_TRUE(Panel().RunAll());
        Ui.Answers.clear();
        ASSERT_TRUE(Panel().AnimateRow(0, [] {}));
        ASSERT_TRUE(Spin([this] { return !Control().AnimationFeature().IsRunning(); }));
        Form->AnimationControls().ShowVerdict();
        ASSERT_NE(Form->AnimationControls().TraceView()->toPlainText().toStdString(), T("anim_trace_none"));
        ASSERT_NE(Panel().Summary(), "");
    };
    const auto ExpectEmpty = [&](const char* After) {
        EXPECT_EQ(Panel().RowCount(), 0) << After;
        EXPECT_EQ(Panel().FileName(), "") << After;
        EXPECT_FALSE(Panel().IsModified()) << After;
        EXPECT_EQ(Panel().Summary(), "") << After;
        EXPECT_EQ(Control().AnimationFeature().TraceText(), NoRun) << After;
        EXPECT_EQ(Form->AnimationControls().TraceView()->toPlainText().toStdString(), NoRun) << After;
    };

    RunAndTrace();
    ASSERT_TRUE(Control().Files().OpenMachineFile(Other));
    ExpectEmpty("Open without tests beside");

    ASSERT_TRUE(Control().Files().OpenMachineFile(MachineFile));
    EXPECT_EQ(Sentences(), (std::vector<std::string>{"a", "b", "b", "c"}));
    EXPECT_EQ(Outcomes(), std::vector<TRowOutcome>(4, TRowOutcome::NotRun));
    RunAndTrace();
    ASSERT_TRUE(Control().Files().CloseMachine(false));
    ExpectEmpty("Close");

    ASSERT_TRUE(Control().Files().OpenMachineFile(MachineFile));
    RunAndTrace();
    Ui.Answers = {TModalResult::Yes};
    ASSERT_TRUE(Control().Files().NewMachine(TSymbolSet::FromText("01")));
    ExpectEmpty("New");

    // Unsaved tests are asked about first; kept on No.
    Panel().AddTest(TExpectedVerdict::Accepted, "0");
    Ui.Asked.clear();
    Ui.Answers = {TModalResult::No};
    ASSERT_TRUE(Control().Files().OpenMachineFile(Other));
    ASSERT_EQ(Ui.Asked.size(), 1u);
    EXPECT_EQ(Ui.Asked[0].Text, T("tests_panel_discard_prompt"));
    EXPECT_EQ(Sentences(), std::vector<std::string>{"0"});
    Ui.Answers = {TModalResult::Yes};
    ASSERT_TRUE(Control().Files().CloseMachine(false));
    ExpectEmpty("Close with unsaved tests discarded");
}

TEST_F(TestsPanel, AMalformedTestFileIsNamedByLineAndLoadsNothing) {
    Start({MachineFile});
    Paste(Suite);
    const std::string Bad = WorkDir.filePath("bad.tests").toStdString();
    std::ofstream(Bad, std::ios::binary) << "+ a\nab\n";
    Ui.Answers = {TModalResult::Yes};
    Ui.Files = {Bad};
    EXPECT_FALSE(Dock->Panel.LoadTests(Dock->LoadDialog));
    ASSERT_EQ(Ui.Asked.size(), 3u);  // discard?, the dialog, the error
    EXPECT_EQ(Ui.Asked[2].Text, PutLineNumber(T("test_file_error_malformed"), 2));
    EXPECT_EQ(Panel().RowCount(), 4);
}

TEST_F(TestsPanel, LanguageAtAGlance) {
    Start({MachineFile});
    QTest::keyClick(Form.get(), Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(Spin([this] { return !Ui.Asked.empty(); }));
    ASSERT_EQ(Ui.Asked.size(), 1u);
    const std::string Text = Ui.Asked[0].Text;
    EXPECT_EQ(Ui.Asked[0].Caption, T("language_panel_caption"));
    EXPECT_EQ(Text, T("language_panel_accepted") + "\na, ba, aba, bba, abba, baba, bbba, ababa, abbba, babba\n\n" +
                        T("language_panel_refused") + "\n" + T("tests_panel_empty_sentence") +
                        ", b, aa, ab, bb, aaa, aab, abb, baa, bab\n\n" + T("language_panel_infinite"));

    // Without q0's loop and the way back from q1, only "a" is accepted.
    DeleteTransition(1, 1);
    DeleteTransition(0, 1);
    Ui.Asked.clear();
    Form->Command("languageGlance")->trigger();
    ASSERT_TRUE(Spin([this] { return !Ui.Asked.empty(); }));
    ASSERT_EQ(Ui.Asked.size(), 1u);
    EXPECT_NE(Ui.Asked[0].Text.find(T("language_panel_finite") + " 1"), std::string::npos) << Ui.Asked[0].Text;
}

// The glance is worked out off the window's thread with a progress
// indication; a result for a machine changed meanwhile is never shown.
TEST_F(TestsPanel, TheGlanceRunsAsideAndNeverShowsAStaleResult) {
    Start({MachineFile});
    Form->Command("languageGlance")->trigger();
    // Nothing is shown before the worker is done, and the window still edits.
    EXPECT_TRUE(Ui.Asked.empty());
    EXPECT_TRUE(Panel().Glance().IsRunning());
    EXPECT_EQ(Ui.ProgressCaption, T("language_panel_progress"));
    DeleteTransition(1, 1);
    DeleteTransition(0, 1);
    Ui.Asked.clear();
    Form->Command("languageGlance")->trigger();  // one at a time: ignored meanwhile
    ASSERT_TRUE(Spin([this] { return !Panel().Glance().IsRunning(); }));
    ASSERT_EQ(Ui.Asked.size(), 1u);
    EXPECT_NE(Ui.Asked[0].Text.find(T("language_panel_finite") + " 1"), std::string::npos) << Ui.Asked[0].Text;
    EXPECT_EQ(Ui.ProgressEnded, Ui.ProgressShown);

    // Closed meanwhile: nothing to tell.
    Form->Command("languageGlance")->trigger();
    ASSERT_TRUE(Control().Files().CloseMachine(true));
    Ui.Asked.clear();
    ASSERT_TRUE(Spin([this] { return !Panel().Glance().IsRunning(); }));
    EXPECT_TRUE(Ui.Asked.empty());
}

}  // namespace
