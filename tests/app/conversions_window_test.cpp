// The window's conversions through its menus, every question answered by
// script: Arrange states, Complement, Combine with..., the machine's regular
// expression and a machine from an expression.
#include <functional>
#include <map>
#include <random>

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QTest>

#include "app/equivalence_dock.h"
#include "app/tools_feature.h"
#include "app/file_feature.h"
#include "app/editing_feature.h"
#include "app/main_window.h"
#include "app_test_support.h"
#include "model/regular_expression.h"

namespace {

struct TLine {
    int From, To;
    std::string Symbols;  // empty: the else transition
};

// Every sentence over Symbols up to Length, shortest first.
void EachSentence(const std::string& Symbols, int Length, const std::function<void(const std::string&)>& Visit) {
    std::vector<std::string> Level{""};
    for (int L = 0; L <= Length; ++L) {
        std::vector<std::string> Next;
        for (const std::string& S : Level) {
            Visit(S);
            for (char C : Symbols) Next.push_back(S + C);
        }
        Level = std::move(Next);
    }
}

// Refuses a symbol outside the alphabet, as equiv does.
bool Accepts(const TMachine& M, const std::string& Sentence) {
    for (unsigned char C : Sentence)
        if (!M.Alphabet.Contains(C)) return false;
    return M.States.front()->Accepts(Sentence);
}

void ExpectLaidOut(const TMachine& M) {
    for (std::size_t I = 0; I < M.States.size(); ++I) {
        const TState& S = *M.States[I];
        EXPECT_TRUE(S.X % 20 == 0 && S.Y % 20 == 0) << I;
        if (I > 0) {
            EXPECT_LT(M.States[0]->X, S.X) << I;
        }
        for (std::size_t J = 0; J < I; ++J) {
            EXPECT_FALSE(IsCloserThan(S.X, S.Y, M.States[J]->X, M.States[J]->Y, 100)) << I << " " << J;
        }
    }
}

class ConversionsWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ConfigDir.isValid());
        ASSERT_TRUE(WorkDir.isValid());
        qputenv("VOSTREL_CONFIG_DIR", ConfigDir.path().toUtf8());
        Form = std::make_unique<TApplicationForm>(RuntimePath(), std::vector<std::string>{}, &Ui);
        Form->StartupPauseMs = 0;
        Form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
        ASSERT_TRUE(Spin([this] { return Form->StartupDone; }));
    }
    void TearDown() override { Form.reset(); }

    TApplicationControl& Control() { return *Form->AppControl; }
    TMachine& Machine() { return *Control().Document().Machine; }
    std::string T(const std::string& Key) { return Control().GetText(Key); }
    void Trigger(const char* Name) {
        QAction* Action = Form->findChild<QAction*>(Name);
        ASSERT_TRUE(Action) << Name;
        Action->trigger();
    }

    // States piled on one point, as a conversion would leave them unarranged.
    std::string Write(const std::string& Name, const std::string& Alphabet, const std::vector<TStateKind>& Kinds,
                      const std::vector<TLine>& Lines) {
        TMachine M(TSymbolSet::FromText(Alphabet), nullptr);
        for (std::size_t I = 0; I < Kinds.size(); ++I) {
            M.States.push_back(std::make_unique<TState>(40, 40, nullptr));
            M.States.back()->Kind = Kinds[I];
        }
        for (const TLine& L : Lines) {
            TTransition* E = M.States[L.From]->AddTransition(M.States[L.To].get());
            E->Symbols = TSymbolSet::FromText(L.Symbols);
            E->Kind = L.Symbols.empty() ? ekElse : ekNormal;
            M.Transitions.push_back(E);
        }
        const std::string Path = WorkDir.path().toStdString() + "/" + Name;
        struct : TFileReport {
            void ShowError(const std::string&, const std::string& Key) override { ADD_FAILURE() << Key; }
        } Report;
        EXPECT_TRUE(M.SaveToFile(Path, Report));
        return Path;
    }
    // Over {0, 1}: ends in 1. Over {1, 2}: holds a 2. Over {0, 1}: no move on 1.
    std::string EndsInOne() {
        return Write("ends.mch", "01", {skNormal, skAccept}, {{0, 0, "0"}, {0, 1, "1"}, {1, 1, "1"}, {1, 0, ""}});
    }
    std::string HoldsTwo() {
        return Write("holds.mch", "12", {skNormal, skAccept}, {{0, 0, "1"}, {0, 1, "2"}, {1, 1, ""}});
    }
    // Ends in 1, its accepting state needlessly doubled: q1 and q2 agree.
    std::string EndsInOneTwice() {
        return Write("ends3.mch", "01", {skNormal, skAccept, skAccept},
                     {{0, 0, "0"}, {0, 1, "1"}, {1, 2, "1"}, {1, 0, ""}, {2, 1, "1"}, {2, 0, ""}});
    }
    std::string Incomplete() { return Write("part.mch", "01", {skNormal}, {{0, 0, "0"}}); }

    QTemporaryDir ConfigDir, WorkDir;
    TScriptedUserInterface Ui;
    std::unique_ptr<TApplicationForm> Form;
};

