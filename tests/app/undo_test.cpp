// The editing history: random edits undone and redone against the saved
// bytes, each kind of edit with its text, the redo branch, the saved point
// and the clean start of New, Open and Close.
#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>

#include <QDir>
#include <QFileInfo>

#include "app_test_support.h"

namespace {

// The tests drive the real controller with edits and compare machines as strings. Snapshot turns
// the current machine into text, RandomEdit or a table of cases changes it, and the history is
// then asked to bring an earlier or later text back exactly. What one test sees as a step depends
// on Snapshot, because its press on empty ground ends any run of edits that could merge. Questions
// and dialogs are answered from the scripted Ui, so answers must be queued before the call that
// asks.
class AppUndo : public TControlFixture {
protected:
    // The saved file's bytes, and each state's own list of transitions as
    // positions in the machine's list: that order decides which transition
    // a state falls back on, and the file does not show it. The selection
    // marks are written to the file too; a press on empty ground clears
    // them, and starts a new drag, so no two edits of a test merge.
    // The incomplete overlay is checked on the way: undo and redo keep it
    // by the states their step touches.
    std::string Snapshot() {
        // Checked before the press and the save, so it sees the overlay just as the last edit,
        // undo or redo left it.
        EXPECT_EQ(Control->ViewFeature().IncompleteMessage().IsVisible(), !Control->Document().Machine->IsComplete());
        Press(-5000, -5000);
        const std::string Name = Folder.path().toStdString() + "/m.mch";
        TRecordingReport Report;
        EXPECT_TRUE(Control->Document().Machine->SaveToFile(Name, Report, &Control->Editing().Selection()));
        std::ifstream In(Name, std::ios::binary);
        std::string Result(std::istreambuf_iterator<char>(In), {});
        const auto& Transitions = Control->Document().Machine->Transitions;
        for (const auto& State : Control->Document().Machine->States) {
            // Each state adds a bar and then its positions in its own order: a state holding the
            // machine's transitions 0 and 2 adds "|0,2,", and "|2,0," if it held them the other
            // way round. Two machines with equal files but different fallback order therefore give
            // different strings.
            Result += '|';
            for (const auto& Transition : State->Transitions)
                Result += std::to_string(std::find(Transitions.begin(), Transitions.end(), Transition.get()) - Transitions.begin()) + ',';
        }
        return Result;
    }

    // Turns a save or load error into a test failure that shows its key, so no caller has to
    // inspect the report.
    struct TRecordingReport : TFileReport {
        void ShowError(const std::string&, const std::string& Key) override { ADD_FAILURE() << Key; }
    };

    int StateCount() const { return static_cast<int>(Control->Document().Machine->States.size()); }
    // The index is not checked; callers keep it below StateCount(). The reference must not be held
    // across an edit that may remove the state.
    TState& StateAt(int I) const { return *Control->Document().Machine->States[static_cast<std::size_t>(I)]; }
    void PressState(int I) { Press(StateAt(I).X, StateAt(I).Y); }

