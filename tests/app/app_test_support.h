// A user interface that replays scripted answers and records every box,
// prompt and file dialog, and a fixture around one controller.
#pragma once

#include <deque>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/file_feature.h"
#include "app/tools_feature.h"
#include "app/editing_feature.h"
#include "app/appcontrol.h"
#include "app/message_renderer.h"
#include "model/machine.h"

enum class TAskKind { Message, Input, FileDialog, Export, Choice };

struct TAsked {
    TAskKind Kind;
    std::string Caption;
    std::string Text;  // message text, prompt, or the file dialog's title
    TMessageType Type = TMessageType::Information;
    unsigned Buttons = 0;
    std::string Initial;  // the input box's starting value
    TFileDialog Dialog;   // the file dialog's configuration
    bool Save = false;
    std::vector<std::string> Choices;  // the buttons of a box of choices
};

class TScriptedUserInterface : public TUserInterface {
public:
    std::deque<TModalResult> Answers;                  // message boxes
    std::deque<std::optional<std::string>> Inputs;     // nullopt: Cancel
    std::deque<std::optional<std::string>> Files;      // nullopt: Cancel
    std::vector<TAsked> Asked;
    std::optional<std::string> Clipboard;
    int ClipboardClears = 0;
    // Runs while each message box is up, as the render thread's redraws do.
    std::function<void()> WhileShown;