TEST_F(ConversionsWindow, ArrangeStatesIsOneStepThatUndoesExactly) {
    ASSERT_TRUE(Control().Files().OpenMachineFile(EndsInOne()));
    Machine().Transitions[0]->Angle = 12.5;  // a loop turned by hand, not to a whole degree
    Trigger("arrangeStatesAction");
    ExpectLaidOut(Machine());
    EXPECT_TRUE(Ui.Asked.empty());
    EXPECT_EQ(Control().Editing().History().UndoText(), T("undo_arrange"));
    const int LaidX = Machine().States[1]->X;
    Control().Editing().History().Undo();
    EXPECT_EQ(Machine().States[1]->X, 40);
    EXPECT_EQ(Machine().Transitions[0]->Angle, 12.5);
    EXPECT_FALSE(Control().Editing().History().CanUndo());
    Control().Editing().History().Redo();
    EXPECT_EQ(Machine().States[1]->X, LaidX);
}

TEST_F(ConversionsWindow, ArrangingRunsBesideTheWindowWithProgressAndCancel) {
    // 2 000 states over {0, 1}: some seconds of layout, whatever the machine.
    std::mt19937 Random(3);
    std::vector<TLine> Lines;
    for (int From = 0; From < 2000; ++From) {
        const int A = int(Random() % 2000), B = int(Random() % 2000);
        if (A == B) Lines.push_back({From, A, "01"});
        else Lines.push_back({From, A, "0"}), Lines.push_back({From, B, "1"});
    }
    ASSERT_TRUE(Control().Files().OpenMachineFile(Write("big.mch", "01", std::vector<TStateKind>(2000, skNormal), Lines)));
    auto Places = [this] {
        std::vector<std::pair<int, int>> Result;
        for (const auto& S : Machine().States) Result.emplace_back(S->X, S->Y);
        return Result;
    };
    const auto Before = Places();
    // Cancel at the first look at the progress: nothing changes, nothing is asked.
    Ui.CancelAt = 1;
    Trigger("arrangeStatesAction");
    EXPECT_EQ(Ui.CancellableShown, 1);
    EXPECT_GE(Ui.ProgressEnded, 1);
    EXPECT_EQ(Places(), Before);
    EXPECT_FALSE(Control().Editing().History().CanUndo());
    EXPECT_TRUE(Ui.Asked.empty());
    // Let it run: the window is told how far it is until the layout is done.
    Ui.CancellableShown = 0;
    Ui.CancelAt = 0;
    Trigger("arrangeStatesAction");
    EXPECT_GE(Ui.CancellableShown, 1);
    EXPECT_NE(Places(), Before);
    EXPECT_EQ(Control().Editing().History().UndoText(), T("undo_arrange"));
    EXPECT_TRUE(Ui.Asked.empty());
}