    // One random edit through the controller's entry points; it may be
    // refused (a place too near, symbols taken), as a user's may.
    void RandomEdit(std::mt19937& Random) {
        // Gives 0 to N - 1, so N must be at least 1: the distribution needs its lower bound not
        // above its upper one. That is why an empty machine and a state without transitions are
        // handled before anything is picked from them. Adding or removing a draw shifts every
        // later edit of the same seed.
        const auto Pick = [&Random](int N) { return std::uniform_int_distribution<int>(0, N - 1)(Random); };
        // Multiples of 20 from -600 to 580: a pick of 0 gives -600, 30 gives 0 and 59 gives 580.
        const auto Coordinate = [&] { return Pick(60) * 20 - 600; };
        // Each letter is in or out with even chance, so one text in eight is empty.
        const auto SomeSymbols = [&] {
            std::string Text;
            for (char C : std::string("abc"))
                if (Pick(2)) Text += C;
            return Text;
        };
        const int States = StateCount();
        // With no states only adding one makes sense, as the other kinds start by picking a state.
        // Otherwise adding a state (0, 1) and adding a transition (9, 10) have two numbers each
        // and come up twice as often as any other kind, which keeps something there to delete.
        const int Kind = States == 0 ? 0 : Pick(14);
        // Picks a state first and then a position in that state's own list, the pair that
        // SelectTransition takes. On false, E is left alone and the caller lets the round pass
        // without an edit.
        const auto AnyTransition = [&](int& S, int& E) {
            S = Pick(States);
            if (StateAt(S).Transitions.empty()) return false;
            E = Pick(static_cast<int>(StateAt(S).Transitions.size()));
            return true;
        };
        int S = 0, E = 0;
        switch (Kind) {
        case 0:
        case 1:
            AddState(Coordinate(), Coordinate());
            break;
        case 2: {  // a drag over a few points, snapped or not
            Control->ViewFeature().SetSnapToGrid(Pick(2) == 0);
            PressState(Pick(States));
            // One to four points, since Step starts at 0 to 3 and the loop includes 0. The offsets
            // 7 and -3 take the targets off the multiples of 20 where states are added, so that
            // snapping makes a difference.
            for (int Step = Pick(4); Step >= 0; --Step) Control->Editing().DragTo(SX(Coordinate() + 7), SY(Coordinate() - 3));
            // The setting belongs to the view, not to the drag, and would otherwise carry over
            // into the edits that follow.
            Control->ViewFeature().SetSnapToGrid(false);
            break;
        }
        case 3:
            Control->Editing().MoveStateTo(Pick(States), Coordinate() + 3, Coordinate());
            break;
        case 4:
            PressState(Pick(States));
            Control->Editing().DeleteSelected();
            break;
        case 5:
            if (!AnyTransition(S, E)) break;
            Control->Editing().SelectTransition(S, E);
            Control->Editing().DeleteSelected();
            break;
        case 6: {
            PressState(Pick(States));
            // All four closures are built but only the picked one is called. The kind is applied
            // to the selected state, hence the press before it.
            const std::function<void()> Kinds[] = {
                [&] { Control->Editing().SetSelectedStateKind(skNormal); }, [&] { Control->Editing().SetSelectedStateKind(skAccept); },
                [&] { Control->Editing().SetSelectedStateKind(skAcceptAndEnd); }, [&] { Control->Editing().SetSelectedStateKind(skFailAndEnd); }};
            Kinds[Pick(4)]();
            break;
        }
        case 7:
            PressState(Pick(States));
            Control->Editing().MakeSelectedStateFirst();
            break;
        case 8:
            Control->Editing().SetFirstStateArrowAngle(Pick(360));
            break;
        case 9:
        case 10:
            // Empty text asks for an else transition. It comes from the first pick one time in
            // four and from SomeSymbols one time in eight of the rest: 1/4 + 3/4 * 1/8 = 11/32,
            // about a third of the attempts.
            Control->Editing().AddTransition(Pick(States), Pick(States), Pick(4) == 0 ? std::string() : SomeSymbols());
            break;
        case 11:
            if (AnyTransition(S, E)) Control->Editing().SetTransitionSymbolsText(S, E, SomeSymbols());
            break;
        case 12:
            if (!AnyTransition(S, E)) break;
            Control->Editing().SelectTransition(S, E);
            switch (Pick(3)) {
            case 0: Control->Editing().SetSelectedTransitionRotation(Pick(360)); break;
            // Radii run from 30 to 149.
            case 1: Control->Editing().SetSelectedTransitionRadius(30 + Pick(120)); break;
            default: Control->Editing().SetSelectedLabelVisible(Pick(2) == 0);
            }
            break;
        case 13:
            Control->Tools().MinimiseMachine();
            break;
        }
        // Messages raised by the edit are of no interest here and would pile up over hundreds of
        // edits.
        Ui.Asked.clear();
    }

