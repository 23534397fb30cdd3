// Editing commands: placing, deleting, copying symbols, and the numbers the
// window's input boxes read.
#include "app_test_support.h"

namespace {

// Checks the editing commands by pressing at points of the drawing and then reading the model, the
// selection and the recorded boxes. Most tests start from two joined states at (0, 0) and (200,
// 0), where a press at either point selects that state and one at (100, 0) selects the transition
// between them. HoldForTest puts the control in the condition of a running animation, in which the
// commands must do nothing. The table of angles and radii needs no machine and tests the two
// parsing functions alone.
class AppEditing : public TControlFixture {
protected:
    void TwoStatesJoined() {
        ASSERT_TRUE(Control->Files().NewMachine(TSymbolSet::FromText("01")));
        AddState(0, 0);
        AddState(200, 0);
        // The symbols are typed as "10" on purpose: the tests read them back as "01", in the order
        // of the alphabet.
        Ui.Inputs = {std::string("10")};
        Join(0, 0, 200, 0);
        ASSERT_EQ(Control->Document().Machine->Transitions.size(), 1u);
        // The boxes shown while building are forgotten, so a test can claim that its own commands
        // asked nothing.
        Ui.Asked.clear();
    }
};

TEST_F(AppEditing, PlacingStatesReevaluatesTheIncompleteOverlay) {
    ASSERT_TRUE(Control->Files().NewMachine(TSymbolSet::FromText("0")));
    // A machine without states already counts as incomplete, which is not the same as having no
    // machine.
    EXPECT_TRUE(Control->ViewFeature().IncompleteMessage().IsVisible());
    EXPECT_FALSE(Control->ViewFeature().NoMachineMessage().IsVisible());
    AddState(0, 0);
    AddState(50, 0);  // too near: the model places nothing
    EXPECT_EQ(Control->Document().Machine->States.size(), 1u);
    Ui.Inputs = {TScriptedUserInterface::Else};
    Join(0, 0, 0, 0);  // an else loop covers the alphabet
    EXPECT_FALSE(Control->ViewFeature().IncompleteMessage().IsVisible());
    AddState(200, 0);
    // The new state has no transition at all, so the machine that was complete a moment ago is
    // incomplete again.
    EXPECT_TRUE(Control->ViewFeature().IncompleteMessage().IsVisible());
}

TEST_F(AppEditing, DeleteTakesTheSelectionAtOnceAndUndoBringsItBack) {
    TwoStatesJoined();
    // A press on an empty spot leaves nothing selected, and deleting then changes nothing.
    Press(0, 300);
    Control->Editing().DeleteSelected();
    EXPECT_EQ(Control->Document().Machine->States.size(), 2u);

    // No question: the transition goes, and Undo brings it back.
    Press(100, 0);
    ASSERT_TRUE(Control->Editing().IsTransitionSelected());
    Control->Editing().DeleteSelected();
    EXPECT_TRUE(Control->Document().Machine->Transitions.empty());
    Control->Document().Step(true);
    EXPECT_EQ(Control->Document().Machine->Transitions.size(), 1u);

    Press(200, 0);
    Control->Editing().DeleteSelected();
    EXPECT_EQ(Control->Document().Machine->States.size(), 1u);
    EXPECT_TRUE(Control->Document().Machine->Transitions.empty());
    // Deleting the state under the last press must also forget the hit, or later code could still
    // refer to a state that is gone.
    EXPECT_EQ(Control->Editing().StateHits(), 0);
    Control->Document().Step(true);
    EXPECT_EQ(Control->Document().Machine->States.size(), 2u);
    // The transition went with its state, and one undo step brings both back.
    EXPECT_EQ(Control->Document().Machine->Transitions.size(), 1u);

    // Deleting the last state keeps the machine open and incomplete.
    Press(200, 0);
    Control->Editing().DeleteSelected();
    Press(0, 0);
    Control->Editing().DeleteSelected();
    EXPECT_TRUE(Control->HasMachine());
    EXPECT_TRUE(Control->Document().Machine->States.empty());
    EXPECT_TRUE(Control->ViewFeature().IncompleteMessage().IsVisible());
    EXPECT_TRUE(Ui.Asked.empty());
}

TEST_F(AppEditing, CopySymbolsPutsTheSelectedTransitionsSymbolsOrAnEmptyText) {
    Control->Editing().CopySymbolsToClipboard();  // no machine: only emptied
    EXPECT_EQ(Ui.ClipboardClears, 1);
    EXPECT_FALSE(Ui.Clipboard.has_value());

    TwoStatesJoined();
    Press(100, 0);
    Control->Editing().CopySymbolsToClipboard();
    // The clipboard gets the set's order, not the typed "10".
    EXPECT_EQ(Ui.Clipboard, std::optional<std::string>("01"));

    Press(0, 0);
    Control->Editing().CopySymbolsToClipboard();
    // With a state selected the clipboard holds an empty text, unlike the case without a machine,
    // where it holds no value.
    EXPECT_EQ(Ui.Clipboard, std::optional<std::string>(""));

    Control->AnimationFeature().HoldForTest(true);  // refused while an animation runs
    Control->Editing().CopySymbolsToClipboard();
    // The three calls before the hold cleared the clipboard once each; the refused one leaves it
    // untouched, so the count stays at 3.
    EXPECT_EQ(Ui.ClipboardClears, 3);
    Control->AnimationFeature().HoldForTest(false);
}

TEST_F(AppEditing, CommandsAreRefusedWithoutAMachineOrWhileAnimating) {
    Control->Editing().AddStateAt(SX(0), SY(0));
    Control->Editing().SelectAt(SX(0), SY(0));
    Control->Editing().DeleteSelected();
    Control->Editing().NewTransition();
    Control->Editing().EditTransitionSymbols();
    EXPECT_FALSE(Control->Editing().IsStateSelected());
    EXPECT_TRUE(Ui.Asked.empty());

    TwoStatesJoined();
    Press(0, 0);
    Control->AnimationFeature().HoldForTest(true);
    // While the animation is held the question is answered with no, although the selection itself
    // is kept, as the check after the release shows.
    EXPECT_FALSE(Control->Editing().IsStateSelected());
    AddState(-300, 0);
    Press(200, 0);
    Control->Editing().SetSelectedStateKind(skAccept);
    Control->Editing().DeleteSelected();
    Control->AnimationFeature().HoldForTest(false);
    // Neither the new state nor the deletion took place, and the press at (200, 0) did not move
    // the selection from the first state.
    EXPECT_EQ(Control->Document().Machine->States.size(), 2u);
    EXPECT_EQ(Control->Editing().Selection().State, Control->Document().Machine->States[0].get());
    EXPECT_EQ(Control->Document().Machine->States[0]->Kind, skNormal);
    EXPECT_TRUE(Ui.Asked.empty());
}

TEST_F(AppEditing, StateAndTransitionSettersReachTheModel) {
    TwoStatesJoined();
    Press(200, 0);
    EXPECT_TRUE(Control->Editing().IsStateSelected());
    EXPECT_FALSE(Control->Editing().IsFirstStateSelected());
    Control->Editing().SetSelectedStateKind(skFailAndEnd);
    EXPECT_EQ(Control->Document().Machine->States[1]->Kind, skFailAndEnd);
    // The state selected here is the second one, so the answer of IsFirstStateSelected changes
    // from false to true.
    Control->Editing().MakeSelectedStateFirst();
    EXPECT_TRUE(Control->Editing().IsFirstStateSelected());

    Press(100, 0);
    EXPECT_TRUE(Control->Editing().IsTransitionSelected());
    EXPECT_FALSE(Control->Editing().IsLoopSelected());
    EXPECT_FALSE(Control->Editing().IsElseTransitionSelected());
    EXPECT_TRUE(Control->Editing().GetSelectedLabelVisible());
    Control->Editing().SetSelectedLabelVisible(false);
    EXPECT_FALSE(Control->Editing().GetSelectedLabelVisible());
    // The old content shows that the call replaces the text and does not append to it.
    std::string Text = "stale";
    Control->Editing().GetTransitionSymbolsText(Text);
    EXPECT_EQ(Text, "01");
}

TEST(AppInputNumbers, AnglesKeepTheirSignAndRadiiStayInRange) {
    // An angle is the remainder by 360 with the sign of the number: 1000 gives 280 and -725 gives
    // -5. A radius is limited to 30 to 150, so 725 gives 150 and -30 gives 30. Spaces around the
    // number and one sign are accepted. Text that is not wholly a whole number, or one too large
    // such as 99999999999, gives angle 0 and radius 30, not the upper limit.
    const struct {
        const char* Text;
        int Angle, Radius;
    } Cases[] = {
        {"", 0, 30},      {"abc", 0, 30},  {"12x", 0, 30},         {"1.5", 0, 30},   {"10", 10, 30},
        {"1000", 280, 150}, {"725", 5, 150}, {"-30", -30, 30},     {"-725", -5, 30}, {" 90 ", 90, 90},
        {"+45", 45, 45},  {"--5", 0, 30},  {"+-5", 0, 30},         {"99999999999", 0, 30},
        {"150", 150, 150}, {"360", 0, 150}, {"-400", -40, 30},
    };
    for (const auto& C : Cases) {
        EXPECT_EQ(ParseAngle(C.Text), C.Angle) << C.Text;
        EXPECT_EQ(ParseRadius(C.Text), C.Radius) << C.Text;
    }
}

}  // namespace

// A sentence test clears the selected state, so it is no longer the source
// of a new transition; on an incomplete machine nothing runs and the
// selection stays.
TEST_F(AppEditing, ASentenceTestClearsTheSelectedStateOnlyWhenItRuns) {
    BuildEndsInOne();
    Press(-100, 0);
    TState* A = Control->Document().Machine->States[0].get();
    ASSERT_EQ(Control->Editing().Selection().State, A);
    Ui.Inputs = {std::string("1")};
    EXPECT_EQ(Control->AnimationFeature().TestSentence(), TSentenceResult::Accepted);
    EXPECT_EQ(Control->Editing().Selection().State, nullptr);
    // The cleared state moves to Previous, so it is still known but no longer selected.
    EXPECT_EQ(Control->Editing().Selection().Previous, A);

    AddState(0, 300);  // no transition: incomplete
    // The other state is selected after the lone one was added, so that the refused test has a
    // selection to keep.
    Press(100, 0);
    TState* B = Control->Document().Machine->States[1].get();
    ASSERT_EQ(Control->Editing().Selection().State, B);
    EXPECT_EQ(Control->AnimationFeature().TestSentence(), TSentenceResult::NotTested);
    EXPECT_EQ(Control->Editing().Selection().State, B);
}
