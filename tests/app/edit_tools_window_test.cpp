// The window's Edit menu (undo, redo, their keys and tool buttons, the
// caption's mark of unsaved changes) and its Tools menu (compare with a
// machine file, minimise), with scripted answers to every box.
#include <filesystem>
#include <functional>
#include <tuple>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QToolBar>

#include "app/file_feature.h"
#include "app/editing_feature.h"
#include "app/main_window.h"
#include "app_test_support.h"

namespace {

// Drives the real main window by its named commands and by key presses, then reads the outcome
// from the model, the caption and the boxes that a scripted user interface recorded. Each test
// writes its machines as files through the model and opens them; the fixture gives it a new window
// with its own configuration folder, and stops any animation before that window goes. Expected
// texts are looked up by key and completed with Replaced, so the tests hold whatever the wording.
// Ui.Files and Ui.Answers have to be filled before the command that asks, and Ui.Asked keeps
// growing until a test clears it.
std::string Replaced(std::string Text, const std::string& Placeholder, const std::string& Value) {
    // Fills the first occurrence and leaves a text without the placeholder as it was; nest the
    // calls to fill two different placeholders.
    const auto At = Text.find(Placeholder);
    return At == std::string::npos ? Text : Text.replace(At, Placeholder.size(), Value);
}

// From and To are indexes into the list of kinds given to Write, counted from 0, and are used
// there without a range check.
struct TTransitionRow {
    int From, To;
    std::string Symbols;  // empty: the else transition
};

class EditToolsWindow : public ::testing::Test {
protected:
    // The configuration folder is put in the environment before the window is built, so that
    // building it already sees the temporary folder. The start-up pause is set to 0 before show()
    // for the same reason of order.
    void SetUp() override {
        ASSERT_TRUE(ConfigDir.isValid());
        ASSERT_TRUE(WorkDir.isValid());
        qputenv("VOSTREL_CONFIG_DIR", ConfigDir.path().toUtf8());
        Form = std::make_unique<TApplicationForm>(RuntimePath(), std::vector<std::string>{}, &Ui);
        Form->StartupPauseMs = 0;
        Form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
        ASSERT_TRUE(Spin([this] { return Form->StartupDone; }));
        Form->activateWindow();
        // Window shortcuts in Qt fire only in the active window, so the key clicks in the tests
        // depend on this wait.
        ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
    }
    void TearDown() override {
        Form->AppControl->AnimationFeature().Stop();
        // The window owns the control that runs the animation, so it is destroyed only after the
        // animation was told to stop and has been waited for.
        Spin([this] { return !Form->AppControl->AnimationFeature().IsRunning(); });
        Form.reset();
    }

    TApplicationControl& Control() { return *Form->AppControl; }
    std::string T(const std::string& Key) { return Control().GetText(Key); }
    std::string Caption() { return Form->windowTitle().toStdString(); }

    // A machine file written by the model: states in a row, q0 first.
    std::string Write(const std::string& Name, const std::string& Alphabet, const std::vector<TStateKind>& Kinds,
                      const std::vector<TTransitionRow>& Lines) {
        TMachine M(TSymbolSet::FromText(Alphabet), nullptr);
        for (std::size_t I = 0; I < Kinds.size(); ++I) {
            // States stand 200 apart, so the state with index 1 is written at X = 200, the value
            // the undo test expects to come back to.
            M.AddState(static_cast<int>(I) * 200, 0, false);
            M.States.back()->Kind = Kinds[I];
        }
        for (const TTransitionRow& L : Lines) {
            // An empty symbol text turns into the else flag, so a row cannot describe an ordinary
            // transition without symbols.
            M.AddTransition(M.States[L.From].get(), M.States[L.To].get(), L.Symbols, L.Symbols.empty());
        }
        const std::string Path = WorkDir.path().toStdString() + "/" + Name;
        // An error while writing becomes a test failure that shows the message key, instead of a
        // puzzling failure later when the file is opened.
        struct : TFileReport {
            void ShowError(const std::string&, const std::string& Key) override { ADD_FAILURE() << Key; }
        } Report;
        EXPECT_TRUE(M.SaveToFile(Path, Report));
        return Path;
    }
    // Sentences over {0, 1} ending in 1; the same with a needless third
    // state; those holding a 1; and one with no transition on 1.
    std::string EndsInOne() {
        // The else transition leads back on 0: "10" goes q0, q1, q0 and is rejected, while "01"
        // stays in q0 and then ends in q1.
        return Write("ends.mch", "01", {skNormal, skAccept}, {{0, 0, "0"}, {0, 1, "1"}, {1, 1, "1"}, {1, 0, ""}});
    }
    std::string EndsInOneTwice() {
        // The two accepting states go to each other on 1 and to q0 on anything else, so they
        // behave alike and can be merged, leaving two states.
        return Write("ends3.mch", "01", {skNormal, skAccept, skAccept},
                     {{0, 0, "0"}, {0, 1, "1"}, {1, 2, "1"}, {1, 0, ""}, {2, 1, "1"}, {2, 0, ""}});
    }
    std::string HoldsOne() {
        // The else loop on the accepting state takes both symbols, so once a 1 was read the
        // sentence stays accepted.
        return Write("holds.mch", "01", {skNormal, skAccept}, {{0, 0, "0"}, {0, 1, "1"}, {1, 1, ""}});
    }
    std::string Incomplete() { return Write("part.mch", "01", {skNormal}, {{0, 0, "0"}}); }