    TModalResult ShowMessage(const std::string& Caption, const std::string& Text, TMessageType Type,
                             unsigned Buttons, TModalResult = TModalResult::None) override {
        Asked.push_back({TAskKind::Message, Caption, Text, Type, Buttons, {}, {}, false, {}});
        if (WhileShown) WhileShown();
        if (Type == TMessageType::Error || Type == TMessageType::Information) return TModalResult::OK;
        if (Answers.empty()) {
            ADD_FAILURE() << "unscripted question: " << Text;
            return TModalResult::Cancel;
        }
        const TModalResult Answer = Answers.front();
        Answers.pop_front();
        return Answer;
    }
    // Boxes of choices: the index of the button pressed.
    std::deque<int> Choices;
    int ShowChoice(const std::string& Caption, const std::string& Text, TMessageType Type,
                   const std::vector<std::string>& Buttons, int) override {
        Asked.push_back({TAskKind::Choice, Caption, Text, Type, 0, {}, {}, false, Buttons});
        if (WhileShown) WhileShown();
        if (Choices.empty()) {
            ADD_FAILURE() << "unscripted choice: " << Text;
            return static_cast<int>(Buttons.size()) - 1;
        }
        const int Answer = Choices.front();
        Choices.pop_front();
        return Answer;
    }
    bool InputQuery(const std::string& Caption, const std::string& Prompt, std::string& Value) override {
        Asked.push_back({TAskKind::Input, Caption, Prompt, TMessageType::Information, 0, Value, {}, false, {}});
        if (Inputs.empty()) {
            ADD_FAILURE() << "unscripted input: " << Prompt;
            return false;
        }
        const auto Answer = Inputs.front();
        Inputs.pop_front();
        if (!Answer) return false;
        Value = *Answer;
        return true;
    }
    // The new transition's dialog takes its answers from Inputs too; Else
    // chooses the else transition. Recorded as an input whose Choices hold
    // the else choice's label when it was offered.
    static inline const std::string Else{"\0else", 5};
    std::vector<TSymbolsDialog> SymbolDialogs;
    bool RunSymbolsDialog(TSymbolsDialog& Dialog) override {
        Asked.push_back({TAskKind::Input, Dialog.Caption, Dialog.Prompt, TMessageType::Information, 0, Dialog.Symbols,
                         {}, false, Dialog.ElseOffered ? std::vector<std::string>{Dialog.ElseLabel}
                                                       : std::vector<std::string>{}});
        SymbolDialogs.push_back(Dialog);
        if (Inputs.empty()) {
            ADD_FAILURE() << "unscripted symbols dialog: " << Dialog.Prompt;
            return false;
        }
        const auto Answer = Inputs.front();
        Inputs.pop_front();
        if (!Answer) return false;
        Dialog.Else = *Answer == Else;
        Dialog.Symbols = Dialog.Else ? std::string() : *Answer;
        return true;
    }
    bool RunFileDialog(TFileDialog& Dialog, bool Save) override {
        Asked.push_back({TAskKind::FileDialog, {}, Dialog.Title, TMessageType::Information, 0, {}, Dialog, Save, {}});
        if (Files.empty()) {
            ADD_FAILURE() << "unscripted file dialog: " << Dialog.Title;
            return false;
        }
        const auto Answer = Files.front();
        Files.pop_front();
        if (!Answer) return false;
        Dialog.FileName = *Answer;
        return true;
    }
    void ClearClipboard() override {
        ++ClipboardClears;
        Clipboard.reset();
    }
    void SetClipboardText(const std::string& Text) override { Clipboard = Text; }
    void ShowProgress(const std::string& Caption, std::uint64_t Done, std::uint64_t Total) override {
        ProgressCaption = Caption;
        ProgressDone = Done;
        ProgressTotal = Total;
        ++ProgressShown;
    }
    void EndProgress() override { ++ProgressEnded; }
    // The export dialog: each answer is a format and a background (true:
    // transparent); nullopt cancels. The offered dialog is kept.
    std::deque<std::optional<std::pair<TExportFormat, bool>>> Exports;
    TExportDialog LastExport;
    bool RunExportDialog(TExportDialog& Dialog) override {
        Asked.push_back({TAskKind::Export, {}, Dialog.Title, TMessageType::Information, 0, {}, {}, false, {}});
        LastExport = Dialog;
        if (Exports.empty()) {
            ADD_FAILURE() << "unscripted export dialog";
            return false;
        }
        const auto Answer = Exports.front();
        Exports.pop_front();
        if (!Answer) return false;
        Dialog.Format = Answer->first;
        Dialog.Transparent = Answer->second;
        return true;
    }
    // "Save as assignment": each answer fills the dialog; nullopt cancels.
    std::deque<std::optional<TAssignmentDialog>> AssignmentAnswers;
    bool RunAssignmentDialog(TAssignmentDialog& Dialog) override {
        Asked.push_back({TAskKind::Input, Dialog.Caption, Dialog.TitleLabel, TMessageType::Information, 0, {}, {}, false, {}});
        if (AssignmentAnswers.empty()) {
            ADD_FAILURE() << "unscripted assignment dialog";
            return false;
        }
        const auto Answer = AssignmentAnswers.front();
        AssignmentAnswers.pop_front();
        if (!Answer) return false;
        Dialog.Title = Answer->Title;
        Dialog.Statement = Answer->Statement;
        Dialog.MaxStates = Answer->MaxStates;
        Dialog.Length = Answer->Length;
        return true;
    }
    std::string ClipboardPng, ClipboardSvg;
    void SetClipboardPicture(const std::string& Png, const std::string& Svg) override {
        ClipboardPng = Png;
        ClipboardSvg = Svg;
    }
    std::string ProgressCaption;
    std::uint64_t ProgressDone = 0, ProgressTotal = 0;
    int ProgressShown = 0, ProgressEnded = 0;
    // The progress with Cancel: Cancel is pressed at the call numbered
    // CancelAt (from 1; 0 never).
    int CancellableShown = 0, CancelAt = 0;
    bool ShowCancellableProgress(const std::string& Caption, std::uint64_t Done, std::uint64_t Total) override {
        ShowProgress(Caption, Done, Total);
        return ++CancellableShown != CancelAt;
    }
    std::vector<TExpressionBox> ExpressionBoxes;
    void ShowExpressionBox(const TExpressionBox& Box) override { ExpressionBoxes.push_back(Box); }
    // The expression dialog: each answer is the fields as the user leaves
    // them when pressing OK (nullopt: Cancel); a refused answer is followed by
    // the next one, as a user corrects it. Check's refusals are kept.
    struct TExpressionAnswer {
        std::string Expression;
        bool Textbook = false;
        bool OnlyNamed = true;
        std::string Alphabet;
    };
    std::deque<std::optional<TExpressionAnswer>> ExpressionAnswers;
    std::vector<std::string> ExpressionRefusals;
    std::vector<int> ExpressionProblemAt;  // where each refusal put the caret
    bool RunExpressionDialog(TExpressionDialog& Dialog) override {
        while (!ExpressionAnswers.empty()) {
            const auto Answer = ExpressionAnswers.front();
            ExpressionAnswers.pop_front();
            if (!Answer) return false;
            Dialog.Expression = Answer->Expression;
            Dialog.Textbook = Answer->Textbook;
            Dialog.OnlyNamed = Answer->OnlyNamed;
            Dialog.Alphabet = Answer->Alphabet;
            const std::string Refusal = Dialog.Check ? Dialog.Check(Dialog) : std::string();
            if (Refusal.empty()) return true;
            ExpressionRefusals.push_back(Refusal);
            ExpressionProblemAt.push_back(Dialog.ProblemAt);
        }
        ADD_FAILURE() << "unscripted expression dialog";
        return false;
    }
};

// The first translation key (any key of the shipped English file) or
// unfilled #placeholder# that Text shows, empty when it shows none: what a
// user must never read.
inline std::string RawTextIn(const std::string& Text, const std::string& LanguageFile) {
    static std::map<std::string, std::set<std::string>> KeysOf;
    std::set<std::string>& Keys = KeysOf[LanguageFile];
    if (Keys.empty()) {
        std::ifstream In(LanguageFile);
        for (std::string Line; std::getline(In, Line);)
            if (const auto Eq = Line.find(" = "); Eq != std::string::npos && !Line.starts_with("#"))
                Keys.insert(Line.substr(0, Eq));
    }
    static const std::regex Placeholder("#[A-Za-z_]+#");
    std::smatch Found;
    if (std::regex_search(Text, Found, Placeholder)) return Found.str();
    static const std::regex Word("[a-z][a-z0-9]*(_[a-z0-9]+)+");
    for (auto It = std::sregex_iterator(Text.begin(), Text.end(), Word); It != std::sregex_iterator(); ++It)
        if (Keys.count(It->str())) return It->str();
    return {};
}