TEST_F(ConversionsWindow, ComplementAndCombinationsReplaceTheMachineAsOneStep) {
    const std::string Other = HoldsTwo();
    const std::string Open = EndsInOne();
    ASSERT_TRUE(Control().Files().OpenMachineFile(Open));
    struct : TFileReport {
        void ShowError(const std::string&, const std::string& Key) override { ADD_FAILURE() << Key; }
    } Report;
    auto Original = LoadMachineFile(Open, nullptr, Report).Machine;
    auto Second = LoadMachineFile(Other, nullptr, Report).Machine;
    ASSERT_TRUE(Original && Second);

    Trigger("complementAction");
    EXPECT_EQ(Control().Editing().History().UndoText(), T("undo_complement"));
    EachSentence("01", 6, [&](const std::string& S) { EXPECT_NE(Accepts(Machine(), S), Accepts(*Original, S)) << S; });
    ExpectLaidOut(Machine());
    Control().Editing().History().Undo();
    EXPECT_FALSE(Control().Editing().History().CanUndo());

    const std::map<std::string, std::function<bool(bool, bool)>> Operations{
        {"combineUnionAction", [](bool A, bool B) { return A || B; }},
        {"combineIntersectionAction", [](bool A, bool B) { return A && B; }},
        {"combineDifferenceAction", [](bool A, bool B) { return A && !B; }},
        {"combineSymmetricDifferenceAction", [](bool A, bool B) { return A != B; }},
    };
    for (const auto& Operation : Operations) {
        // Named copies: a lambda cannot capture a structured binding before clang 16.
        const std::string& Name = Operation.first;
        const auto& Expected = Operation.second;
        Ui.Files = {Other};
        Trigger(Name.c_str());
        EXPECT_EQ(Machine().Alphabet, TSymbolSet::FromText("012")) << Name;
        EXPECT_TRUE(Machine().IsComplete()) << Name;
        ExpectLaidOut(Machine());
        EachSentence("012", 5, [&](const std::string& S) {
            EXPECT_EQ(Accepts(Machine(), S), Expected(Accepts(*Original, S), Accepts(*Second, S))) << Name << " " << S;
        });
        Control().Editing().History().Undo();  // one step back to the open machine, alphabet and all
        EXPECT_EQ(Machine().Alphabet, TSymbolSet::FromText("01")) << Name;
        EXPECT_EQ(Machine().States.size(), 2u) << Name;
        EXPECT_FALSE(Control().Editing().History().CanUndo()) << Name;
    }

    // An incomplete machine, open or in the file, is refused and nothing changes.
    Ui.Files = {Incomplete()};
    Trigger("combineUnionAction");
    EXPECT_EQ(Ui.Asked.back().Text, T("machine_determine_sentence_error_incomplete"));
    EXPECT_FALSE(Control().Editing().History().CanUndo());
    ASSERT_TRUE(Control().Files().OpenMachineFile(Incomplete()));
    Ui.Asked.clear();
    Trigger("complementAction");
    ASSERT_EQ(Ui.Asked.size(), 1u);
    EXPECT_EQ(Ui.Asked[0].Text, T("machine_determine_sentence_error_incomplete"));
    EXPECT_FALSE(Control().Editing().History().CanUndo());
}

TEST_F(ConversionsWindow, TheMachinesExpressionReadsBackToItsLanguageInBothNotations) {
    ASSERT_TRUE(Control().Files().OpenMachineFile(EndsInOne()));
    Trigger("expressionOfMachineAction");
    ASSERT_EQ(Ui.ExpressionBoxes.size(), 1u);
    const TExpressionBox& Box = Ui.ExpressionBoxes[0];
    EXPECT_EQ(Box.Caption, T("tools_expression_caption"));
    EXPECT_EQ(Box.CopyText, T("tools_expression_copy"));
    for (const bool Textbook : {false, true}) {
        TExpressionOptions Options;
        Options.PlusUnion = Textbook;
        Options.Alphabet = "01";
        const auto Read = DfaOfExpression(Textbook ? Box.TextbookExpression : Box.Expression, Options);
        ASSERT_TRUE(std::holds_alternative<TDfa>(Read)) << Textbook;
        EachSentence("01", 6, [&](const std::string& S) {
            EXPECT_EQ(std::get<TDfa>(Read).Accepts(S), Accepts(Machine(), S)) << Textbook << " " << S;
        });
    }
}

