// The two dialog flows that give a transition its symbols.
#include "app_test_support.h"

namespace {

// Runs the dialogs without a real window: a test queues answers in Ui.Inputs, which are used up in
// order, then presses or joins points, and finally checks Ui.Asked, the record of dialogs and
// messages shown. The record keeps growing, so tests clear it before a step whose entries they
// count from index 0.
class AppSymbolDialogs : public TControlFixture {
protected:
    // S at the origin, T to its left, U to its right: a line's midpoint lies
    // 100 pixels from its ends, away from every state.
    void ThreeStates(const std::string& Alphabet) {
        // The states get the indexes 0 for S, 1 for T and 2 for U, in the order they are added,
        // and State and TransitionBetween rely on that. A failed ASSERT in here leaves only this
        // helper; the calling test still goes on.
        ASSERT_TRUE(Control->Files().NewMachine(TSymbolSet::FromText(Alphabet)));
        AddState(0, 0);
        AddState(-200, 0);
        AddState(200, 0);
        ASSERT_EQ(Control->Document().Machine->States.size(), 3u);
    }
    // The pointer is borrowed: the machine keeps ownership of its states, and a bad index is not
    // checked.
    TState* State(int Index) const { return Control->Document().Machine->States[Index].get(); }
    // Direction counts, so From 0 To 1 does not find a transition from T to S. Returns null if
    // there is none, which tests check before they dereference the result.
    const TTransition* TransitionBetween(int From, int To) const {
        for (const auto* E : Control->Document().Machine->Transitions)
            if (E->Source == State(From) && E->Target == State(To)) return E;
        return nullptr;
    }
};

TEST_F(AppSymbolDialogs, OneDialogAsksTheSymbolsOrElseAndTypedSymbolsFormASet) {
    ThreeStates("01");
    // The repeated "1" collapses, since symbols are kept as a set: "11" is accepted and stored as
    // "1".
    Ui.Inputs = {std::string("11")};
    Join(0, 0, -200, 0);
    // One dialog, no Yes/No question before it: the symbols offered and the
    // else choice beside them.
    ASSERT_EQ(Ui.Asked.size(), 1u);
    EXPECT_EQ(Ui.Asked[0].Kind, TAskKind::Input);
    EXPECT_EQ(Ui.Asked[0].Caption, T("new_state_event_caption"));
    EXPECT_EQ(Ui.Asked[0].Text, Prompt("new_state_event_prompt", "01"));
    EXPECT_EQ(Ui.Asked[0].Initial, "");
    EXPECT_EQ(Ui.Asked[0].Choices, std::vector<std::string>{T("new_state_event_else_choice")});
    EXPECT_EQ(Ui.SymbolDialogs.back().SymbolsLabel, T("new_state_event_symbols_choice"));
    const TTransition* First = TransitionBetween(0, 1);
    ASSERT_NE(First, nullptr);
    EXPECT_EQ(First->Kind, ekNormal);
    EXPECT_EQ(First->Symbols, TSymbolSet::FromText("1"));
    // A finished join clears both the hit count and the selected state, so the next press starts a
    // new pair.
    EXPECT_EQ(Control->Editing().StateHits(), 0);
    EXPECT_EQ(Control->Editing().Selection().State, nullptr);

    // S has no else transition and "0" is still free: else is offered
    // again, and chosen.
    Ui.Asked.clear();
    Ui.Inputs = {TScriptedUserInterface::Else};
    Join(0, 0, 200, 0);
    ASSERT_EQ(Ui.Asked.size(), 1u);
    // S already uses "1" from the alphabet "01", so the prompt offers just "0".
    EXPECT_EQ(Ui.Asked[0].Text, Prompt("new_state_event_prompt", "0"));
    EXPECT_FALSE(Ui.Asked[0].Choices.empty());
    ASSERT_NE(TransitionBetween(0, 2), nullptr);
    EXPECT_EQ(TransitionBetween(0, 2)->Kind, ekElse);
}

TEST_F(AppSymbolDialogs, FaultyAnswersAskAgainEmpty) {
    ThreeStates("01");
    // "2" is not in the alphabet, "" names no symbol and "1" is accepted. That makes three prompts
    // with an error message after each of the first two.
    Ui.Inputs = {std::string("2"), std::string(""), std::string("1")};
    Join(0, 0, -200, 0);
    const std::vector<std::string> Expected = {
        Prompt("new_state_event_prompt", "01"), T("new_state_event_input_invalid_error"),
        Prompt("new_state_event_prompt", "01"), T("new_state_event_input_empty_error"),
        Prompt("new_state_event_prompt", "01")};
    EXPECT_EQ(AskedTexts(), Expected);
    for (const auto& A : Ui.Asked) {
        if (A.Kind == TAskKind::Input) {
            // The rejected text is not put back into the field; each new prompt starts out empty.
            EXPECT_EQ(A.Initial, "");
        }
        if (A.Kind == TAskKind::Message && A.Type == TMessageType::Error) {
            EXPECT_EQ(A.Buttons, unsigned(mbOK));
            EXPECT_EQ(A.Caption, T("new_state_event_caption"));
        }
    }
    ASSERT_NE(TransitionBetween(0, 1), nullptr);
    EXPECT_EQ(TransitionBetween(0, 1)->Symbols, TSymbolSet::FromText("1"));
    EXPECT_EQ(Control->Editing().StateHits(), 0);
}

TEST_F(AppSymbolDialogs, TheLastFreeSymbolStaysWithTheElseTransition) {
    ThreeStates("01");
    Ui.Inputs = {TScriptedUserInterface::Else};
    Join(0, 0, -200, 0);  // S -> T as else
    ASSERT_NE(TransitionBetween(0, 1), nullptr);
    EXPECT_EQ(TransitionBetween(0, 1)->Kind, ekElse);

    // Else is no longer offered; taking both symbols would starve the else.
    Ui.Asked.clear();
    // "10" would take both symbols and leave nothing for the else transition, so it is refused;
    // "1" leaves it "0". The prompt still lists "01" because the else transition does not use up
    // symbols by name.
    Ui.Inputs = {std::string("10"), std::string("1")};
    Join(0, 0, 200, 0);
    // S already has its else transition, so the dialog comes without that choice.
    EXPECT_TRUE(Ui.Asked[0].Choices.empty());
    const std::vector<std::string> Expected = {Prompt("new_state_event_prompt", "01"),
                                               T("new_state_event_input_invalid_else_error"),
                                               Prompt("new_state_event_prompt", "01")};
    EXPECT_EQ(AskedTexts(), Expected);
    ASSERT_NE(TransitionBetween(0, 2), nullptr);
    EXPECT_EQ(TransitionBetween(0, 2)->Symbols, TSymbolSet::FromText("1"));

    // Only "0" is left and it belongs to the else transition: a loop is refused.
    Ui.Asked.clear();
    // Equal start and end points join S to itself. The single entry in Ui.Asked is the error, so
    // no prompt came before it.
    Join(0, 0, 0, 0);
    ASSERT_EQ(Ui.Asked.size(), 1u);
    EXPECT_EQ(Ui.Asked[0].Text, T("new_state_event_no_symbols_available_error"));
    EXPECT_EQ(Ui.Asked[0].Type, TMessageType::Error);
    EXPECT_EQ(Control->Document().Machine->Transitions.size(), 2u);
    EXPECT_EQ(Control->Editing().Selection().State, nullptr);
    EXPECT_EQ(Control->Editing().StateHits(), 0);
}

TEST_F(AppSymbolDialogs, JoiningStatesThatAreJoinedAlreadyIsAnErrorThatClearsTheSelection) {
    ThreeStates("01");
    Ui.Inputs = {std::string("1")};
    Join(0, 0, -200, 0);
    Ui.Asked.clear();
    // No answer is queued for this second join: the existing transition has to be noticed before
    // symbols are asked for.
    Join(0, 0, -200, 0);
    ASSERT_EQ(Ui.Asked.size(), 1u);
    EXPECT_EQ(Ui.Asked[0].Text, T("new_state_event_exist_error"));
    EXPECT_EQ(Control->Editing().Selection().State, nullptr);
    EXPECT_EQ(Control->Editing().StateHits(), 0);
    EXPECT_EQ(Control->Document().Machine->Transitions.size(), 1u);
}

TEST_F(AppSymbolDialogs, CancelChangesNothing) {
    ThreeStates("01");
    // A nullopt answer stands for cancelling, unlike an empty string, which counts as a faulty
    // answer and brings the prompt back.
    Ui.Inputs = {std::nullopt};
    Join(0, 0, -200, 0);
    EXPECT_TRUE(Control->Document().Machine->Transitions.empty());
    EXPECT_EQ(Control->Editing().Selection().State, nullptr);
    EXPECT_EQ(Control->Editing().StateHits(), 0);

    Ui.Inputs = {std::string("01")};
    Join(0, 0, -200, 0);
    // Halfway between S at 0 and T at -200 lies -100, so this press hits the line and no state.
    // EditTransitionSymbols works on the transition selected this way.
    Press(-100, 0);
    ASSERT_TRUE(Control->Editing().IsTransitionSelected());
    Ui.Asked.clear();
    Ui.Inputs = {std::nullopt};
    Control->Editing().EditTransitionSymbols();
    ASSERT_EQ(Ui.Asked.size(), 1u);
    // Editing starts from the current symbols, where the dialog for a new transition starts empty.
    EXPECT_EQ(Ui.Asked[0].Initial, "01");
    EXPECT_EQ(TransitionBetween(0, 1)->Symbols, TSymbolSet::FromText("01"));
    // Cancelling an edit keeps the transition selected, while cancelling a new transition above
    // cleared the selection.
    EXPECT_TRUE(Control->Editing().IsTransitionSelected());
}

TEST_F(AppSymbolDialogs, EditRefusesTakingEverythingFromTheElseThenAcceptsLess) {
    ThreeStates("abc");
    // The two answers serve the two joins below in turn, so their order has to match.
    Ui.Inputs = {TScriptedUserInterface::Else, std::string("a")};
    Join(0, 0, -200, 0);  // S -> T as else
    Join(0, 0, 200, 0);   // S -> U on a
    Press(100, 0);
    ASSERT_TRUE(Control->Editing().IsTransitionSelected());
    Ui.Asked.clear();
    // "abc" would leave the else transition of S without a symbol, so it is refused; "ab" still
    // leaves it "c".
    Ui.Inputs = {std::string("abc"), std::string("ab")};
    Control->Editing().EditTransitionSymbols();
    // The prompt offers the free "b" and "c" together with the transition's own "a"; without the
    // latter an edit could not keep its present symbol.
    const std::vector<std::string> Expected = {Prompt("edit_state_event_prompt", "abc"),
                                               T("edit_state_event_error_cant_use_all"),
                                               Prompt("edit_state_event_prompt", "abc")};
    EXPECT_EQ(AskedTexts(), Expected);
    EXPECT_EQ(Ui.Asked[0].Caption, T("edit_state_event_caption"));
    // Asked again with the transition's symbols, not the rejected answer.
    EXPECT_EQ(Ui.Asked[0].Initial, "a");
    EXPECT_EQ(Ui.Asked[2].Initial, "a");
    EXPECT_EQ(TransitionBetween(0, 2)->Symbols, TSymbolSet::FromText("ab"));
}

TEST_F(AppSymbolDialogs, EditFaultsAskAgainAndUncoveringTheAlphabetShowsTheIncompleteOverlay) {
    ThreeStates("01");
    // S covers the alphabet with one transition; T and U with else loops.
    Ui.Inputs = {std::string("01"), TScriptedUserInterface::Else, TScriptedUserInterface::Else};
    Join(0, 0, 200, 0);
    Join(-200, 0, -200, 0);
    Join(200, 0, 200, 0);
    // The machine is complete once every state has a move for both symbols. This must hold before
    // the edit, or the overlay showing up at the end would prove nothing.
    ASSERT_TRUE(Control->Document().Machine->IsComplete());
    EXPECT_FALSE(Control->ViewFeature().IncompleteMessage().IsVisible());

    Press(100, 0);
    ASSERT_TRUE(Control->Editing().IsTransitionSelected());
    Ui.Asked.clear();
    // The first answer is empty and the second has "x", which is outside the alphabet. "00"
    // collapses to "0", so S loses its move on "1" and, having no else transition, leaves the
    // machine incomplete.
    Ui.Inputs = {std::string(""), std::string("0x"), std::string("00")};
    Control->Editing().EditTransitionSymbols();
    const std::vector<std::string> Expected = {
        Prompt("edit_state_event_prompt", "01"), T("edit_state_event_error_empty"),
        Prompt("edit_state_event_prompt", "01"), T("edit_state_event_error_invalid_characters"),
        Prompt("edit_state_event_prompt", "01")};
    EXPECT_EQ(AskedTexts(), Expected);
    EXPECT_EQ(TransitionBetween(0, 2)->Symbols, TSymbolSet::FromText("0"));
    EXPECT_TRUE(Control->ViewFeature().IncompleteMessage().IsVisible());
}

TEST_F(AppSymbolDialogs, StateHitsCountAcrossToolsAndAMissResetsThem) {
    ThreeStates("01");
    // Select tool on S, then the new-transition tool on T: the dialog runs.
    Press(0, 0);
    EXPECT_EQ(Control->Editing().StateHits(), 1);
    Press(-200, 0);
    EXPECT_EQ(Control->Editing().StateHits(), 2);
    // The answer must be queued before NewTransition, which runs the dialog within the call. The
    // order of the presses gives the direction: S first and T second makes a transition from S to
    // T.
    Ui.Inputs = {TScriptedUserInterface::Else};
    Control->Editing().NewTransition();
    ASSERT_NE(TransitionBetween(0, 1), nullptr);

    // A press on empty ground between the two state presses: nothing asked.
    Ui.Asked.clear();
    Press(0, 0);
    // No state lies at (0, 150), so the count falls from 1 to 0. The press on U then counts as a
    // first hit, and NewTransition, which needs two, opens no dialog.
    Press(0, 150);
    EXPECT_EQ(Control->Editing().StateHits(), 0);
    Press(200, 0);
    EXPECT_EQ(Control->Editing().StateHits(), 1);
    Control->Editing().NewTransition();
    EXPECT_TRUE(Ui.Asked.empty());
}

}  // namespace