    QTemporaryDir ConfigDir, WorkDir;
    TScriptedUserInterface Ui;
    std::unique_ptr<TApplicationForm> Form;
};

TEST_F(EditToolsWindow, UndoAndRedoNameTheirStepAndTheCaptionMarksChanges) {
    ASSERT_TRUE(Control().Files().OpenMachineFile(EndsInOne()));
    Form->ApplyTranslation();
    EXPECT_FALSE(Form->Command("undo")->isEnabled());
    EXPECT_FALSE(Form->Command("redo")->isEnabled());
    EXPECT_EQ(Form->Command("undo")->text().toStdString(), T("undo_undo"));
    // The caption ends with the file name, and so with the last letter of ".mch", as long as no
    // mark follows it.
    EXPECT_EQ(Caption().back(), 'h');  // the file name, no mark

    Control().Editing().MoveStateTo(1, 300, 100);
    EXPECT_TRUE(Form->Command("undo")->isEnabled());
    EXPECT_EQ(Form->Command("undo")->text().toStdString(), Replaced(T("undo_undo_named"), "#what#", T("undo_move_state")));
    EXPECT_EQ(Caption().substr(Caption().size() - 2), " *");

    // The key and the tool button are the same action.
    QTest::keyClick(Form.get(), Qt::Key_Z, Qt::ControlModifier);
    // The state is back at the 200 it was written with, which is also the saved point, so the mark
    // goes away as well.
    EXPECT_EQ(Control().Document().Machine->States[1]->X, 200);
    EXPECT_FALSE(Form->Command("undo")->isEnabled());
    EXPECT_EQ(Form->Command("redo")->text().toStdString(), Replaced(T("undo_redo_named"), "#what#", T("undo_move_state")));
    EXPECT_EQ(Caption().back(), 'h');
    QTest::keyClick(Form.get(), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(Control().Document().Machine->States[1]->X, 300);
    Form->Command("undo")->trigger();
    QTest::keyClick(Form.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    // The command took the state back to 200 and Ctrl+Shift+Z, the second key for redo, moved it
    // to 300 again.
    EXPECT_EQ(Control().Document().Machine->States[1]->X, 300);
    EXPECT_TRUE(Form->ToolBar->actions().contains(Form->Command("undo")));
    EXPECT_TRUE(Form->ToolBar->actions().contains(Form->Command("redo")));

    // Saving moves the saved point; the question on closing stays.
    Form->Command("saveMachine")->trigger();
    EXPECT_EQ(Caption().back(), 'h');
    Ui.Answers = {TModalResult::No};
    ASSERT_TRUE(Control().Files().CloseMachine(false));
    Form->ApplyTranslation();
    EXPECT_EQ(Caption(), T("appformcaption"));
    EXPECT_FALSE(Form->Command("undo")->isEnabled());
    ASSERT_TRUE(Control().Files().OpenMachineFile(WorkDir.path().toStdString() + "/ends.mch"));
    // The moved position comes from the file, which shows that the save wrote the edit and not the
    // machine as first opened.
    EXPECT_EQ(Control().Document().Machine->States[1]->X, 300);
    EXPECT_FALSE(Control().Document().IsModified());
}

TEST_F(EditToolsWindow, MinimiseIsOneStepAndSaysHowManyStatesAreLeft) {
    ASSERT_TRUE(Control().Files().OpenMachineFile(EndsInOneTwice()));
    Form->Command("minimise")->trigger();
    ASSERT_EQ(Ui.Asked.size(), 1u);
    EXPECT_EQ(Ui.Asked[0].Caption, T("tools_minimise_caption"));
    // Three states become two, as the needless third one is merged; both numbers go into the one
    // sentence.
    EXPECT_EQ(Ui.Asked[0].Text, Replaced(Replaced(T("tools_minimise_result"), "#before#", "3"), "#after#", "2"));
    EXPECT_EQ(Control().Document().Machine->States.size(), 2u);
    EXPECT_EQ(Form->Command("undo")->text().toStdString(), Replaced(T("undo_undo_named"), "#what#", T("undo_minimise")));

    Form->Command("minimise")->trigger();
    EXPECT_EQ(Ui.Asked.back().Text, T("tools_minimise_minimal"));
    Form->Command("undo")->trigger();
    EXPECT_EQ(Control().Document().Machine->States.size(), 3u);
    // A single undo restores three states and leaves nothing more to undo, so the first minimise
    // was one step and the second, on a minimal machine, recorded none.
    EXPECT_FALSE(Control().Editing().History().CanUndo());

    Ui.Asked.clear();
    ASSERT_TRUE(Control().Files().OpenMachineFile(Incomplete()));
    Form->Command("minimise")->trigger();
    ASSERT_EQ(Ui.Asked.size(), 1u);
    EXPECT_EQ(Ui.Asked[0].Text, T("machine_determine_sentence_error_incomplete"));
    // A refused command must not leave an empty step behind.
    EXPECT_FALSE(Control().Editing().History().CanUndo());
}

TEST_F(EditToolsWindow, CompareSaysEquivalentOrGivesTheSentenceAndAnimatesIt) {
    const std::string Same = EndsInOneTwice(), Other = HoldsOne(), Part = Incomplete();
    ASSERT_TRUE(Control().Files().OpenMachineFile(EndsInOne()));

    Ui.Files = {Same};
    Form->Command("compare")->trigger();
    // One box for choosing the file and one for the outcome.
    ASSERT_EQ(Ui.Asked.size(), 2u);
    EXPECT_EQ(Ui.Asked[0].Kind, TAskKind::FileDialog);
    EXPECT_EQ(Ui.Asked[1].Text, T("tools_compare_equivalent"));

    // The automaton XML is offered and read too.
    EXPECT_NE(Ui.Asked[0].Dialog.Filter.find("*.mch;*.jff"), std::string::npos) << Ui.Asked[0].Dialog.Filter;
    const std::string Jff = std::filesystem::path(Same).replace_extension(".jff").string();
    ASSERT_TRUE(Control().Files().OpenMachineFile(Same));
    TFileDialog Dialog;
    Ui.Files = {Jff};
    // The three-state machine is saved again under the .jff name, so the compare below gets
    // another file for the same language. Saving also leaves that machine open, hence the
    // reopening of the two-state one.
    ASSERT_TRUE(Control().Files().SaveMachineAs(Dialog));
    ASSERT_TRUE(Control().Files().OpenMachineFile(EndsInOne()));
    Ui.Asked.clear();
    Ui.Files = {Jff};
    Form->Command("compare")->trigger();
    ASSERT_EQ(Ui.Asked.size(), 2u);
    EXPECT_EQ(Ui.Asked[1].Text, T("tools_compare_equivalent"));

    Ui.Asked.clear();
    Ui.Files = {Part};
    Form->Command("compare")->trigger();
    ASSERT_EQ(Ui.Asked.size(), 2u);
    // Here the file's machine is the incomplete one, which can be known only after the file was
    // chosen, so the dialog comes first.
    EXPECT_EQ(Ui.Asked[1].Text, T("machine_determine_sentence_error_incomplete"));

    // "10" holds a 1 but ends in 0: only the file's machine accepts it.
    Ui.Asked.clear();
    Ui.Files = {Other};
    Ui.Answers = {TModalResult::No};
    Form->Command("compare")->trigger();
    ASSERT_EQ(Ui.Asked.size(), 2u);
    // No shorter sentence tells the two apart: both reject the empty one and "0", and both accept
    // "1".
    EXPECT_EQ(Ui.Asked[1].Text, Replaced(T("tools_compare_accepted_by_other"), "#sentence#", "\"10\"") + "\n\n" +
                                    T("tools_compare_animate_prompt"));
    EXPECT_EQ(Ui.Asked[1].Buttons, unsigned(mbYes | mbNo));
    EXPECT_FALSE(Control().AnimationFeature().IsRunning());

    Ui.Files = {Other};
    Ui.Answers = {TModalResult::Yes};
    Form->Command("compare")->trigger();
    EXPECT_EQ(Control().AnimationFeature().Sentence(), "10");
    // The open machine wants a 1 at the end, so it rejects "10". The result is checked before the
    // end of the animation is waited for.
    EXPECT_EQ(Control().AnimationFeature().TestResult(), TSentenceResult::Rejected);
    ASSERT_TRUE(Spin([this] { return !Control().AnimationFeature().IsRunning(); }, 30000));

    // A sentence with a symbol the open machine lacks is only told.
    Ui.Asked.clear();
    // The third state is reached from q0 on 2 and accepts from then on, so "2" alone is accepted
    // here. The open machine has only 0 and 1 in its alphabet.
    Ui.Files = {Write("wide.mch", "012", {skNormal, skAccept, skAccept},
                      {{0, 0, "0"}, {0, 1, "1"}, {0, 2, "2"}, {1, 1, "1"}, {1, 0, ""}, {2, 2, ""}})};
    Form->Command("compare")->trigger();
    ASSERT_EQ(Ui.Asked.size(), 2u);
    // The text ends without the offer to animate, because the open machine could not read the
    // sentence.
    EXPECT_EQ(Ui.Asked[1].Text, Replaced(T("tools_compare_accepted_by_other"), "#sentence#", "\"2\""));
    EXPECT_EQ(Ui.Asked[1].Type, TMessageType::Information);

    // An incomplete open machine is refused before any file is asked for.
    Ui.Asked.clear();
    ASSERT_TRUE(Control().Files().OpenMachineFile(Part));
    Form->Command("compare")->trigger();
    ASSERT_EQ(Ui.Asked.size(), 1u);
    EXPECT_EQ(Ui.Asked[0].Text, T("machine_determine_sentence_error_incomplete"));
}

}  // namespace