    // Every save syncs its file to the disk; in memory, hundreds of
    // snapshots take a moment instead of seconds.
    QTemporaryDir Folder{QFileInfo(QStringLiteral("/dev/shm")).isDir() ? QStringLiteral("/dev/shm/vostrel-undo-XXXXXX")
                                                                      : QDir::tempPath() + "/vostrel-undo-XXXXXX"};
    TFileDialog MachineDialog;
};

// Works on its own copy of the text and replaces the first occurrence only. The placeholder must
// be there: if find fails, replace throws std::out_of_range.
std::string Replaced(std::string Text, const std::string& Placeholder, const std::string& Value) {
    return Text.replace(Text.find(Placeholder), Placeholder.size(), Value);
}

TEST_F(AppUndo, HundredsOfRandomEditsUndoToTheFirstBytesAndRedoToTheLast) {
    for (unsigned Seed : {1u, 2u, 3u}) {
        std::mt19937 Random(Seed);
        Ui.Answers = {TModalResult::Yes, TModalResult::No};
        ASSERT_TRUE(Control->Files().NewMachine(TSymbolSet::FromText("abc")));
        // The first of these always tries to add a state, because the new machine has none.
        for (int I = 0; I < 8; ++I) RandomEdit(Random);  // some ground to start from
        // A clean start that is not the empty machine.
        const std::string Name = Folder.path().toStdString() + "/start.mch";
        TRecordingReport Report;
        ASSERT_TRUE(Control->Document().Machine->SaveToFile(Name, Report, &Control->Editing().Selection()));
        // Opening the file empties the history, so the eight edits above cannot be undone and the
        // loop below stops at this machine instead of the empty one.
        ASSERT_TRUE(Control->Files().OpenMachineFile(Name));
        ASSERT_FALSE(Control->Editing().History().CanUndo());

        const std::string First = Snapshot();
        int Steps = 0;
        for (int I = 0; I < 300; ++I) RandomEdit(Random);
        const std::string Last = Snapshot();
        // The number of steps is not known in advance: refused edits leave none, and neighbouring
        // edits may merge because no snapshot is taken between them.
        while (Control->Editing().History().CanUndo()) {
            Control->Editing().History().Undo();
            ++Steps;
        }
        ASSERT_GT(Steps, 100) << "too few edits took effect to test anything";
        EXPECT_EQ(Snapshot(), First) << "seed " << Seed;
        // Undoing everything returns to the point where the file was opened, which counts as
        // saved; redoing below leaves it again.
        EXPECT_FALSE(Control->Document().IsModified());
        while (Control->Editing().History().CanRedo()) Control->Editing().History().Redo();
        EXPECT_EQ(Snapshot(), Last) << "seed " << Seed;
        EXPECT_TRUE(Control->Document().IsModified());
    }
}

TEST_F(AppUndo, RandomUndoRedoAndNewEditsMeetTheirSnapshots) {
    for (unsigned Seed : {11u, 12u, 13u}) {
        std::mt19937 Random(Seed);
        Ui.Answers = {TModalResult::Yes, TModalResult::No};
        ASSERT_TRUE(Control->Files().NewMachine(TSymbolSet::FromText("abc")));
        // Snapshots and At are a plain model of the history: Snapshots[At] is the machine now, the
        // entries before it can be undone to and those after it redone to.
        std::vector<std::string> Snapshots = {Snapshot()};
        std::size_t At = 0;
        for (int I = 0; I < 400; ++I) {
            // Out of ten, 0 and 1 undo, 2 and 3 redo, and the other six edit.
            const int Choice = std::uniform_int_distribution<int>(0, 9)(Random);
            if (Choice < 2) {
                ASSERT_EQ(Control->Editing().History().CanUndo(), At > 0);
                // Called even when there is nothing to undo; At then stays 0 and the snapshot must
                // not change. Redo below is treated the same way at its end.
                Control->Editing().History().Undo();
                if (At > 0) --At;
                ASSERT_EQ(Snapshot(), Snapshots[At]) << "undo, seed " << Seed << ", step " << I;
            } else if (Choice < 4) {
                ASSERT_EQ(Control->Editing().History().CanRedo(), At + 1 < Snapshots.size());
                Control->Editing().History().Redo();
                if (At + 1 < Snapshots.size()) ++At;
                ASSERT_EQ(Snapshot(), Snapshots[At]) << "redo, seed " << Seed << ", step " << I;
            } else {
                RandomEdit(Random);
                const std::string Now = Snapshot();
                // At and the later snapshots stay as they are, so a refused edit must neither add
                // a step nor drop the redo branch; a later undo or redo would no longer match
                // otherwise.
                if (Now == Snapshots[At]) continue;  // refused: no step
                // Cuts off what could have been redone. With four snapshots and At at 3, two undos
                // bring At to 1; a new edit then keeps entries 0 and 1, appends its own as entry 2
                // and sets At to 2.
                Snapshots.resize(At + 1);
                Snapshots.push_back(Now);
                ++At;
                ASSERT_FALSE(Control->Editing().History().CanRedo());
            }
        }
    }
}

// Each kind of edit on the two-state machine of BuildEndsInOne (q0 at
// (-100, 0) first, q1 at (100, 0) accepting; q0 loops on 0 and goes to q1 on
// 1, q1 loops on 1 and goes back as its else transition), with the text
// that names it.
TEST_F(AppUndo, EachKindOfEditIsOneStepWithItsName) {
    // Setup brings the machine to where Edit can take effect and may leave steps of its own in the
    // history. Only Edit has to amount to a single step, named by Key. The closures capture the
    // test's locals by reference, so the table must not outlive it.
    struct TCase {
        const char* Key;
        std::function<void()> Setup, Edit;
    };
    const auto DeleteTransition = [&](int S, int E) {
        Control->Editing().SelectTransition(S, E);
        Control->Editing().DeleteSelected();
    };
    const std::vector<TCase> Cases = {
        {"undo_add_state", [] {}, [&] { AddState(0, 200); }},
        {"undo_delete_state", [] {}, [&] { Press(100, 0); Control->Editing().DeleteSelected(); }},
        {"undo_delete_transition", [] {}, [&] { DeleteTransition(0, 1); }},
        {"undo_move_state", [] {},
         [&] {
             Control->ViewFeature().SetSnapToGrid(true);
             Press(100, 0);
             // Thirteen points, X from 110 to 290 and Y from 36 to 96, which must end up as one
             // step.
             for (int X = 110; X <= 300; X += 15) Control->Editing().DragTo(SX(X), SY(X / 3));
             Control->ViewFeature().SetSnapToGrid(false);
         }},
        {"undo_move_state", [] {}, [&] { Control->Editing().MoveStateTo(1, 150, 40); Control->Editing().MoveStateTo(1, 160, 40); }},
        {"undo_state_kind", [] {}, [&] { Press(100, 0); Control->Editing().SetSelectedStateKind(skFailAndEnd); }},
        {"undo_make_first", [] {}, [&] { Press(100, 0); Control->Editing().MakeSelectedStateFirst(); }},
        {"undo_first_arrow", [] {}, [&] { Control->Editing().SetFirstStateArrowAngle(135); }},
        {"undo_add_transition", [&] { AddState(0, 200); }, [&] { Ui.Inputs = {TScriptedUserInterface::Else}; Join(0, 200, 0, 200); }},
        {"undo_add_transition", [&] { AddState(0, 200); }, [&] { Control->Editing().AddTransition(2, 0, ""); }},
        {"undo_edit_symbols", [&] { DeleteTransition(0, 1); }, [&] { Control->Editing().SetTransitionSymbolsText(0, 0, "01"); }},
        {"undo_edit_symbols", [&] { DeleteTransition(0, 1); },
         [&] {
             Control->Editing().SelectTransition(0, 0);
             // The answer for the symbols dialog. The case before sets the same text directly; in
             // both, q0's transition on 1 is deleted first so that the symbol is free for the
             // loop.
             Ui.Inputs = {std::string("01")};
             Control->Editing().EditTransitionSymbols();
         }},
        {"undo_loop_angle", [] {}, [&] { Control->Editing().SelectTransition(0, 0); Control->Editing().SetSelectedTransitionRotation(200); }},
        {"undo_loop_radius", [] {}, [&] { Control->Editing().SelectTransition(0, 0); Control->Editing().SetSelectedTransitionRadius(90); }},
        {"undo_hide_label", [] {}, [&] { Control->Editing().SelectTransition(0, 0); Control->Editing().SetSelectedLabelVisible(false); }},
        {"undo_show_label", [&] { Control->Editing().SelectTransition(0, 0); Control->Editing().SetSelectedLabelVisible(false); },
         [&] { Control->Editing().SelectTransition(0, 0); Control->Editing().SetSelectedLabelVisible(true); }},
        // q2 copies q1 and takes q0's 1 from it: q1 is left unreached.
        {"undo_minimise",
         [&] {
             // The added state has index 2, after q0 and q1 of BuildEndsInOne.
             AddState(100, 200);
             Control->Editing().AddTransition(2, 2, "1");
             Control->Editing().AddTransition(2, 0, "");
             Press(100, 200);
             Control->Editing().SetSelectedStateKind(skAccept);
             // Must come before the next line: while q0 still has a transition on 1, that symbol
             // is taken.
             DeleteTransition(0, 1);
             Control->Editing().AddTransition(0, 2, "1");
             ASSERT_TRUE(Control->Document().Machine->IsComplete());
         },
         [&] {
             Control->Tools().MinimiseMachine();
             ASSERT_EQ(Ui.Asked.size(), 1u);
             // Three states before, and two after, as the unreached q1 goes and q0 and q2 remain.
             EXPECT_EQ(Ui.Asked[0].Text, Replaced(Replaced(T("tools_minimise_result"), "#before#", "3"), "#after#", "2"));
             EXPECT_EQ(StateCount(), 2);
         }},
    };
    for (const TCase& Case : Cases) {
        Ui.Answers = {TModalResult::Yes, TModalResult::No};
        // A fresh machine for each case, so none depends on what the one before left behind.
        BuildEndsInOne();
        Case.Setup();
        const std::string Before = Snapshot();
        // Drops what Setup may have raised, since the minimise case counts exactly one message
        // from its edit.
        Ui.Asked.clear();
        Case.Edit();
        const std::string Key = Case.Key;
        const std::string After = Snapshot();
        // Without a visible change the comparisons after undo and redo would hold without proving
        // anything.
        ASSERT_NE(After, Before) << Key;
        EXPECT_EQ(Control->Editing().History().UndoText(), T(Key));
        // One call has to restore everything, also where the edit was a whole drag or two
        // MoveStateTo calls in a row.
        Control->Editing().History().Undo();
        EXPECT_EQ(Snapshot(), Before) << Key;
        EXPECT_EQ(Control->Editing().History().RedoText(), T(Key));
        Control->Editing().History().Redo();
        EXPECT_EQ(Snapshot(), After) << Key;
    }
}

TEST_F(AppUndo, ANewEditDropsTheRedoBranch) {
    ASSERT_TRUE(Control->Files().NewMachine(TSymbolSet::FromText("01")));
    AddState(0, 0);
    AddState(200, 0);
    Control->Editing().History().Undo();
    ASSERT_TRUE(Control->Editing().History().CanRedo());
    AddState(0, 200);
    EXPECT_FALSE(Control->Editing().History().CanRedo());
    EXPECT_EQ(Control->Editing().History().RedoText(), "");
    // With the branch gone this must do nothing. The Y checked below tells which state is there:
    // the dropped one had 0, the new one has 200.
    Control->Editing().History().Redo();
    ASSERT_EQ(StateCount(), 2);
    EXPECT_EQ(StateAt(1).Y, 200);
    Control->Editing().History().Undo();
    Control->Editing().History().Undo();
    EXPECT_EQ(StateCount(), 0);
    EXPECT_FALSE(Control->Editing().History().CanUndo());
    EXPECT_EQ(Control->Editing().History().UndoText(), "");
}

TEST_F(AppUndo, TheSavedPointFollowsSavesAndNewOpenAndCloseStartClean) {
    ASSERT_TRUE(Control->Files().NewMachine(TSymbolSet::FromText("01")));
    EXPECT_FALSE(Control->Document().IsModified());
    AddState(0, 0);
    EXPECT_TRUE(Control->Document().IsModified());
    // Back at the saved point by undoing, without any save: the modified mark depends on the place
    // in the history, not on whether edits were made.
    Control->Editing().History().Undo();
    EXPECT_FALSE(Control->Document().IsModified());
    AddState(0, 0);
    const std::string Name = Folder.path().toStdString() + "/saved.mch";
    Ui.Files = {Name};
    ASSERT_TRUE(Control->Files().SaveMachine(MachineDialog));
    EXPECT_FALSE(Control->Document().IsModified());
    // Now the file holds the state and the machine does not, so going back past a save counts as a
    // change, and redoing up to it clears the mark again.
    Control->Editing().History().Undo();
    EXPECT_TRUE(Control->Document().IsModified());
    Control->Editing().History().Redo();
    EXPECT_FALSE(Control->Document().IsModified());
    // An edit that is never saved: closing has a history to clear, and the file opened again below
    // must still hold one state.
    AddState(200, 0);

    // The question on closing is asked whether or not anything changed.
    Ui.Answers = {TModalResult::No};
    ASSERT_TRUE(Control->Files().CloseMachine(false));
    EXPECT_EQ(Ui.Asked.back().Text, T("machine_close_prompt"));
    EXPECT_FALSE(Control->Editing().History().CanUndo());
    EXPECT_FALSE(Control->Document().IsModified());

    ASSERT_TRUE(Control->Files().OpenMachineFile(Name));
    EXPECT_FALSE(Control->Editing().History().CanUndo());
    EXPECT_FALSE(Control->Document().IsModified());
    ASSERT_EQ(StateCount(), 1);
    // Gives New a history and a modified machine to clear, so that the two checks after it mean
    // something.
    AddState(200, 0);
    Ui.Answers = {TModalResult::Yes, TModalResult::No};
    ASSERT_TRUE(Control->Files().NewMachine(TSymbolSet::FromText("01")));
    EXPECT_FALSE(Control->Editing().History().CanUndo());
    EXPECT_FALSE(Control->Document().IsModified());
}

TEST_F(AppUndo, RefusedWhileAnAnimationRuns) {
    ASSERT_TRUE(Control->Files().NewMachine(TSymbolSet::FromText("01")));
    AddState(0, 0);
    AddState(200, 0);
    // Leaves one step to undo and one to redo, so both would be possible if the animation did not
    // forbid them.
    Control->Editing().History().Undo();
    Control->AnimationFeature().HoldForTest(true);
    EXPECT_FALSE(Control->Editing().History().CanUndo());
    EXPECT_FALSE(Control->Editing().History().CanRedo());
    Control->Editing().History().Undo();
    Control->Editing().History().Redo();
    EXPECT_EQ(StateCount(), 1);
    Control->AnimationFeature().HoldForTest(false);
    // The held history was refused, not emptied: the same redo works once the animation is
    // released.
    Control->Editing().History().Redo();
    EXPECT_EQ(StateCount(), 2);
}

// The stack empties itself when the controller goes; by then the window
// that listens is gone, so it must not be told.
TEST_F(AppUndo, AControllerFreedWithAHistoryTellsNoOne) {
    ASSERT_TRUE(Control->Files().NewMachine(TSymbolSet::FromText("01")));
    int Told = 0;
    Control->Document().SetOnChanged([&Told] { ++Told; });
    AddState(0, 0);
    AddState(200, 0);
    // Leaves a step on each side, so the stack is not empty in either direction when the
    // controller goes.
    Control->Editing().History().Undo();
    // The edits and the undo may have reported changes of their own; only calls made during the
    // destruction are to be counted.
    Told = 0;
    Control.reset();
    EXPECT_EQ(Told, 0);
}

// The controller's deletion gives the lists the model's own deletion gives:
// the file's bytes and each state's fallback order are the same.
TEST_F(AppUndo, DeletingAStateLeavesTheListsAsTheModelDoes) {
    // Every state joined to every state on its own symbol, then some lines
    // taken out, so that the lists are no longer in creation order.
    const int N = 7;
    ASSERT_TRUE(Control->Files().NewMachine(TSymbolSet::FromText("abcdefg")));
    // Rows of three, 200 apart: state 5 stands at (400, 200).
    for (int I = 0; I < N; ++I) AddState(200 * (I % 3), 200 * (I / 3));
    for (int From = 0; From < N; ++From)
        for (int To = 0; To < N; ++To) Control->Editing().AddTransition(From, To, std::string(1, char('a' + To)));
    // Shows that none of the 49 transitions was refused. Each state has seven, one for each
    // target: state 0 is reached on a, state 6 on g.
    ASSERT_EQ(Control->Document().Machine->Transitions.size(), std::size_t(N * N));
    std::mt19937 Random(5);
    for (int I = 0; I < 12; ++I) {
        const int S = std::uniform_int_distribution<int>(0, N - 1)(Random);
        Control->Editing().SelectTransition(S, std::uniform_int_distribution<int>(0, int(StateAt(S).Transitions.size()) - 1)(Random));
        Control->Editing().DeleteSelected();
    }
    const std::string Name = Folder.path().toStdString() + "/base.mch";
    TRecordingReport Report;
    // Clears the selection left by the deletions, so that its marks do not get into the base file.
    Press(-5000, -5000);
    ASSERT_TRUE(Control->Document().Machine->SaveToFile(Name, Report, &Control->Editing().Selection()));
    for (int Victim = 0; Victim < StateCount(); ++Victim) {
        ASSERT_TRUE(Control->Files().OpenMachineFile(Name));
        // A second machine from the same file, outside the controller, for the model's own
        // deletion to work on. Both start from equal lists, so a difference can only come from the
        // way the state is deleted.
        TMachineFileLoad Copy = LoadMachineFile(Name, nullptr, Report);
        ASSERT_TRUE(Copy.Machine);
        PressState(Victim);
        Control->Editing().DeleteSelected();
        TSelection CopySelection;
        // Selects the same state in the copy by its centre, with the pick radius the view uses.
        CopySelection.PickAt(*Copy.Machine, Copy.Machine->States[Victim]->X, Copy.Machine->States[Victim]->Y,
                             Control->ViewFeature().Display().PickRadius);
        Copy.Machine->DeleteState(CopySelection.State);
        // Snapshot reads only the controller's machine, so the copy is put in its place for one
        // call. It must be swapped back before the next snapshot, or the model's result would be
        // compared with itself.
        std::swap(Control->Document().Machine, Copy.Machine);
        const std::string ByModel = Snapshot();
        std::swap(Control->Document().Machine, Copy.Machine);
        EXPECT_EQ(Snapshot(), ByModel) << "state " << Victim;
    }
}

}  // namespace