TEST_F(ConversionsWindow, AMachineFromAnExpressionAsksOnceAtMostAndMistakesAreShownBesideTheField) {
    ASSERT_TRUE(Control().Files().OpenMachineFile(EndsInOne()));
    // A malformed answer is refused in the dialog, the caret on the place it
    // names, then corrected. The open machine holds nothing unsaved: no
    // question at all.
    Ui.ExpressionAnswers = {TScriptedUserInterface::TExpressionAnswer{"(a|b", false, true, ""},
                            TScriptedUserInterface::TExpressionAnswer{"a+b", true, false, "abc"}};
    Trigger("machineFromExpressionAction");
    ASSERT_EQ(Ui.ExpressionRefusals.size(), 1u);
    EXPECT_NE(Ui.ExpressionRefusals[0].find("5"), std::string::npos) << Ui.ExpressionRefusals[0];
    EXPECT_NE(Ui.ExpressionRefusals[0].find(T("regex_error_expected_close")), std::string::npos);
    EXPECT_EQ(Ui.ExpressionProblemAt, std::vector<int>{4});
    EXPECT_TRUE(Ui.Asked.empty());
    EXPECT_EQ(Machine().Alphabet, TSymbolSet::FromText("abc"));
    EachSentence("abc", 3, [&](const std::string& S) { EXPECT_EQ(Accepts(Machine(), S), S == "a" || S == "b") << S; });
    EXPECT_TRUE(Machine().IsComplete());
    ExpectLaidOut(Machine());
    EXPECT_FALSE(Control().Editing().History().CanUndo());
    EXPECT_TRUE(Control().Document().FileName.empty());
    // Saved nowhere: it is unsaved work, which closing asks about.
    EXPECT_TRUE(Control().Document().IsModified());

    // Over unsaved work, one question: save it? Cancel keeps everything.
    const std::size_t States = Machine().States.size();
    Ui.ExpressionAnswers = {std::nullopt};
    Trigger("machineFromExpressionAction");
    Ui.ExpressionAnswers = {TScriptedUserInterface::TExpressionAnswer{"ab*", false, true, ""}};
    Ui.Answers = {TModalResult::Cancel};
    Trigger("machineFromExpressionAction");
    ASSERT_EQ(Ui.Asked.size(), 1u);
    EXPECT_EQ(Ui.Asked[0].Text, T("machine_close_prompt"));
    EXPECT_EQ(Ui.Asked[0].Buttons, unsigned(mbYes | mbNo | mbCancel));
    EXPECT_EQ(Machine().States.size(), States);
    EXPECT_EQ(Machine().Alphabet, TSymbolSet::FromText("abc"));
    // No: the new machine takes its place, after that one question alone.
    Ui.Asked.clear();
    Ui.ExpressionAnswers = {TScriptedUserInterface::TExpressionAnswer{"ab*", false, true, ""}};
    Ui.Answers = {TModalResult::No};
    Trigger("machineFromExpressionAction");
    EXPECT_EQ(Ui.Asked.size(), 1u);
    EXPECT_EQ(Machine().Alphabet, TSymbolSet::FromText("ab"));
    EXPECT_TRUE(Ui.Answers.empty());
}

TEST_F(ConversionsWindow, ABlowUpPastTheLimitIsRefusedInTheDialogAndCancelStopsTheConstruction) {
    // 2^17 states are more than the window's limit: the dialog stays, with
    // the expression and a clear message, and no box over it.
    Ui.ExpressionAnswers = {TScriptedUserInterface::TExpressionAnswer{"(a|b)*a(a|b){16}", false, true, ""},
                            std::nullopt};
    Trigger("machineFromExpressionAction");
    EXPECT_FALSE(Control().HasMachine());
    EXPECT_TRUE(Ui.Asked.empty());
    std::string Limit = T("regex_error_state_limit");
    if (const auto At = Limit.find("#max#"); At != std::string::npos) Limit.replace(At, 5, "100000");
    EXPECT_EQ(Ui.ExpressionRefusals, std::vector<std::string>{Limit});
    // Cancel at the first look at the progress: no machine, the dialog says
    // it stopped.
    Ui.ExpressionRefusals.clear();
    Ui.CancellableShown = 0;
    Ui.CancelAt = 1;
    Ui.ExpressionAnswers = {TScriptedUserInterface::TExpressionAnswer{"(a|b)*a(a|b){16}", false, true, ""},
                            std::nullopt};
    Trigger("machineFromExpressionAction");
    EXPECT_FALSE(Control().HasMachine());
    EXPECT_GE(Ui.CancellableShown, 1);
    EXPECT_TRUE(Ui.Asked.empty());
    EXPECT_EQ(Ui.ExpressionRefusals, std::vector<std::string>{T("tools_from_expression_stopped")});
}

