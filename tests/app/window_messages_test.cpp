// Every box, prompt and refusal the window's commands show on their error
// paths, in both languages: the text of each key, every blank filled, so no
// user reads a translation key or a "#placeholder#".
#include <QTemporaryDir>

#include "app/animation_feature.h"
#include "app/tools_feature.h"
#include "app_test_support.h"

namespace {

class WindowMessages : public TControlFixture {
protected:
    // Walks the error paths; what was shown stays in Ui.
    void WalkErrorPaths() {
        QTemporaryDir Folder;
        const std::string Dir = Folder.path().toStdString();
        // New, open, recent files.
        Control->Files().NewMachine(TSymbolSet());
        Control->Files().OpenMachineFile(Dir + "/missing.mch");
        WriteAll(Dir + "/junk.mch", "not a machine at all");
        Control->Files().OpenMachineFile(Dir + "/junk.mch");
        Control->Files().OpenRecentFile(Dir + "/gone.mch");
        // The transition dialogs' refusals.
        BuildEndsInOne();
        Join(-100, 0, 100, 0);  // joined already
        Ui.Inputs = {std::string(""), std::string("x"), std::nullopt};
        Control->Editing().SelectTransition(0, 0);
        Control->Editing().EditTransitionSymbols();
        // A sentence with a foreign symbol; a machine file that is not there.
        Ui.Inputs = {std::string("01x1")};
        Control->AnimationFeature().TestSentence();
        TFileDialog Compare;
        Ui.Files = {Dir + "/missing.mch"};
        Control->Tools().CompareWith(Compare, [] {});
        // Saving where nothing can be written.
        TFileDialog Save;
        Ui.Files = {Dir + "/no/such/folder/x.mch"};
        Control->Files().SaveMachineAs(Save);
        // The expression dialog's refusals, then Cancel.
        Ui.ExpressionAnswers = {TScriptedUserInterface::TExpressionAnswer{"a{2,1}", false, true, ""},
                                TScriptedUserInterface::TExpressionAnswer{"(a", false, true, ""},
                                TScriptedUserInterface::TExpressionAnswer{"[b-a]", false, true, ""},
                                TScriptedUserInterface::TExpressionAnswer{"a", false, false, ""},
                                TScriptedUserInterface::TExpressionAnswer{"(a|b)*a(a|b){16}", false, true, ""},
                                std::nullopt};
        Control->Tools().MachineFromExpression();
        // A new state with faulty symbols for its transition; the machine is
        // incomplete from then on.
        AddState(0, 200);
        Ui.Inputs = {std::string("2"), std::string(""), std::nullopt};
        Join(0, 200, -100, 0);
        Control->AnimationFeature().TestSentence();
        Control->Tools().Complement();
        Control->Tools().ShowExpression();
        Control->Tools().ShowEquivalentStates();
    }
};

TEST_F(WindowMessages, ErrorPathsShowNoKeyAndNoBlankInEitherLanguage) {
    for (const char* Language : {"default", "en"}) {
        SCOPED_TRACE(Language);
        Control->SetLanguage(Language);
        Ui.Asked.clear();
        Ui.ExpressionRefusals.clear();
        WalkErrorPaths();
        std::vector<std::string> Shown;
        for (const TAsked& A : Ui.Asked) {
            Shown.push_back(A.Caption);
            Shown.push_back(A.Text);
        }
        Shown.insert(Shown.end(), Ui.ExpressionRefusals.begin(), Ui.ExpressionRefusals.end());
        // The walk reached the boxes it means to: errors in numbers, and
        // every expression refusal.
        int Errors = 0;
        for (const TAsked& A : Ui.Asked) Errors += A.Type == TMessageType::Error;
        EXPECT_GE(Errors, 12);
        EXPECT_EQ(Ui.ExpressionRefusals.size(), 5u);
        const std::string EnglishFile = RuntimePath() + "language/en.lng";
        for (const std::string& Text : Shown)
            EXPECT_EQ(RawTextIn(Text, EnglishFile), "") << Text;
        Control->Files().CloseMachine(true);
    }
}

}  // namespace
