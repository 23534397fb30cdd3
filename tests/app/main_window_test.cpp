// The main window driven as a user drives it: keys, mouse presses on the
// surface, context menus, the tool bar and the menu, with scripted answers to
// every box. The model and the caption are checked after each step.
#include <filesystem>
#include <fstream>
#include <functional>

#include <QCoreApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLibraryInfo>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QLabel>
#include <QWheelEvent>

#include "app/file_feature.h"
#include "app/editing_feature.h"
#include "app/edit_controls.h"
#include "app/file_controls.h"
#include "app/main_window.h"
#include "app/new_machine_form.h"
#include "app/surface_widget.h"
#include "base/version.h"
#include "render/graphic_library.h"
#include "app_test_support.h"

namespace {

// Serves the event loop (and through it the render thread's calls) until
// Done or the time is up.
class TRecordedAbout final : public TAboutBox {
public:
    void SetTexts(const std::string& NewCaption, const std::string& AppName, const std::string& NewCopyright,
                  const std::string& NewVersion) override {
        Caption = NewCaption;
        Name = AppName;
        Copyright = NewCopyright;
        Version = NewVersion;
    }
    void ShowModalOver(QWidget*) override { ++Shown; }
    std::string Caption, Name, Copyright, Version;
    int Shown = 0;
};

class MainWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ConfigDir.isValid());
        ASSERT_TRUE(WorkDir.isValid());
        qputenv("VOSTREL_CONFIG_DIR", ConfigDir.path().toUtf8());
    }
    void TearDown() override {
        if (Form) Form->AppControl->AnimationFeature().Stop();
        Spin([this] { return !Form || !Form->AppControl->AnimationFeature().IsRunning(); });
        NewMachineForm.reset();
        Form.reset();
    }

    // Creates and shows the window and waits for its start-up to finish.
    void Start(std::vector<std::string> Parameters = {}, std::string Path = RuntimePath()) {
        Form = std::make_unique<TApplicationForm>(Path, std::move(Parameters), &Ui);
        Form->StartupPauseMs = 0;
        Form->PopupMenu = [this](QMenu& Menu) { Popped = &Menu; };
        Form->SetAboutForm(&About);
        NewMachineForm = std::make_unique<TNewMachineForm>(
            [this](const TSymbolSet& Alphabet) { return Form->AppControl->Files().NewMachine(Alphabet); });
        Form->SetNewMachineForm(NewMachineForm.get());
        Form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
        ASSERT_TRUE(Spin([this] { return Form->StartupDone; }));
        Activate();
    }
    // Menu short cuts need the window active; a modal dialog that closed
    // may have left no window active.
    void Activate() {
        Form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
    }

    TApplicationControl& Control() { return *Form->AppControl; }
    TMachine& Machine() { return *Form->AppControl->Document().Machine; }
    std::string T(const std::string& Key) { return Control().GetText(Key); }
    std::string Caption() { return Form->windowTitle().toStdString(); }

    // A model point as a point on the surface (the scroll bars at 0).
    QPoint At(int MX, int MY) {
        return QPoint(Control().ViewFeature().Width() / 2 + MX, Control().ViewFeature().Height() / 2 + MY);
    }
    void Key(int KeyCode, Qt::KeyboardModifiers Modifiers = Qt::NoModifier) {
        QTest::keyClick(Form.get(), static_cast<Qt::Key>(KeyCode), Modifiers);
    }
    void Click(int MX, int MY, Qt::MouseButton Button = Qt::LeftButton) {
        Popped = nullptr;
        QTest::mouseClick(Form->ApplicationImage, Button, Qt::NoModifier, At(MX, MY));
    }
    // A model point on Transition that picks it and nothing else.
    QPoint PointOn(const TTransition* Transition) {
        for (int Y = -250; Y <= 250; Y += 2)
            for (int X = -250; X <= 250; X += 2)
                if (!Machine().StateAt(X, Y, Control().ViewFeature().Display().PickRadius) && Machine().TransitionAt(X, Y) == Transition)
                    return QPoint(X, Y);
        ADD_FAILURE() << "no point picks the transition";
        return QPoint();
    }
    void ClickOn(const TTransition* Transition, Qt::MouseButton Button) {
        const QPoint P = PointOn(Transition);
        Click(P.x(), P.y(), Button);
    }
    TTransition* TransitionBetween(const TState* Source, const TState* Target) {
        for (TTransition* E : Machine().Transitions)
            if (E->Source == Source && E->Target == Target) return E;
        return nullptr;
    }
    bool ToolIs(QAction* Tool) {
        int Down = 0;
        for (QAction* A : {Form->Command("selectTool"), Form->Command("newStateTool"), Form->Command("newTransitionTool")}) Down += A->isChecked();
        return Tool ? (Tool->isChecked() && Down == 1) : Down == 0;
    }

    // New machine over {0, 1} through Ctrl+N and the dialog.
    void NewBinaryMachine() {
        QTimer::singleShot(0, NewMachineForm.get(), [this] {
            NewMachineForm->ChbAlpBinary->setChecked(true);
            NewMachineForm->BtnCreateClick();
        });
        Key(Qt::Key_N, Qt::ControlModifier);
        ASSERT_TRUE(Control().HasMachine());
    }

    // A at (-100, 0) loops on 0 and goes to B on 1; B at (100, 0) accepts,
    // loops on 1 and goes back to A as its else transition.
    void DrawEndsInOne() {
        NewBinaryMachine();
        Key(Qt::Key_F3);
        Click(-100, 0);
        Click(100, 0);
        Key(Qt::Key_F4);
        Ui.Inputs = {std::string("0"), std::string("1"), std::string("1"), TScriptedUserInterface::Else};
        for (auto [AX, BX] : {std::pair{-100, -100}, {-100, 100}, {100, 100}, {100, -100}}) {
            Click(AX, 0);
            Click(BX, 0);
        }
        Key(Qt::Key_F2);
        Click(100, 0, Qt::RightButton);
        ASSERT_EQ(Popped, &Form->EditControls().StateMenu());
        Form->Command("stateAccepting")->trigger();
        ASSERT_TRUE(Machine().IsComplete());
        Ui.Asked.clear();
    }

    // A file on the work folder that no machine can be read from.
    std::string DamagedFile() {
        const std::string Name = WorkDir.filePath("damaged.mch").toStdString();
        std::ofstream(Name, std::ios::binary) << "not a machine";
        return Name;
    }

    QTemporaryDir ConfigDir, WorkDir;
    TScriptedUserInterface Ui;
    TRecordedAbout About;
    std::unique_ptr<TApplicationForm> Form;
    std::unique_ptr<TNewMachineForm> NewMachineForm;
    QMenu* Popped = nullptr;
};

