// New, close, save, save as and open, with the questions that protect an
// open machine; and a whole session through the real model and file format.
#include <fstream>
#include <iterator>

#include "app_test_support.h"
#include "render/graphic_library.h"

namespace {

// Runs the file commands on the real model with real files in a temporary folder, while a scripted
// user interface answers the boxes from its queues and records them in Ui.Asked. The tests compare
// the machine pointer, the file name and the overlays before and after, to show that a refused,
// cancelled or failed command leaves the document as it was. Names and answers must be queued
// before the command, in the order in which the boxes come, and Ui.Asked is cleared where a test
// counts anew. The window placement type does nothing and is there because CanCloseApplication
// needs a target.
struct TWindowPlacementFake : TWindowPlacementTarget {
    TWindowPlacement GetPlacement() const override { return {}; }
    void SetMaximized(int, int) override {}
    void SetNormal(int, int, int, int) override {}
};

class AppFileCommands : public TControlFixture {
protected:
    // Gives a path inside the folder without creating anything, so it also serves for files that
    // must not exist.
    std::string File(const std::string& Name) const { return Folder.path().toStdString() + "/" + Name; }
    // Belongs to the fixture object, so each test gets its own empty folder, which Qt removes
    // together with its files.
    QTemporaryDir Folder;
};

TEST_F(AppFileCommands, NewMachineRefusesAnEmptyAlphabet) {
    EXPECT_FALSE(Control->Files().NewMachine(TSymbolSet()));
    ASSERT_EQ(Ui.Asked.size(), 1u);
    EXPECT_EQ(Ui.Asked[0].Caption, T("newmachine_error_caption"));
    EXPECT_EQ(Ui.Asked[0].Text, T("newmachine_error_message"));
    EXPECT_EQ(Ui.Asked[0].Type, TMessageType::Error);
    // The refusal comes before anything is created: one error box, and still no machine.
    EXPECT_FALSE(Control->HasMachine());
}

TEST_F(AppFileCommands, NewOverAnOpenMachineAsksTwiceAndEitherRefusalKeepsIt) {
    ASSERT_TRUE(Control->Files().NewMachine(TSymbolSet::FromText("01")));
    AddState(0, 0);
    // Kept for comparing addresses: the same pointer after a refusal means the machine was not
    // replaced by an equal one.
    TMachine* Old = Control->Document().Machine.get();

    Ui.Answers = {TModalResult::No};
    EXPECT_FALSE(Control->Files().NewMachine(TSymbolSet::FromText("ab")));
    // No to the first question ends the command, so the question about saving does not follow.
    EXPECT_EQ(AskedTexts(), std::vector<std::string>{T("newmachine_query_question")});
    EXPECT_EQ(Control->Document().Machine.get(), Old);

    Ui.Asked.clear();
    // Yes agrees to a new machine, but Cancel at the question about saving still keeps the old one
    // with its state.
    Ui.Answers = {TModalResult::Yes, TModalResult::Cancel};
    EXPECT_FALSE(Control->Files().NewMachine(TSymbolSet::FromText("ab")));
    EXPECT_EQ(AskedTexts(), (std::vector<std::string>{T("newmachine_query_question"), T("machine_close_prompt")}));
    EXPECT_EQ(Ui.Asked[1].Buttons, unsigned(mbYes | mbNo | mbCancel));
    EXPECT_EQ(Control->Document().Machine.get(), Old);
    EXPECT_EQ(Control->Document().Machine->States.size(), 1u);

    // No at the second question gives up the unsaved changes and goes on, unlike Cancel.
    Ui.Answers = {TModalResult::Yes, TModalResult::No};
    EXPECT_TRUE(Control->Files().NewMachine(TSymbolSet::FromText("ab")));
    EXPECT_EQ(Control->Document().Machine->Alphabet, TSymbolSet::FromText("ab"));
    EXPECT_TRUE(Control->Document().Machine->States.empty());
    // The new machine has no states yet, so the overlay for an incomplete machine is the one to
    // show.
    EXPECT_TRUE(Control->ViewFeature().IncompleteMessage().IsVisible());
    EXPECT_FALSE(Control->ViewFeature().NoMachineMessage().IsVisible());
}

TEST_F(AppFileCommands, SaveAsksForANameOnceAndThenWritesWithoutADialog) {
    ASSERT_TRUE(Control->Files().NewMachine(TSymbolSet::FromText("01")));
    AddState(0, 0);
    TFileDialog Dialog;
    // One name is queued for two saves, since the second must take the file name from the
    // document.
    Ui.Files = {File("first.mch")};
    ASSERT_TRUE(Control->Files().SaveMachine(Dialog));
    ASSERT_EQ(Ui.Asked.size(), 1u);
    const TAsked& Asked = Ui.Asked[0];
    EXPECT_EQ(Asked.Kind, TAskKind::FileDialog);
    EXPECT_TRUE(Asked.Save);
    EXPECT_EQ(Asked.Dialog.Title, T("files_save_dialog_title"));
    EXPECT_EQ(Asked.Dialog.DefaultExt, "mch");
    // The filter is a list of description and pattern pairs divided by bars, with the machine
    // format first.
    EXPECT_EQ(Asked.Dialog.Filter, T("files_filter_machine_extension_description") + "|*.mch|" +
                                       T("jff_filter_description") + "|*.jff|" +
                                       T("files_filter_all_files_ext_description") + "|*.*");
    EXPECT_EQ(Control->Document().FileName, File("first.mch"));
    // The bytes of the first save are kept, to tell later whether the second one really wrote the
    // file.
    const std::string OneState = ReadAll(File("first.mch"));
    EXPECT_FALSE(OneState.empty());

    AddState(200, 0);
    ASSERT_TRUE(Control->Files().SaveMachine(Dialog));
    // Still the one box from the first save: writing again to the document's own file asks neither
    // for a name nor about replacing.
    EXPECT_EQ(Ui.Asked.size(), 1u);
    EXPECT_NE(ReadAll(File("first.mch")), OneState);

    // A machine just saved is closed without a question.
    EXPECT_TRUE(Control->Files().CloseMachine(false));
    EXPECT_EQ(Ui.Asked.size(), 1u);
    EXPECT_TRUE(Control->Document().FileName.empty());
    EXPECT_TRUE(Control->ViewFeature().NoMachineMessage().IsVisible());
    // The two overlays change places: without a machine there is nothing that could be incomplete.
    EXPECT_FALSE(Control->ViewFeature().IncompleteMessage().IsVisible());
}

TEST_F(AppFileCommands, ReplacingAnExistingFileAsksAndNoGoesBackToTheDialog) {
    // The content is not a machine, so any write to this file shows up in a plain comparison.
    WriteAll(File("taken.mch"), "keep me");
    ASSERT_TRUE(Control->Files().NewMachine(TSymbolSet::FromText("01")));
    TFileDialog Dialog;
    // The first name exists, No rejects replacing it, and the missing second name stands for
    // cancelling the dialog that comes back.
    Ui.Files = {File("taken.mch"), std::nullopt};
    Ui.Answers = {TModalResult::No};
    EXPECT_FALSE(Control->Files().SaveMachineAs(Dialog));
    // Dialog, question about replacing, and dialog again.
    ASSERT_EQ(Ui.Asked.size(), 3u);
    EXPECT_EQ(Ui.Asked[1].Caption, T("files_save_dialog_title"));
    EXPECT_EQ(Ui.Asked[1].Text, T("files_replace_file_prompt"));
    EXPECT_EQ(Ui.Asked[2].Kind, TAskKind::FileDialog);
    EXPECT_EQ(ReadAll(File("taken.mch")), "keep me");
    // The name picked and then rejected must not stay behind as the document's file name.
    EXPECT_TRUE(Control->Document().FileName.empty());

    // The same No as before, but the second dialog now gets a free name, so the save succeeds
    // without another question.
    Ui.Files = {File("taken.mch"), File("free.mch")};
    Ui.Answers = {TModalResult::No};
    EXPECT_TRUE(Control->Files().SaveMachineAs(Dialog));
    EXPECT_EQ(ReadAll(File("taken.mch")), "keep me");
    EXPECT_EQ(Control->Document().FileName, File("free.mch"));

    Ui.Files = {File("taken.mch")};
    Ui.Answers = {TModalResult::Yes};
    EXPECT_TRUE(Control->Files().SaveMachineAs(Dialog));
    EXPECT_NE(ReadAll(File("taken.mch")), "keep me");
    EXPECT_EQ(Control->Document().FileName, File("taken.mch"));
}

TEST_F(AppFileCommands, AFailedSaveTellsTheUserAndKeepsTheFileName) {
    ASSERT_TRUE(Control->Files().NewMachine(TSymbolSet::FromText("01")));
    TFileDialog Dialog;
    Ui.Files = {File("good.mch")};
    ASSERT_TRUE(Control->Files().SaveMachineAs(Dialog));
    Ui.Asked.clear();
    // The folders in this path do not exist, so the file cannot be created.
    Ui.Files = {File("no/such/folder/bad.mch")};
    EXPECT_FALSE(Control->Files().SaveMachineAs(Dialog));
    // The dialog and then the error; a file that does not exist brings no question about
    // replacing.
    ASSERT_EQ(Ui.Asked.size(), 2u);
    EXPECT_EQ(Ui.Asked[1].Type, TMessageType::Error);
    // The name changes only after a successful write, so a later plain save still goes to the good
    // file.
    EXPECT_EQ(Control->Document().FileName, File("good.mch"));
    EXPECT_TRUE(Control->HasMachine());
}

TEST_F(AppFileCommands, SavingNeedsAMachineAndNoAnimation) {
    TFileDialog Dialog;
    EXPECT_FALSE(Control->Files().SaveMachine(Dialog));
    EXPECT_FALSE(Control->Files().SaveMachineAs(Dialog));
    ASSERT_TRUE(Control->Files().NewMachine(TSymbolSet::FromText("01")));
    Control->AnimationFeature().HoldForTest(true);
    EXPECT_FALSE(Control->Files().SaveMachine(Dialog));
    EXPECT_FALSE(Control->Files().NewMachine(TSymbolSet::FromText("01")));
    // The argument true does not get past a running animation either.
    EXPECT_FALSE(Control->Files().CloseMachine(true));
    EXPECT_FALSE(Control->Files().OpenMachine(Dialog));
    Control->AnimationFeature().HoldForTest(false);
    // The commands are refused before their first box, so OpenMachine does not even show its
    // dialog.
    EXPECT_TRUE(Ui.Asked.empty());
}

TEST_F(AppFileCommands, OpenWhoseCloseQuestionIsCancelledKeepsTheOldMachine) {
    ASSERT_TRUE(Control->Files().NewMachine(TSymbolSet::FromText("01")));
    TFileDialog Dialog;
    Ui.Files = {File("old.mch")};
    // Two files with different alphabets are prepared, so the alphabet tells later which machine
    // is open.
    ASSERT_TRUE(Control->Files().SaveMachineAs(Dialog));
    ASSERT_TRUE(Control->Files().CloseMachine(true));
    ASSERT_TRUE(Control->Files().NewMachine(TSymbolSet::FromText("ab")));
    Ui.Files = {File("other.mch")};
    ASSERT_TRUE(Control->Files().SaveMachineAs(Dialog));
    AddState(0, 0);  // unsaved, so the question comes
    TMachine* Current = Control->Document().Machine.get();

    Ui.Asked.clear();
    TFileDialog Open;
    Ui.Files = {File("old.mch")};
    Ui.Answers = {TModalResult::Cancel};
    EXPECT_FALSE(Control->Files().OpenMachine(Open));
    // The file is chosen first and the question about the open machine comes after it, so the
    // cancel happens with a name already picked.
    EXPECT_EQ(Ui.Asked[0].Kind, TAskKind::FileDialog);
    EXPECT_FALSE(Ui.Asked[0].Save);
    EXPECT_EQ(Ui.Asked[0].Dialog.Title, T("files_open_dialog_title"));
    EXPECT_EQ(Control->Document().Machine.get(), Current);
    EXPECT_EQ(Control->Document().FileName, File("other.mch"));

    Ui.Files = {File("old.mch")};
    Ui.Answers = {TModalResult::No};
    EXPECT_TRUE(Control->Files().OpenMachine(Open));
    EXPECT_EQ(Control->Document().FileName, File("old.mch"));
    // The alphabet 01 belongs to old.mch, which proves that the machine itself was replaced and
    // not just the name.
    EXPECT_EQ(Control->Document().Machine->Alphabet, TSymbolSet::FromText("01"));
    EXPECT_FALSE(Control->ViewFeature().NoMachineMessage().IsVisible());
    // old.mch was saved without any state, so it opens as an incomplete machine.
    EXPECT_TRUE(Control->ViewFeature().IncompleteMessage().IsVisible());
}

TEST_F(AppFileCommands, ADamagedFileShowsTheModelsErrorAndLeavesNoMachine) {
    // No bytes at all, plain text, and header text followed by four bytes of 0xff. The length of
    // the last is given as a number: 1 + 28 + 4 = 33.
    const std::string Cases[] = {"", "not a machine at all",
                                 std::string("\x1c" "ZEM MACHINE FILE VERSION 1.0\xff\xff\xff\xff", 33)};
    for (const std::string& Bytes : Cases) {
        WriteAll(File("damaged.mch"), Bytes);
        Ui.Asked.clear();
        EXPECT_FALSE(Control->Files().OpenMachineFile(File("damaged.mch")));
        ASSERT_EQ(Ui.Asked.size(), 1u);
        EXPECT_EQ(Ui.Asked[0].Type, TMessageType::Error);
        // No machine was open before, so none may be open after the failure, not even a partly
        // read one.
        EXPECT_FALSE(Control->HasMachine());
        EXPECT_TRUE(Control->Document().FileName.empty());
        EXPECT_TRUE(Control->ViewFeature().NoMachineMessage().IsVisible());
        EXPECT_FALSE(Control->ViewFeature().IncompleteMessage().IsVisible());
    }
    Ui.Asked.clear();
    EXPECT_FALSE(Control->Files().OpenMachineFile(File("missing.mch")));
    // A file that is missing is reported with one box, like a damaged one.
    EXPECT_EQ(Ui.Asked.size(), 1u);
}

// The user answers No to saving, meaning to switch files, and the new file
// cannot be read: the machine on screen, its history and its unsaved mark
// stay, whichever way the file was opened.
TEST_F(AppFileCommands, AFailedOpenLeavesTheCurrentMachineAndItsHistory) {
    ASSERT_TRUE(Control->Files().NewMachine(TSymbolSet::FromText("01")));
    TFileDialog Dialog;
    Ui.Files = {File("mine.mch")};
    ASSERT_TRUE(Control->Files().SaveMachineAs(Dialog));
    // Two edits after the save give the machine an unsaved mark and a history, both of which must
    // outlive the failed opens.
    AddState(0, 0);
    AddState(200, 0);
    TMachine* Mine = Control->Document().Machine.get();
    WriteAll(File("damaged.mch"), "not a machine at all");
    // A redraw while the error box is up still finds the machine whole.
    std::size_t StatesDuringBox = 0;
    // Filled while a box is on screen. Two states mean that the old machine was still in place at
    // that moment; 0 would mean there was none.
    Ui.WhileShown = [&] {
        Control->ViewFeature().Draw();
        StatesDuringBox = Control->HasMachine() ? Control->Document().Machine->States.size() : 0;
    };
    // The ways to open a file: by the dialog, from the recent files, and directly with a damaged
    // and with a missing file. The first two ask about saving and get No; the direct ones have no
    // answer queued.
    const std::function<bool()> Opens[] = {
        [&] {
            Ui.Files = {File("damaged.mch")};
            Ui.Answers = {TModalResult::No};
            TFileDialog Open;
            return Control->Files().OpenMachine(Open);
        },
        [&] {
            Ui.Answers = {TModalResult::No};
            return Control->Files().OpenRecentFile(File("damaged.mch"));
        },
        [&] { return Control->Files().OpenMachineFile(File("damaged.mch")); },
        [&] { return Control->Files().OpenMachineFile(File("missing.mch")); },
    };
    // The opens run one after another on the same machine, so each must leave it unchanged for the
    // next.
    for (const auto& Open : Opens) {
        Ui.Asked.clear();
        EXPECT_FALSE(Open());
        ASSERT_FALSE(Ui.Asked.empty());
        // The error is the last box, since a dialog or the question about saving may come before
        // it.
        EXPECT_EQ(Ui.Asked.back().Type, TMessageType::Error);
        EXPECT_EQ(StatesDuringBox, 2u);
        EXPECT_EQ(Control->Document().Machine.get(), Mine);
        EXPECT_EQ(Control->Document().FileName, File("mine.mch"));
        EXPECT_TRUE(Control->Document().IsModified());
        EXPECT_TRUE(Control->Editing().History().CanUndo());
        EXPECT_FALSE(Control->ViewFeature().NoMachineMessage().IsVisible());
    }
    // The history has to belong to the machine that stayed: undoing removes the second of its two
    // states.
    Control->Editing().History().Undo();
    EXPECT_EQ(Control->Document().Machine->States.size(), 1u);
}

// The save question comes only when the machine differs from its saved
// point: not after zooming, a test, a fresh save, or an edit undone.
TEST_F(AppFileCommands, TheSaveQuestionComesOnlyForUnsavedChanges) {
    ASSERT_TRUE(Control->Files().NewMachine(TSymbolSet::FromText("01")));
    TFileDialog Dialog;
    const std::string Saved = File("saved.mch");
    Ui.Files = {Saved};
    ASSERT_TRUE(Control->Files().SaveMachineAs(Dialog));
    // Zooming changes the view and not the machine, so it must not count as an unsaved change.
    Control->ViewFeature().SetZoom(2.0, 0, 0);
    AddState(0, 0);
    // Undoing the edit returns to the saved point, which clears the mark just as a save would.
    Control->Editing().History().Undo();
    ASSERT_FALSE(Control->Document().IsModified());

    Ui.Asked.clear();
    EXPECT_TRUE(Control->Files().CloseMachine(false));
    ASSERT_TRUE(Control->Files().OpenMachineFile(Saved));
    TFileDialog Open;
    Ui.Files = {Saved};
    EXPECT_TRUE(Control->Files().OpenMachine(Open));
    EXPECT_TRUE(Control->Files().OpenRecentFile(Saved));
    // New asks whether to start a new machine, but not whether to save.
    Ui.Answers = {TModalResult::Yes};
    EXPECT_TRUE(Control->Files().NewMachine(TSymbolSet::FromText("ab")));
    TWindowPlacementFake Form;
    EXPECT_TRUE(Control->CanCloseApplication(Form));
    // Looks through the boxes of the whole run above: apart from file dialogs, the question that
    // New itself asks is the only one allowed.
    for (const TAsked& Asked : Ui.Asked)
        EXPECT_TRUE(Asked.Kind == TAskKind::FileDialog || Asked.Text == T("newmachine_query_question")) << Asked.Text;

    // One edit brings every question back.
    AddState(0, 0);
    // Closing the application has its own text, while closing and opening a recent file share one.
    const std::pair<std::string, std::function<bool()>> Commands[] = {
        {"machine_close_prompt", [&] { return Control->Files().CloseMachine(false); }},
        {"machine_close_prompt", [&] { return Control->Files().OpenRecentFile(Saved); }},
        {"appformcloseprompt", [&] { return Control->CanCloseApplication(Form); }},
    };
    for (const auto& [Key, Command] : Commands) {
        Ui.Asked.clear();
        // Cancel makes each command fail and keeps the edit, so the next command finds the machine
        // still unsaved.
        Ui.Answers = {TModalResult::Cancel};
        EXPECT_FALSE(Command());
        ASSERT_EQ(Ui.Asked.size(), 1u);
        EXPECT_EQ(Ui.Asked[0].Text, T(Key));
    }
}

TEST(AppStripQuotes, RemovesEveryPairOfSurroundingQuotes) {
    const std::pair<std::string, std::string> Cases[] = {
        {"", ""},           {"a.mch", "a.mch"},     {"\"a.mch\"", "a.mch"}, {"\"\"a.mch\"\"", "a.mch"},
        {"\"a.mch", "\"a.mch"}, {"a.mch\"", "a.mch\""}, {"\"", ""},          {"\"\"", ""},
        {"\"a\"b\"", "a\"b"},
    };
    // Quotes go in pairs from both ends: two pairs are both removed, a quote on one side stays,
    // and so does one inside the name. A lone quote is first and last character at once and leaves
    // an empty name.
    for (const auto& [Name, Expected] : Cases) EXPECT_EQ(TFileFeature::StripQuotes(Name), Expected) << Name;
}

TEST_F(AppFileCommands, WholeSessionBuildTestSaveReopenTestAgain) {
    BuildEndsInOne();
    using enum TSentenceResult;
    // The empty sentence is part of the table: it is a valid input that ends in the start state
    // and is rejected, not a cancelled box.
    const struct {
        const char* Sentence;
        TSentenceResult Result;
    } Sentences[] = {{"1", Accepted},       {"01", Accepted},   {"10", Rejected}, {"", Rejected},
                     {"0110111", Accepted}, {"1110", Rejected}, {"000", Rejected}};
    // Runs twice, before the save and after reopening, so equal results show that the file keeps
    // the machine's behaviour.
    const auto TestAll = [&] {
        // Each box offers the sentence typed before.
        std::string Previous = Control->AnimationFeature().Feedback().LastSentence;
        for (const auto& S : Sentences) {
            Ui.Asked.clear();
            Ui.Inputs = {std::string(S.Sentence)};
            EXPECT_EQ(Control->AnimationFeature().TestSentence(), S.Result) << '"' << S.Sentence << '"';
            ASSERT_EQ(Ui.Asked.size(), 1u);
            EXPECT_EQ(Ui.Asked[0].Caption, T("machine_determine_sentence_caption"));
            EXPECT_EQ(Ui.Asked[0].Text, Prompt("machine_determine_sentence_prompt", "01"));
            // The box starts with the sentence tested before it. For the first row the value is
            // read from the feedback, because the second run begins after other tests have been
            // made.
            EXPECT_EQ(Ui.Asked[0].Initial, Previous);
            Previous = S.Sentence;
            EXPECT_EQ(Control->AnimationFeature().Sentence(), S.Sentence);
        }
        // A foreign symbol: one error box, no second question, nothing evaluated.
        Ui.Asked.clear();
        // The 2 is not in the alphabet 01 and stands third, so the message names position 3,
        // counted from 1.
        Ui.Inputs = {std::string("012")};
        EXPECT_EQ(Control->AnimationFeature().TestSentence(), NotTested);
        const std::string Detail = ReplacePlaceholder(
            ReplacePlaceholder(T("feedback_foreign_symbol"), "#symbol#", "2"), "#position#", "3");
        EXPECT_EQ(AskedTexts(),
                  (std::vector<std::string>{Prompt("machine_determine_sentence_prompt", "01"),
                                            T("machine_determine_sentence_error_invalid_chars") + "\r" + Detail}));
        // The last row of the table is still the current sentence, since the refused one did not
        // replace it.
        EXPECT_EQ(Control->AnimationFeature().Sentence(), "000");
        // An input without a value stands for cancelling the box, which differs from the empty
        // sentence in the table.
        Ui.Inputs = {std::nullopt};
        EXPECT_EQ(Control->AnimationFeature().TestSentence(), NotTested);
    };
    TestAll();

    // A test clears the state selection.
    Press(100, 0);
    ASSERT_TRUE(Control->Editing().IsStateSelected());
    Ui.Inputs = {std::string("1")};
    Control->AnimationFeature().TestSentence();
    // The selection was set just above, so it is the test that cleared it.
    EXPECT_FALSE(Control->Editing().IsStateSelected());

    TFileDialog Dialog;
    Ui.Files = {File("ends-in-one.mch")};
    ASSERT_TRUE(Control->Files().SaveMachine(Dialog));
    Ui.Answers = {TModalResult::No};
    ASSERT_TRUE(Control->Files().CloseMachine(false));

    Ui.Asked.clear();
    Ui.Inputs = {std::string("1")};
    EXPECT_EQ(Control->AnimationFeature().TestSentence(), NotTested);
    // The missing machine is reported before a sentence is asked for.
    EXPECT_EQ(AskedTexts(), std::vector<std::string>{T("machine_determine_sentence_error_no_machine")});
    // The queued input was not used and would otherwise be taken by the next box.
    Ui.Inputs.clear();

    // The path is given in quotes, and the document must store it without them.
    ASSERT_TRUE(Control->Files().OpenMachineFile("\"" + File("ends-in-one.mch") + "\""));
    EXPECT_EQ(Control->Document().FileName, File("ends-in-one.mch"));
    EXPECT_FALSE(Control->ViewFeature().IncompleteMessage().IsVisible());
    EXPECT_EQ(Control->Document().Machine->States.size(), 2u);
    // Both states and the transitions between them came back from the file, and they are enough to
    // make the machine complete.
    EXPECT_EQ(Control->Document().Machine->Transitions.size(), 4u);
    TestAll();

    // An incomplete machine is not tested.
    AddState(0, 200);
    Ui.Asked.clear();
    EXPECT_EQ(Control->AnimationFeature().TestSentence(), NotTested);
    EXPECT_EQ(AskedTexts(), std::vector<std::string>{T("machine_determine_sentence_error_incomplete")});
    Control->ViewFeature().Draw();  // the whole surface with a machine on it
}


// Opening tells the user interface how far the reader is, and ends the
// indication whatever the outcome; a damaged file's box comes after the end.
TEST_F(AppFileCommands, OpeningABigFileShowsHowFarItIsAndEndsTheIndication) {
    ASSERT_TRUE(Control->Files().NewMachine(TSymbolSet::FromText("01")));
    // The states are put straight into the model's list, past the editing commands and their check
    // of distance: 40 apart is closer than placing allows. The file needs to be large, and the
    // drawing does not matter here.
    for (int i = 0; i < 6000; ++i) Control->Document().Machine->States.push_back(std::make_unique<TState>(40 * i, 0, nullptr));
    Ui.Files = {File("big.mch")};
    TFileDialog Dialog;
    ASSERT_TRUE(Control->Files().SaveMachineAs(Dialog));
    Control->Files().CloseMachine(true);
    const std::uint64_t Size = ReadAll(File("big.mch")).size();
    ASSERT_GT(Size, 65536u);  // more than one window of the reader

    ASSERT_TRUE(Control->Files().OpenMachineFile(File("big.mch")));
    EXPECT_GE(Ui.ProgressShown, 1);
    EXPECT_EQ(Ui.ProgressTotal, Size);
    // The last report must reach the whole size, so the indication does not stop short of the end
    // of the file.
    EXPECT_EQ(Ui.ProgressDone, Size);
    EXPECT_EQ(Ui.ProgressCaption, T("machine_load_progress"));
    EXPECT_EQ(Ui.ProgressEnded, 1);

    std::string Damaged = ReadAll(File("big.mch"));
    // Three bytes are missing at the very end, so the reader gets through almost the whole file
    // before it fails.
    Damaged.resize(Damaged.size() - 3);
    WriteAll(File("cut.mch"), Damaged);
    EXPECT_FALSE(Control->Files().OpenMachineFile(File("cut.mch")));
    // The count goes on from the first open, so 2 means that the failed open ended its indication
    // exactly once too.
    EXPECT_EQ(Ui.ProgressEnded, 2);
}

}  // namespace