// A scroll or a resize takes the view from the scroll bars: after a
// conversion they must hold the fitted view, or the machine slides away.
TEST_F(ConversionsWindow, ANewMachineIsWhollyInViewAfterTheScrollBarsTakeOver) {
    const auto ExpectAllInView = [this](const char* What) {
        Form->ViewControls().SyncView();
        const TViewMapping View = Control().ViewFeature().Mapping();
        for (const auto& S : Machine().States) {
            EXPECT_GE(View.SurfaceX(S->X), 0) << What;
            EXPECT_LE(View.SurfaceX(S->X), Control().ViewFeature().Width()) << What;
            EXPECT_GE(View.SurfaceY(S->Y), 0) << What;
            EXPECT_LE(View.SurfaceY(S->Y), Control().ViewFeature().Height()) << What;
        }
    };
    Ui.ExpressionAnswers = {TScriptedUserInterface::TExpressionAnswer{"(ab|ba)*(aa|bbb)(a|b){3}", false, true, ""}};
    Trigger("machineFromExpressionAction");
    ASSERT_TRUE(Control().HasMachine());
    ASSERT_GT(Machine().States.size(), 8u);
    ExpectAllInView("expression");
    Trigger("complementAction");
    ExpectAllInView("complement");
    Ui.Files = {HoldsTwo()};
    Trigger("combineUnionAction");
    ExpectAllInView("combine");
}

TEST_F(ConversionsWindow, EquivalentStatesNameTheClassesAndTellTwoChosenStatesApartInThePanel) {
    ASSERT_TRUE(Control().Files().OpenMachineFile(EndsInOneTwice()));
    auto Replaced = [](std::string Text, const std::string& Key, const std::string& Value) {
        const auto At = Text.find(Key);
        return At == std::string::npos ? Text : Text.replace(At, Key.size(), Value);
    };
    const auto Pair = [&](const char* Key, const char* A, const char* B) {
        return Replaced(Replaced(Replaced(T(Key), "#sentence#", T("tools_compare_empty_sentence")), "#a#", A), "#b#", B);
    };
    auto* Dock = Form->findChild<TEquivalenceDock*>("EquivalenceDock");
    ASSERT_NE(Dock, nullptr);
    Trigger("equivalentStatesAction");
    // A panel, no box: the classes, how to choose, and an answer at once.
    EXPECT_TRUE(Ui.Asked.empty());
    ASSERT_TRUE(Dock->isVisible());
    EXPECT_EQ(Dock->ClassesLabel->text().toStdString(), T("view_equivalent_classes") + "\n\nq1 ≡ q2");
    EXPECT_EQ(Dock->HowLabel->text().toStdString(), T("view_equivalent_pick"));
    EXPECT_EQ(Dock->AnswerLabel->text().toStdString(), Pair("view_equivalent_apart", "q0", "q1"));
    // Picked in the panel: answered without running the command again.
    Dock->FirstBox->setCurrentIndex(1);
    Dock->SecondBox->setCurrentIndex(2);
    EXPECT_EQ(Dock->AnswerLabel->text().toStdString(), Replaced(Replaced(T("view_equivalent_same"), "#a#", "q1"), "#b#", "q2"));
    // Chosen on the drawing, one after the other: the panel follows.
    Control().Editing().SelectState(1);
    Control().Editing().SelectState(0);
    Control().ViewFeature().RequestRedraw();
    EXPECT_TRUE(Spin([&] { return Dock->AnswerLabel->text().toStdString() == Pair("view_equivalent_apart", "q1", "q0"); }))
        << Dock->AnswerLabel->text().toStdString();
    EXPECT_TRUE(Ui.Asked.empty());
    // Once minimised, no two states are alike: the panel says so.
    Control().Tools().MinimiseMachine();
    Ui.Asked.clear();
    EXPECT_EQ(Dock->ClassesLabel->text().toStdString().rfind(T("view_equivalent_none"), 0), 0u);
}

}  // namespace