// Runs the event loop until Done holds or the time is up; whether it holds.
inline bool Spin(const std::function<bool()>& Done, int Milliseconds = 10000) {
    QElapsedTimer Timer;
    Timer.start();
    while (!Done() && Timer.elapsed() < Milliseconds) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return Done();
}

// The program's folder as the build lays it out: language/ and graphics/.
inline std::string RuntimePath() {
    return std::string(VOSTREL_RUNTIME_DIR) + "/";
}

// A file's bytes, and a file made of bytes.
inline std::string ReadAll(const std::string& Name) {
    std::ifstream In(Name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(In), {});
}

inline void WriteAll(const std::string& Name, const std::string& Bytes) {
    std::ofstream(Name, std::ios::binary) << Bytes;
}

// Points an environment variable elsewhere for one test and puts it back:
// left pointing at a test's removed temporary folder, the next window would
// create the folder again and leave it behind.
class TScopedVariable {
public:
    TScopedVariable(const char* Name, const QString& Value)
        : Name(Name), Had(qEnvironmentVariableIsSet(Name)), Old(qgetenv(Name)) {
        qputenv(Name, Value.toUtf8());
    }
    ~TScopedVariable() {
        if (Had) qputenv(Name, Old);
        else qunsetenv(Name);
    }
    TScopedVariable(const TScopedVariable&) = delete;
    TScopedVariable& operator=(const TScopedVariable&) = delete;

private:
    const char* Name;
    bool Had;
    QByteArray Old;
};

class TControlFixture : public ::testing::Test {
protected:
    static constexpr int Width = 800;
    static constexpr int Height = 600;

    void SetUp() override {
        ASSERT_TRUE(ConfigDir.isValid());
        qputenv("VOSTREL_CONFIG_DIR", ConfigDir.path().toUtf8());
        // An opaque surface, as the window's: painting on one with a straight
        // alpha channel makes Qt convert it on its own pooled threads.
        Surface = QImage(Width, Height, QImage::Format_RGB32);
        Control = std::make_unique<TApplicationControl>(&Surface, RuntimePath(), &Ui);
        Control->ViewFeature().SetView(Width, Height, 0, 0);
    }
    void TearDown() override { Control.reset(); }

    std::string T(const std::string& Key) const { return Control->GetText(Key); }

    // Model coordinates to surface pixels with the offsets at 0.
    static int SX(int MX) { return Width / 2 + MX; }
    static int SY(int MY) { return Height / 2 + MY; }
    // A click at a model point as the view stands (an opened machine is
    // fitted or centred).
    void AddState(int MX, int MY) { Control->Editing().AddStateAt(Control->ViewFeature().Mapping().SurfaceX(MX), Control->ViewFeature().Mapping().SurfaceY(MY)); }
    void Press(int MX, int MY) { Control->Editing().SelectAt(Control->ViewFeature().Mapping().SurfaceX(MX), Control->ViewFeature().Mapping().SurfaceY(MY)); }

    // Joins the states at the two model points with the new-transition tool.
    void Join(int AX, int AY, int BX, int BY) {
        Press(AX, AY);
        Press(BX, BY);
        Control->Editing().NewTransition();
    }

    // The texts of the recorded boxes and prompts, in order.
    std::vector<std::string> AskedTexts() const {
        std::vector<std::string> Texts;
        for (const auto& A : Ui.Asked) Texts.push_back(A.Text);
        return Texts;
    }
    // The prompt of a symbols input box: the key's text, two carriage
    // returns and the offered symbols.
    std::string Prompt(const std::string& Key, const std::string& Symbols) const {
        return T(Key) + "\r\r" + Symbols;
    }

    // Builds, through the controller, the machine over {0, 1} that accepts
    // the sentences ending in 1: A at (-100, 0), first and normal, loops on 0
    // and goes to B on 1; B at (100, 0) accepts, loops on 1 and goes back to
    // A as its else transition.
    void BuildEndsInOne() {
        ASSERT_TRUE(Control->Files().NewMachine(TSymbolSet::FromText("01")));
        AddState(-100, 0);
        AddState(100, 0);
        Ui.Inputs = {std::string("0"), std::string("1"), std::string("1"), TScriptedUserInterface::Else};
        Join(-100, 0, -100, 0);
        Join(-100, 0, 100, 0);
        Join(100, 0, 100, 0);
        Join(100, 0, -100, 0);
        Press(100, 0);
        Control->Editing().SetSelectedStateKind(skAccept);
        ASSERT_TRUE(Control->Document().Machine->IsComplete());
        ASSERT_EQ(Control->Document().Machine->Transitions.size(), 4u);
        Ui.Asked.clear();
    }

    QTemporaryDir ConfigDir;
    QImage Surface;
    TScriptedUserInterface Ui;
    std::unique_ptr<TApplicationControl> Control;
};