TEST_F(MainWindow, DrawsTestsAnimatesSavesAndReopensAMachine) {
    Start();
    EXPECT_EQ(Caption(), T("appformcaption"));
    EXPECT_FALSE(Form->Command("selectTool")->icon().isNull());

    NewBinaryMachine();
    Key(Qt::Key_F3);
    EXPECT_TRUE(ToolIs(Form->Command("newStateTool")));
    Click(-100, 0);
    Click(100, 0);
    Click(110, 10);  // too near B: nothing placed
    ASSERT_EQ(Machine().States.size(), 2u);
    TState* A = Machine().States[0].get();
    TState* B = Machine().States[1].get();
    EXPECT_EQ(std::pair(A->X, A->Y), std::pair(-100, 0));
    EXPECT_EQ(std::pair(B->X, B->Y), std::pair(100, 0));

    // Transitions: two presses each, then the symbols or else in one dialog.
    Key(Qt::Key_F4);
    Ui.Inputs = {std::string("0"), std::string("1"), std::string("1"), TScriptedUserInterface::Else};
    for (auto [AX, BX] : {std::pair{-100, -100}, {-100, 100}, {100, 100}, {100, -100}}) {
        Click(AX, 0);
        Click(BX, 0);
    }
    ASSERT_EQ(Machine().Transitions.size(), 4u);
    EXPECT_TRUE(Ui.Inputs.empty());
    EXPECT_EQ(TransitionBetween(B, A)->Kind, ekElse);
    EXPECT_EQ(TransitionBetween(A, B)->Symbols.ToText(), "1");

    // Select and drag B down; the release ends the dragging.
    Key(Qt::Key_F2);
    QTest::mousePress(Form->ApplicationImage, Qt::LeftButton, Qt::NoModifier, At(100, 0));
    EXPECT_TRUE(Form->StateDragging);
    QTest::mouseMove(Form->ApplicationImage, At(100, 100));
    QTest::mouseRelease(Form->ApplicationImage, Qt::LeftButton, Qt::NoModifier, At(100, 100));
    EXPECT_FALSE(Form->StateDragging);
    EXPECT_EQ(std::pair(B->X, B->Y), std::pair(100, 100));

    // The state menu on B: not first, so "make first" is on and the
    // first-state submenu off.
    Click(100, 100, Qt::RightButton);
    ASSERT_EQ(Popped, &Form->EditControls().StateMenu());
    EXPECT_TRUE(Form->Command("makeFirst")->isEnabled());
    EXPECT_FALSE(Form->EditControls().FirstStateMenu().isEnabled());
    Form->Command("stateAccepting")->trigger();
    EXPECT_EQ(B->Kind, skAccept);
    EXPECT_TRUE(Machine().IsComplete());

    // On A, the first state, the other way round; its arrow turns by the
    // typed angle, kept below a full turn with its sign.
    Click(-100, 0, Qt::RightButton);
    ASSERT_EQ(Popped, &Form->EditControls().StateMenu());
    EXPECT_FALSE(Form->Command("makeFirst")->isEnabled());
    EXPECT_TRUE(Form->EditControls().FirstStateMenu().isEnabled());
    Ui.Inputs = {std::string("-400")};
    Form->Command("rotateFirstArrow")->trigger();
    EXPECT_EQ(Machine().FirstStateArrowAngle, -40.0);

    // A right press on empty ground offers only the canvas menu.
    Click(0, -200, Qt::RightButton);
    EXPECT_EQ(Popped, Form->EditControls().CanvasMenu());

    // Plain test: accepted and refused boxes.
    Ui.Inputs = {std::string("0101")};
    Key(Qt::Key_F6);
    ASSERT_FALSE(Ui.Asked.empty());
    EXPECT_EQ(Ui.Asked.back().Text, T("machine_test_sentence_accepted"));
    EXPECT_EQ(Ui.Asked.back().Caption, T("machine_test_sentence_caption"));
    Ui.Inputs = {std::string("10")};
    Key(Qt::Key_F6);
    EXPECT_EQ(Ui.Asked.back().Text, T("machine_test_sentence_refused"));

    // Animated test: while it runs Delete and edits do nothing; Esc stops it.
    Ui.Inputs = {std::string("0101010101")};
    Key(Qt::Key_F7);
    ASSERT_TRUE(Control().AnimationFeature().IsRunning());
    const std::size_t AskedBefore = Ui.Asked.size();
    Click(100, 100);
    Key(Qt::Key_Delete);
    Key(Qt::Key_C, Qt::ControlModifier);
    Key(Qt::Key_F6);
    EXPECT_EQ(Ui.Asked.size(), AskedBefore);
    EXPECT_EQ(Machine().States.size(), 2u);
    Key(Qt::Key_Escape);
    ASSERT_TRUE(Spin([this] { return !Control().AnimationFeature().IsRunning(); }));

    // An animation run to its end reports its answer.
    Ui.Inputs = {std::string("01")};
    Key(Qt::Key_F7);
    ASSERT_TRUE(Spin([this] { return !Control().AnimationFeature().IsRunning(); }));
    EXPECT_EQ(Ui.Asked.back().Text, T("machine_test_sentence_accepted"));

    // Save with Ctrl+S: the caption takes the file's name.
    const std::string FileName = WorkDir.filePath("ends_in_one.mch").toStdString();
    Ui.Files = {FileName};
    Activate();
    Key(Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(std::filesystem::exists(FileName));
    EXPECT_EQ(Caption(), T("appformcaption") + " - " + FileName);

    // Reopened from the command line: the same machine.
    Form.reset();
    Start({FileName});
    ASSERT_TRUE(Control().HasMachine());
    EXPECT_EQ(Caption(), T("appformcaption") + " - " + FileName);
    ASSERT_EQ(Machine().States.size(), 2u);
    EXPECT_EQ(Machine().Transitions.size(), 4u);
    EXPECT_EQ(Machine().States[1]->Kind, skAccept);
    EXPECT_EQ(std::pair(Machine().States[1]->X, Machine().States[1]->Y), std::pair(100, 100));
    EXPECT_EQ(Machine().FirstStateArrowAngle, -40.0);
}

TEST_F(MainWindow, ToolButtonsAreExclusiveAndTheDownOneRaisesOnAClick) {
    Start();
    EXPECT_TRUE(ToolIs(nullptr));
    Key(Qt::Key_F2);
    Key(Qt::Key_F2);
    EXPECT_TRUE(ToolIs(Form->Command("selectTool")));
    Key(Qt::Key_F4);
    EXPECT_TRUE(ToolIs(Form->Command("newTransitionTool")));
    Form->Command("newStateTool")->trigger();
    EXPECT_TRUE(ToolIs(Form->Command("newStateTool")));
    Form->Command("newStateTool")->trigger();
    EXPECT_TRUE(ToolIs(nullptr));

    // F5 turns the snap button and the stored switch over.
    const bool Snap = Form->Command("snapToGrid")->isChecked();
    Key(Qt::Key_F5);
    EXPECT_NE(Form->Command("snapToGrid")->isChecked(), Snap);
    EXPECT_NE(Control().ViewFeature().SnapToGrid(), Snap);
}

TEST_F(MainWindow, ShortcutsWorkOnceWhenAScrollBarHasTheFocus) {
    Start();
    Form->ViewControls().VerticalBar()->setFocus();
    ASSERT_TRUE(Spin([this] { return Form->focusWidget() == Form->ViewControls().VerticalBar(); }, 2000));
    const bool Snap = Form->Command("snapToGrid")->isChecked();
    // The bar leaves F5 alone, so it travels on to the window: still one turn.
    QTest::keyClick(Form->ViewControls().VerticalBar(), Qt::Key_F5);
    EXPECT_NE(Form->Command("snapToGrid")->isChecked(), Snap);
    QTest::keyClick(Form->ViewControls().VerticalBar(), Qt::Key_F3);
    EXPECT_TRUE(ToolIs(Form->Command("newStateTool")));
    // Keys the bar uses itself still move it.
    const int Position = Form->ViewControls().VerticalBar()->value();
    QTest::keyClick(Form->ViewControls().VerticalBar(), Qt::Key_Down);
    EXPECT_NE(Form->ViewControls().VerticalBar()->value(), Position);
}

TEST_F(MainWindow, CtrlCCopiesTheSelectedSymbolsWhateverElseIsHeld) {
    Start();
    DrawEndsInOne();
    TState* A = Machine().States[0].get();
    TState* B = Machine().States[1].get();
    ClickOn(TransitionBetween(A, B), Qt::LeftButton);
    ASSERT_TRUE(Control().Editing().IsTransitionSelected());

    Key(Qt::Key_C);
    EXPECT_EQ(Ui.ClipboardClears, 0);
    // Ctrl+Shift+C is the picture's (the export's tests).
    Key(Qt::Key_C, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(Ui.Clipboard, std::optional<std::string>("1"));
    ClickOn(TransitionBetween(A, A), Qt::LeftButton);
    Key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(Ui.Clipboard, std::optional<std::string>("0"));
}

TEST_F(MainWindow, TransitionMenuFollowsTheTransitionAndReadsTypedNumbers) {
    Start();
    DrawEndsInOne();
    TState* A = Machine().States[0].get();
    TState* B = Machine().States[1].get();

    // A loop: rotate and radius on, symbols editable.
    TTransition* Loop = TransitionBetween(A, A);
    ClickOn(Loop, Qt::RightButton);
    ASSERT_EQ(Popped, &Form->EditControls().TransitionMenu());
    EXPECT_TRUE(Form->Command("loopRotation")->isEnabled());
    EXPECT_TRUE(Form->Command("loopRadius")->isEnabled());
    EXPECT_TRUE(Form->Command("editSymbols")->isEnabled());
    EXPECT_TRUE(Form->Command("transitionLabel")->isChecked());

    const struct {
        const char* Typed;
        int Radius;
    } Radii[] = {{"10", 30}, {"999", 150}, {"abc", 30}, {"75", 75}, {" 90 ", 90}};
    for (const auto& Case : Radii) {
        Ui.Inputs = {std::string(Case.Typed)};
        Form->Command("loopRadius")->trigger();
        EXPECT_EQ(Loop->Radius, Case.Radius) << Case.Typed;
    }
    Ui.Inputs = {std::nullopt};  // Cancel changes nothing
    Form->Command("loopRadius")->trigger();
    EXPECT_EQ(Loop->Radius, 90);

    Form->Command("transitionLabel")->trigger();
    EXPECT_FALSE(Loop->ShowLabel);

    // The else transition: no symbols to edit; not a loop: no rotate, no radius.
    TTransition* Else = TransitionBetween(B, A);
    ClickOn(Else, Qt::RightButton);
    ASSERT_EQ(Popped, &Form->EditControls().TransitionMenu());
    EXPECT_FALSE(Form->Command("editSymbols")->isEnabled());
    EXPECT_FALSE(Form->Command("loopRotation")->isEnabled());
    EXPECT_FALSE(Form->Command("loopRadius")->isEnabled());
    EXPECT_TRUE(Form->Command("transitionLabel")->isChecked());

    // Delete from the menu, at once.
    Form->Command("deleteTransition")->trigger();
    EXPECT_EQ(Machine().Transitions.size(), 3u);
    EXPECT_FALSE(Machine().IsComplete());
}

TEST_F(MainWindow, OnlyASingleExistingFileOnTheCommandLineIsOpened) {
    const std::string FileName = std::string(VOSTREL_TEST_DATA) + "/sample_machine.mch";
    ASSERT_TRUE(std::filesystem::exists(FileName));

    Start({FileName, "--other"});
    EXPECT_FALSE(Control().HasMachine());
    EXPECT_EQ(Caption(), T("appformcaption"));
    Form.reset();

    Start({WorkDir.filePath("missing.mch").toStdString()});
    EXPECT_FALSE(Control().HasMachine());
    EXPECT_TRUE(Ui.Asked.empty());
    Form.reset();

    Start({FileName});
    EXPECT_TRUE(Control().HasMachine());
    EXPECT_EQ(Caption(), T("appformcaption") + " - " + FileName);

    // Closing the machine from the menu (not saving it) brings the caption back.
    Ui.Answers = {TModalResult::No};
    Form->Command("closeMachine")->trigger();
    EXPECT_FALSE(Control().HasMachine());
    EXPECT_EQ(Caption(), T("appformcaption"));
}

TEST_F(MainWindow, AboutBoxTextsFollowTheLanguageAndShowAMissingKeyAsItself) {
    // A program folder whose only language file lacks the About keys.
    const std::filesystem::path Program = WorkDir.path().toStdString();
    std::filesystem::create_directories(Program / "language");
    std::ofstream(Program / "language" / "default.lng") << "appformcaption = Vostrel\n";
    std::filesystem::create_directory_symlink(std::filesystem::path(RuntimePath()) / "graphics", Program / "graphics");
    Start({}, Program.string() + "/");
    EXPECT_EQ(About.Version, std::string("aboutform_version ") + VostrelVersion);
    EXPECT_EQ(About.Caption, "aboutform_caption");
    EXPECT_EQ(Caption(), "Vostrel");
    Form->Command("about")->trigger();
    Form->Command("about")->trigger();
    EXPECT_EQ(About.Shown, 2);
    Form.reset();

    Start();
    Form->Command("languageEnglish")->trigger();
    EXPECT_EQ(About.Version, T("aboutform_version") + " " + VostrelVersion);
    EXPECT_EQ(Form->FileMenu->title().toStdString(), T("menufile"));
    EXPECT_EQ(Form->Command("selectTool")->toolTip().toStdString(), T("toolbarselect") + " (F2)");
    const std::string English = About.Caption;
    Form->Command("languageSlovak")->trigger();
    EXPECT_NE(About.Caption, English);
    EXPECT_EQ(About.Caption, T("aboutform_caption"));
}

TEST_F(MainWindow, AboutItemAndStandardButtonsFollowALanguageChange) {
    Start();
    Form->Command("languageEnglish")->trigger();
    Form->Command("languageSlovak")->trigger();
    // The longer Slovak caption must not fold into the corner bar's overflow arrow.
    QWidget* Corner = Form->menuBar()->cornerWidget(Qt::TopRightCorner);
    ASSERT_NE(Corner, nullptr);
    EXPECT_GE(Corner->width(), Corner->sizeHint().width());

    if (!QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_sk.qm"))
        GTEST_SKIP() << "Qt's Slovak catalogue is not installed";
    const auto Button = [](const char* Text) { return QCoreApplication::translate("QPlatformTheme", Text).toStdString(); };
    EXPECT_EQ(Button("&Yes"), "Án&o");
    EXPECT_EQ(Button("Cancel"), "Zrušiť");
    Form->Command("languageEnglish")->trigger();
    EXPECT_EQ(Button("&Yes"), "&Yes");
}

TEST_F(MainWindow, GraphicsThatDoNotLoadCloseTheWindow) {
    const std::filesystem::path Program = WorkDir.path().toStdString();
    std::filesystem::create_directories(Program / "language");
    Form = std::make_unique<TApplicationForm>(Program.string() + "/", std::vector<std::string>{}, &Ui);
    Form->StartupPauseMs = 0;
    Form->show();
    ASSERT_TRUE(Spin([this] { return !Form->isVisible(); }));
    EXPECT_FALSE(Form->StartupDone);
    // The missing configuration was reported.
    ASSERT_FALSE(Ui.Asked.empty());
    EXPECT_EQ(Ui.Asked.front().Type, TMessageType::Error);
}

TEST_F(MainWindow, ClosingAsksAboutAnOpenMachineAndCancelKeepsItOpen) {
    Start();
    NewBinaryMachine();
    Control().Editing().AddStateAt(100, 100);  // unsaved, so the question comes
    Ui.Answers = {TModalResult::Cancel};
    EXPECT_FALSE(Form->close());
    EXPECT_TRUE(Form->isVisible());
    Ui.Answers = {TModalResult::No};
    EXPECT_TRUE(Form->close());
}

// The splash screen stays on top: every box of the start-up must come after
// it is gone, and a start-up that gives up must not leave it behind.
TEST_F(MainWindow, TheSplashScreenIsGoneBeforeAnyStartupBox) {
    const std::filesystem::path NoGraphics = WorkDir.filePath("program").toStdString();
    std::filesystem::create_directories(NoGraphics / "language");
    const struct {
        const char* Name;
        std::string Path;
        std::vector<std::string> Parameters;
    } Cases[] = {
        {"graphics missing", NoGraphics.string() + "/", {}},
        {"damaged file", RuntimePath(), {DamagedFile()}},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        int Hidden = 0;
        Ui.Asked.clear();
        Ui.WhileShown = [&] { EXPECT_GT(Hidden, 0) << "a box under the splash screen"; };
        Form = std::make_unique<TApplicationForm>(Case.Path, Case.Parameters, &Ui);
        Form->StartupPauseMs = 0;
        Form->HideSplash = [&] { ++Hidden; };
        Form->show();
        ASSERT_TRUE(Spin([this] { return Form->StartupDone || !Form->isVisible(); }));
        EXPECT_FALSE(Ui.Asked.empty());
        EXPECT_GT(Hidden, 0);
        Ui.WhileShown = nullptr;
        Form.reset();
    }
}

// Texts are the chosen language's before a box of the start-up asks anything.
TEST_F(MainWindow, ABoxOfTheStartupFindsTheMenusInTheChosenLanguage) {
    Start();
    Form->Command("languageEnglish")->trigger();
    const std::string English = T("menufile");
    Form.reset();

    std::string MenuWhileAsked;
    Ui.WhileShown = [&] { MenuWhileAsked = Form->FileMenu->title().toStdString(); };
    Start({DamagedFile()});
    Ui.WhileShown = nullptr;
    ASSERT_FALSE(Ui.Asked.empty());
    EXPECT_EQ(MenuWhileAsked, English);
}

// The machine on screen stays, with its file's name in the caption.
TEST_F(MainWindow, AFailedOpenKeepsTheMachineAndItsCaption) {
    Start();
    NewBinaryMachine();
    const std::string Saved = WorkDir.filePath("saved.mch").toStdString();
    Ui.Files = {Saved};
    Form->Command("saveMachine")->trigger();
    ASSERT_EQ(Caption(), T("appformcaption") + " - " + Saved);

    Ui.Asked.clear();
    Ui.Files = {DamagedFile()};
    Ui.Answers = {TModalResult::No};  // the open machine is not saved
    Form->Command("openMachine")->trigger();
    ASSERT_FALSE(Ui.Asked.empty());
    EXPECT_EQ(Ui.Asked.back().Type, TMessageType::Error);
    EXPECT_TRUE(Control().HasMachine());
    EXPECT_FALSE(Control().ViewFeature().NoMachineMessage().IsVisible());
    EXPECT_EQ(Caption(), T("appformcaption") + " - " + Saved);
}

// Yes to "save?" with a save that fails: whatever asked keeps the machine as
// it was, and nothing is written.
TEST_F(MainWindow, AFailedSaveAfterYesKeepsTheMachine) {
    Start();
    DrawEndsInOne();
    TMachine* Old = Control().Document().Machine.get();
    const std::string Unwritable = WorkDir.filePath("no such folder/m.mch").toStdString();
    const struct {
        const char* Name;
        std::vector<TModalResult> Answers;
        std::function<void()> Command;
    } Cases[] = {
        {"close machine", {TModalResult::Yes}, [this] { Form->Command("closeMachine")->trigger(); }},
        {"new machine",
         {TModalResult::Yes, TModalResult::Yes},
         [this] {
             // The dialog stays open on a refusal; cancel it then.
             QTimer::singleShot(0, NewMachineForm.get(), [this] {
                 NewMachineForm->ChbAlpBinary->setChecked(true);
                 NewMachineForm->BtnCreateClick();
                 if (NewMachineForm->isVisible()) NewMachineForm->BtnCancelClick();
             });
             Form->Command("newMachine")->trigger();
         }},
        {"close window", {TModalResult::Yes}, [this] { EXPECT_FALSE(Form->close()); }},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        Ui.Asked.clear();
        Ui.Answers = {Case.Answers.begin(), Case.Answers.end()};
        Ui.Files = {Unwritable};
        Case.Command();
        EXPECT_TRUE(Ui.Answers.empty());
        EXPECT_TRUE(Ui.Files.empty());
        ASSERT_FALSE(Ui.Asked.empty());
        EXPECT_EQ(Ui.Asked.back().Type, TMessageType::Error);
        EXPECT_EQ(Control().Document().Machine.get(), Old);
        EXPECT_EQ(Machine().States.size(), 2u);
        EXPECT_EQ(Machine().Transitions.size(), 4u);
        EXPECT_TRUE(Form->isVisible());
        EXPECT_EQ(Caption(), T("appformcaption"));
        EXPECT_FALSE(std::filesystem::exists(Unwritable));
    }
}

TEST_F(MainWindow, FileMenuCommandsAreRefusedWhileAnAnimationRuns) {
    Start();
    DrawEndsInOne();
    TMachine* Old = Control().Document().Machine.get();
    Ui.Inputs = {std::string(200, '0')};
    Key(Qt::Key_F7);
    ASSERT_TRUE(Control().AnimationFeature().IsRunning());
    Ui.Asked.clear();
    // A regression would open the new-machine dialog; it must not block the test.
    QTimer::singleShot(0, NewMachineForm.get(), [this] { NewMachineForm->BtnCancelClick(); });
    for (QAction* Command : {Form->Command("newMachine"), Form->Command("closeMachine"), Form->Command("saveMachine"), Form->Command("saveMachineAs"),
                             Form->Command("openMachine"), Form->Command("exit")}) {
        Command->trigger();
        EXPECT_TRUE(Ui.Asked.empty()) << Command->text().toStdString();
        EXPECT_EQ(Control().Document().Machine.get(), Old);
        EXPECT_TRUE(Control().AnimationFeature().IsRunning());
        EXPECT_TRUE(Form->isVisible());
    }
    EXPECT_FALSE(Form->close());
}

// A sentence test clears the selection: the state selected before it no
// longer counts as a new transition's source.
TEST_F(MainWindow, AStateSelectedBeforeASentenceTestIsNoLongerASource) {
    Start();
    DrawEndsInOne();
    Click(100, 0);  // B, with the select tool
    ASSERT_TRUE(Control().Editing().IsStateSelected());
    Ui.Inputs = {std::string("01")};
    Key(Qt::Key_F6);
    ASSERT_FALSE(Control().Editing().IsStateSelected());
    Ui.Asked.clear();
    Key(Qt::Key_F4);
    Click(-100, 0);  // A: only a first click
    EXPECT_TRUE(Ui.Asked.empty());
    EXPECT_EQ(Machine().Transitions.size(), 4u);
}

// The README's first automaton, step by step as written there: the state
// made accepting in step 3 is still selected, so it is the first source.
TEST_F(MainWindow, TheReadmeWalkThroughBuildsTheAutomatonAsWritten) {
    Start();
    NewBinaryMachine();
    Key(Qt::Key_F3);
    Click(-100, 0);
    Click(100, 0);
    Key(Qt::Key_F2);
    Click(100, 0, Qt::RightButton);
    ASSERT_EQ(Popped, &Form->EditControls().StateMenu());
    Form->Command("stateAccepting")->trigger();

    Key(Qt::Key_F4);
    TState* Left = Machine().States[0].get();
    TState* Right = Machine().States[1].get();
    Ui.Inputs = {TScriptedUserInterface::Else};
    Click(-100, 0);  // right -> left, the else transition
    ASSERT_NE(TransitionBetween(Right, Left), nullptr);
    EXPECT_EQ(TransitionBetween(Right, Left)->Kind, ekElse);
    Ui.Inputs = {std::string("0"), std::string("1"), std::string("1")};
    for (auto [AX, BX] : {std::pair{-100, -100}, {-100, 100}, {100, 100}}) {
        Click(AX, 0);
        Click(BX, 0);
    }
    EXPECT_TRUE(Ui.Answers.empty());
    EXPECT_TRUE(Ui.Inputs.empty());
    ASSERT_EQ(Machine().Transitions.size(), 4u);
    EXPECT_EQ(TransitionBetween(Left, Left)->Symbols.ToText(), "0");
    EXPECT_EQ(TransitionBetween(Left, Right)->Symbols.ToText(), "1");
    EXPECT_EQ(TransitionBetween(Right, Right)->Symbols.ToText(), "1");
    EXPECT_TRUE(Machine().IsComplete());

    for (auto [Sentence, Verdict] : {std::pair{"0101", "machine_test_sentence_accepted"},
                                     {"10", "machine_test_sentence_refused"}}) {
        Ui.Inputs = {std::string(Sentence)};
        Key(Qt::Key_F6);
        EXPECT_EQ(Ui.Asked.back().Text, T(Verdict)) << Sentence;
    }
}


// The View menu, Ctrl with the wheel, panning and the status bar, as a user
// reaches them.
TEST_F(MainWindow, ZoomPanAndTheStatusBarFollowTheUser) {
    Start();
    DrawEndsInOne();
    Activate();  // the new machine dialog had the keyboard
    // Ctrl+wheel over state B zooms about it: B stays under the pointer.
    const QPoint B = At(100, 0);
    QWheelEvent Wheel(QPointF(B), Form->ApplicationImage->mapToGlobal(QPointF(B)), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(Form->ApplicationImage, &Wheel);
    EXPECT_DOUBLE_EQ(Control().ViewFeature().Zoom(), 1.25);
    EXPECT_NEAR(Control().ViewFeature().Mapping().SurfaceX(100), B.x(), 1);
    EXPECT_NEAR(Control().ViewFeature().Mapping().SurfaceY(0), B.y(), 1);
    // The View menu's steps and 100 %; the scroll bars show the offsets.
    Form->Command("zoomIn")->trigger();
    Form->Command("zoomIn")->trigger();
    EXPECT_DOUBLE_EQ(Control().ViewFeature().Zoom(), 2.0);
    EXPECT_EQ(Form->ViewControls().HorizontalBar()->value(), -Control().ViewFeature().OffsetX());
    EXPECT_EQ(Form->ViewControls().VerticalBar()->value(), -Control().ViewFeature().OffsetY());
    // A click at 200 % on B's drawn centre selects B.
    Key(Qt::Key_F2);
    QTest::mouseClick(Form->ApplicationImage, Qt::LeftButton, Qt::NoModifier,
                      QPoint(Control().ViewFeature().Mapping().SurfaceX(100), Control().ViewFeature().Mapping().SurfaceY(0)));
    EXPECT_TRUE(Control().Editing().Selection().Has(Machine().States[1].get()));
    Key(Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(Control().ViewFeature().Zoom(), 1.5);
    Key(Qt::Key_0, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(Control().ViewFeature().Zoom(), 1.0);
    // The middle button pans: the drawing follows the pointer.
    const int Before = Control().ViewFeature().Mapping().SurfaceX(0);
    QTest::mousePress(Form->ApplicationImage, Qt::MiddleButton, Qt::NoModifier, QPoint(300, 200));
    QMouseEvent Move(QEvent::MouseMove, QPointF(340, 230), Form->ApplicationImage->mapToGlobal(QPointF(340, 230)),
                     Qt::NoButton, Qt::MiddleButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Form->ApplicationImage, &Move);
    QTest::mouseRelease(Form->ApplicationImage, Qt::MiddleButton, Qt::NoModifier, QPoint(340, 230));
    EXPECT_EQ(Control().ViewFeature().Mapping().SurfaceX(0), Before + 40);
    EXPECT_EQ(Machine().States.size(), 2u);  // nothing added or moved
    // Fit, and the status bar's counts and completeness.
    Form->Command("zoomFit")->trigger();
    EXPECT_DOUBLE_EQ(Control().ViewFeature().Zoom(), 2.0);  // a small machine is enlarged, up to 200 %
    Form->ViewControls().UpdateStatusBar();
    EXPECT_EQ(Form->ViewControls().CountsLabel()->text().toStdString(),
              ReplacePlaceholder(ReplacePlaceholder(T("status_counts"), "#states#", "2"), "#transitions#", "4"));
    EXPECT_EQ(Form->ViewControls().CompleteLabel()->text().toStdString(), T("status_complete"));
    EXPECT_EQ(Form->ViewControls().ZoomLabel()->text().toStdString(), ReplacePlaceholder(T("status_zoom"), "#zoom#", "200"));
}

}  // namespace
