// The main window: its components, start-up, view, keyboard, mouse and
// command handlers and the close query. The menus, tool bar and texts are in
// main_window_menus.cpp.
#include "app/file_feature.h"
#include "app/editing_feature.h"
#include "app/edit_controls.h"
#include "app/file_controls.h"
#include "app/keyboard_editing.h"
#include "app/main_window.h"
#include "app/window_palette.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <QAction>
#include <QCloseEvent>
#include <QCursor>
#include <QEventLoop>
#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QTranslator>  // the destructor frees the Qt catalogue

#include "app/new_machine_form.h"
#include "app/qt_user_interface.h"
#include "app/recovery_feature.h"
#include "app/surface_widget.h"
#include "app/tests_dock.h"
#include "base/number.h"

namespace {

constexpr int ScrollRange = 10000;
constexpr int DefaultPauseMs = 2000;

int PauseFromEnvironment() {
    const char* Value = std::getenv("VOSTREL_SPLASH_MS");
    if (!Value) return DefaultPauseMs;
    const int Ms = ParseInteger(Value);
    return Ms < 0 ? 0 : Ms;
}

// Hands every box on, telling the window first: a box must never open under
// the splash screen, which stays on top and would leave the program looking
// hung.
class TAnnouncedBoxes final : public TUserInterface {
public:
    TAnnouncedBoxes(TUserInterface& Inner, std::function<void()> BeforeBox)
        : Inner(Inner), BeforeBox(std::move(BeforeBox)) {}
    TModalResult ShowMessage(const std::string& Caption, const std::string& Text, TMessageType Type,
                             unsigned Buttons, TModalResult DefaultButton) override {
        BeforeBox();
        return Inner.ShowMessage(Caption, Text, Type, Buttons, DefaultButton);
    }
    int ShowChoice(const std::string& Caption, const std::string& Text, TMessageType Type,
                   const std::vector<std::string>& Buttons, int DefaultButton) override {
        BeforeBox();
        return Inner.ShowChoice(Caption, Text, Type, Buttons, DefaultButton);
    }
    bool InputQuery(const std::string& Caption, const std::string& Prompt, std::string& Value) override {
        BeforeBox();
        return Inner.InputQuery(Caption, Prompt, Value);
    }
    bool RunFileDialog(TFileDialog& Dialog, bool Save) override {
        BeforeBox();
        return Inner.RunFileDialog(Dialog, Save);
    }
    void ClearClipboard() override { Inner.ClearClipboard(); }
    void SetClipboardText(const std::string& Text) override { Inner.SetClipboardText(Text); }
    void ShowProgress(const std::string& Caption, std::uint64_t Done, std::uint64_t Total) override {
        BeforeBox();
        Inner.ShowProgress(Caption, Done, Total);
    }
    void EndProgress() override { Inner.EndProgress(); }
    bool RunExportDialog(TExportDialog& Dialog) override {
        BeforeBox();
        return Inner.RunExportDialog(Dialog);
    }
    void SetClipboardPicture(const std::string& Png, const std::string& Svg) override {
        Inner.SetClipboardPicture(Png, Svg);
    }
    bool ShowCancellableProgress(const std::string& Caption, std::uint64_t Done, std::uint64_t Total) override {
        BeforeBox();
        return Inner.ShowCancellableProgress(Caption, Done, Total);
    }
    void ShowExpressionBox(const TExpressionBox& Box) override {
        BeforeBox();
        Inner.ShowExpressionBox(Box);
    }
    bool RunExpressionDialog(TExpressionDialog& Dialog) override {
        BeforeBox();
        return Inner.RunExpressionDialog(Dialog);
    }
    bool RunAssignmentDialog(TAssignmentDialog& Dialog) override {
        BeforeBox();
        return Inner.RunAssignmentDialog(Dialog);
    }

private:
    TUserInterface& Inner;
    std::function<void()> BeforeBox;
};

}  // namespace

TApplicationForm::TApplicationForm(std::string ApplicationPath, std::vector<std::string> Parameters,
                                   TUserInterface* UserInterface, QWidget* Parent)
    : QMainWindow(Parent),
      StartupPauseMs(PauseFromEnvironment()),
      ApplicationPath(std::move(ApplicationPath)),
      Parameters(std::move(Parameters)),
      UserInterface(UserInterface) {
    if (!this->UserInterface) {
        OwnUserInterface = std::make_unique<TQtUserInterface>(this);
        this->UserInterface = OwnUserInterface.get();
    }
    Boxes = std::make_unique<TAnnouncedBoxes>(*this->UserInterface, [this] { EndSplash(); });
    this->UserInterface = Boxes.get();
    PopupMenu = [](QMenu& Menu) { Menu.exec(QCursor::pos()); };
    MountCommands();
    CreateComponents();
    FormCreate();
}

TApplicationForm::~TApplicationForm() {
    // FormDestroy: the controller stops its render thread before the surface
    // it draws on goes away with the child widgets.
    // A clean exit: this window's recovery copy goes (before the panel it
    // listens to lets go of the controller).
    Recovery.reset();
    DetachTestsPanel();  // its widgets outlive the controller
    DetachAssignmentPanel();
    KeyboardCtl->Detach();
    EditCtl->Attach(nullptr);
    FileCtl->Attach(nullptr);
    AppControl.reset();
    // The application's palette outlives the window.
    ApplyWindowPalette(false);
}

void TApplicationForm::FormCreate() {
    AppControl = std::make_unique<TApplicationControl>(&ApplicationImage->Surface, ApplicationPath, UserInterface);
    EditCtl->Attach(AppControl.get());
    FileCtl->Attach(AppControl.get());
    AppControl->SetOnSurfaceDrawn([this] {
        ApplicationImage->update();
        // Counts and completeness once per burst of redraws, not per frame.
        if (StatusPending) return;
        StatusPending = true;
        QTimer::singleShot(0, this, [this] {
            StatusPending = false;
            UpdateStatusBar();
            KeyboardCtl->FollowMachine();
        });
    });
    CreateTestsPanel();
    CreateAssignmentPanel();
    WatchAnimation();
    KeyboardCtl->Create(*AppControl, *ApplicationImage, *ViewMenu);
    StackPanels();
    // The conversions' items close the View and Tools menus.
    Commands->Fill(*ViewMenu, {"-", "arrangeStates", "equivalentStates"});
    EditCtl->AddConversions();
    connect(ViewMenu, &QMenu::aboutToShow, this, [this] { Commands->Refresh(*ViewMenu); });
    Recovery = std::make_unique<TRecoveryFeature>(*AppControl, *UserInterface, &TestsDock->Panel);
    Recovery->CreateMenuItem(*SettingsMenu);
    Recovery->OnTestsRestored = [this] {
        if (!Command("testsPanel")->isChecked()) Command("testsPanel")->trigger();
    };
    AppControl->Document().SetOnChanged([this] {
        EditCtl->ShowHistory();
        AssignmentMachineChanged();
        if (Recovery) Recovery->Changed();
    });
}

std::string TApplicationForm::Text(const std::string& Key) const {
    return AppControl->GetText(Key);
}

// ---------------------------------------------------------------- components

void TApplicationForm::CreateComponents() {
    setWindowTitle("Vostrel");
    setMinimumSize(640, 480);
    resize(656, 498);
    if (const QScreen* Screen = QGuiApplication::primaryScreen()) {
        QRect Frame(QPoint(), size());
        Frame.moveCenter(Screen->availableGeometry().center());
        move(Frame.topLeft());
    }
    setWindowState(Qt::WindowMaximized);

    CreateToolbar();
    CreateMainMenu();
    EditCtl->CreatePopupMenus();

    auto* Central = new QWidget(this);
    auto* Layout = new QGridLayout(Central);
    Layout->setContentsMargins(0, 0, 0, 0);
    Layout->setSpacing(0);
    ApplicationImage = new TApplicationImage(Central);
    VerticalScrollBar = new QScrollBar(Qt::Vertical, Central);
    HorizontalScrollBar = new QScrollBar(Qt::Horizontal, Central);
    for (QScrollBar* Bar : {VerticalScrollBar, HorizontalScrollBar}) {
        Bar->setRange(-ScrollRange, ScrollRange);
        Bar->setPageStep(0);
        Bar->setValue(0);
        Bar->setFocusPolicy(Qt::ClickFocus);
        Bar->installEventFilter(this);
    }
    Layout->addWidget(ApplicationImage, 0, 0);
    Layout->addWidget(VerticalScrollBar, 0, 1);
    Layout->addWidget(HorizontalScrollBar, 1, 0);
    setCentralWidget(Central);
    CreateStatusBar();
    installEventFilter(this);

    ApplicationImage->OnMouseDown = [this](Qt::MouseButton Button, int X, int Y) {
        ApplicationImageMouseDown(Button, X, Y);
    };
    ApplicationImage->OnMouseMove = [this](int X, int Y) { ApplicationImageMouseMove(X, Y); };
    ApplicationImage->OnMouseUp = [this](Qt::MouseButton Button, int, int) { ApplicationImageMouseUp(Button); };
    ApplicationImage->OnResized = [this] { FormResize(); };
    connect(HorizontalScrollBar, &QScrollBar::valueChanged, this, [this] { HorizontalScrolled(); });
    connect(VerticalScrollBar, &QScrollBar::valueChanged, this, [this] { VerticalScrolled(); });
}

// ---------------------------------------------------------------- start-up

void TApplicationForm::showEvent(QShowEvent* Event) {
    QMainWindow::showEvent(Event);
    if (Shown) return;
    Shown = true;
    // The start-up runs from the event loop, once the window is on screen.
    QTimer::singleShot(0, this, [this] { FormShow(); });
}

void TApplicationForm::FormShow() {
    // The chosen language first: a box of the start-up (missing graphics, a
    // damaged file) finds the menus speaking it, as the surface already does.
    ApplyTranslation();
    AppControl->SetOnResize([this] { AdjustSurface(); });
    SetViewCurrent();
    if (!AppControl->LoadGraphics()) {
        EndSplash();
        close();
        return;
    }
    LoadIcons();
    AppControl->StartRenderer();
    Command("snapToGrid")->setChecked(AppControl->SnapToGrid);
    PauseBehindSplash();
    // The window may have been closed while the splash screen was up.
    if (!isVisible()) {
        EndSplash();
        return;
    }
    AppControl->RestoreWindowPlacement(*this);
    if (Parameters.size() == 1) {
        std::error_code Error;
        if (std::filesystem::is_regular_file(std::filesystem::path(Parameters[0]), Error) &&
            !OpenAssignmentParameter(Parameters[0]))
            if (AppControl->Files().OpenMachineFile(Parameters[0])) ShowViewOffsets();
    }
    // Work a run that ended without saving left behind.
    if (Recovery->OfferCopies()) ShowViewOffsets();
    UpdateSurface();
    ApplyTranslation();  // the caption names the file opened
    StartupDone = true;
    EndSplash();
}

void TApplicationForm::EndSplash() {
    if (!SplashUp) return;
    SplashUp = false;
    if (HideSplash) HideSplash();
}

// Waits without freezing: the splash screen and the window keep painting.
void TApplicationForm::PauseBehindSplash() {
    if (StartupPauseMs <= 0) return;
    QEventLoop Loop;
    QTimer::singleShot(StartupPauseMs, &Loop, &QEventLoop::quit);
    Loop.exec(QEventLoop::ExcludeUserInputEvents);
}

// ---------------------------------------------------------------- view

void TApplicationForm::SetViewCurrent() {
    AppControl->SetView(ApplicationImage->width(), ApplicationImage->height(), -HorizontalScrollBar->value(),
                        -VerticalScrollBar->value());
}

void TApplicationForm::UpdateSurface() {
    AppControl->RequestResize();
    AppControl->RequestRedraw();
}

void TApplicationForm::AdjustSurface() {
    ApplicationImage->FitSurface();
    SetViewCurrent();
}

void TApplicationForm::FormResize() {
    // The surface may be laid out before the controller exists.
    if (!AppControl) return;
    SetViewCurrent();
    UpdateSurface();
}

void TApplicationForm::HorizontalScrolled() {
    SetViewCurrent();
    AppControl->RequestRedraw();
}

void TApplicationForm::VerticalScrolled() {
    SetViewCurrent();
    AppControl->RequestRedraw();
}

// ---------------------------------------------------------------- keyboard

bool TApplicationForm::eventFilter(QObject* Watched, QEvent* Event) {
    if (Event->type() == QEvent::FocusOut && (Watched == VerticalScrollBar || Watched == HorizontalScrollBar))
        ScrollBarKeyEvent = nullptr;
    // Space held turns a left drag into panning.
    if ((Event->type() == QEvent::KeyPress || Event->type() == QEvent::KeyRelease) &&
        static_cast<QKeyEvent*>(Event)->key() == Qt::Key_Space && !static_cast<QKeyEvent*>(Event)->isAutoRepeat())
        SpaceDown = Event->type() == QEvent::KeyPress;
    if (Event->type() != QEvent::KeyPress) return QMainWindow::eventFilter(Watched, Event);
    auto* Key = static_cast<QKeyEvent*>(Event);
    if (Watched == VerticalScrollBar || Watched == HorizontalScrollBar) {
        // VerticalScrollBarKeyDown, HorizontalScrollBarKeyDown: the bar still gets the key.
        ScrollBarKeyEvent = Event;
        HandleKey(Key->key(), Key->modifiers());
    } else if (Watched == this) {
        // FormKeyDown. A key the scroll bar left unused travels on to the
        // window; it has been handled already.
        const bool FromScrollBar = Event == ScrollBarKeyEvent &&
                                   (focusWidget() == VerticalScrollBar || focusWidget() == HorizontalScrollBar);
        ScrollBarKeyEvent = nullptr;
        if (!FromScrollBar) HandleKey(Key->key(), Key->modifiers());
    }
    return QMainWindow::eventFilter(Watched, Event);
}

void TApplicationForm::HandleKey(int Key, Qt::KeyboardModifiers Shift) {
    if (Key == Qt::Key_Delete) {
        if (AppControl->Anim.Running) return;
        AppControl->Editing().DeleteSelected();
        AppControl->RequestRedraw();
    }
    // Ctrl+Shift+C is the picture's shortcut.
    if (Key == Qt::Key_C && (Shift & Qt::ControlModifier) && !(Shift & Qt::ShiftModifier)) {
        if (AppControl->Anim.Running) return;
        AppControl->Editing().CopySymbolsToClipboard();
    }
    if (Key == Qt::Key_Escape) AppControl->StopAnimation();
    // The tools' keys F2..F7.
    Commands->TriggerKey(Key);
}

// ---------------------------------------------------------------- mouse

void TApplicationForm::ApplicationImageMouseDown(Qt::MouseButton Button, int X, int Y) {
    if (StartPan(Button, X, Y)) return;
    if (AppControl->Anim.Running || !AppControl->HasMachine()) return;
    HideVerdictBar();
    if (EditCtl->OfferCanvasMenu(Button, X, Y)) return;
    const bool Left = Button == Qt::LeftButton;
    const bool Right = Button == Qt::RightButton;
    if (Command("newStateTool")->isChecked() && Left) AppControl->Editing().AddStateAt(X, Y);
    if (Command("selectTool")->isChecked() && (Left || Right)) {
        AppControl->Editing().SelectAt(X, Y);
        if (Left && AppControl->Editing().IsStateSelected()) {
            StateDragging = true;
        } else if (Right && AppControl->Editing().IsStateSelected()) {
            EditCtl->PrepareStateMenu();
            PopupMenu(EditCtl->StateMenu());
        } else if (Right && AppControl->Editing().IsTransitionSelected()) {
            EditCtl->PrepareTransitionMenu();
            PopupMenu(EditCtl->TransitionMenu());
        }
    }
    if (Command("newTransitionTool")->isChecked() && Left) {
        AppControl->Editing().SelectAt(X, Y);
        AppControl->Editing().NewTransition(false);
    }
    AppControl->Draw();
}

void TApplicationForm::ApplicationImageMouseMove(int X, int Y) {
    if (MovePan(X, Y)) return;
    ShowPointerPosition(X, Y);
    if (AppControl->Anim.Running || !AppControl->HasMachine()) return;
    if (Command("selectTool")->isChecked() && StateDragging) {
        AppControl->Editing().DragTo(X, Y);
        AppControl->RequestRedraw();
    }
}

void TApplicationForm::ApplicationImageMouseUp(Qt::MouseButton Button) {
    if (EndPan()) return;
    if (AppControl->Anim.Running || !AppControl->HasMachine()) return;
    if (Command("selectTool")->isChecked() && Button == Qt::LeftButton) StateDragging = false;
}

// ---------------------------------------------------------------- commands

void TApplicationForm::ShowTestResult(TSentenceResult Result, const std::string& Extra) {
    if (Result == TSentenceResult::NotTested) return;
    const char* TextKey = Result == TSentenceResult::Accepted ? "machine_test_sentence_accepted"
                                                              : "machine_test_sentence_refused";
    const std::string Message = Extra.empty() ? Text(TextKey) : Text(TextKey) + "\n" + Extra;
    UserInterface->ShowMessage(Text("machine_test_sentence_caption"), Message, TMessageType::Information, mbOK);
}

void TApplicationForm::ShowAnimationResult() {
    ShowAnimationVerdict();
    // The animation moved the view with its marker; back to the scroll bars.
    SetViewCurrent();
    AppControl->RequestRedraw();
}

void TApplicationForm::OfferNewMachine() {
    if (NewMachineForm) {
        NewMachineForm->OfferAlphabet(AssignmentAlphabet());
        NewMachineForm->adjustSize();
        QRect Placed(QPoint(), NewMachineForm->frameGeometry().size());
        Placed.moveCenter(frameGeometry().center());
        NewMachineForm->move(Placed.topLeft());
        NewMachineForm->exec();
    }
    ApplyTranslation();
}

void TApplicationForm::ShowOpenedMachine(bool Opened) {
    // The controller has fitted the machine into the view; the scroll bars follow.
    if (Opened) ShowViewOffsets();
    // The caption and the surface follow every outcome.
    UpdateSurface();
    ApplyTranslation();
    AppControl->RequestRedraw();
}

bool TApplicationForm::AskNumber(const std::string& CaptionKey, const std::string& PromptKey, std::string& Answer) {
    Answer.clear();
    return UserInterface->InputQuery(Text(CaptionKey), Text(PromptKey), Answer);
}

// ---------------------------------------------------------------- closing

void TApplicationForm::closeEvent(QCloseEvent* Event) {
    if (CanCloseTestsPanel() && AppControl->CanCloseApplication(*this)) Event->accept();
    else Event->ignore();
}

TWindowPlacement TApplicationForm::GetPlacement() const {
    TWindowPlacement Placement;
    Placement.Left = x();
    Placement.Top = y();
    Placement.Width = width();
    Placement.Height = height();
    Placement.Maximized = isMaximized();
    return Placement;
}

void TApplicationForm::SetMaximized(int Left, int Top) {
    move(Left, Top);
    setWindowState(windowState() | Qt::WindowMaximized);
}

void TApplicationForm::SetNormal(int Left, int Top, int Width, int Height) {
    setWindowState(windowState() & ~(Qt::WindowMaximized | Qt::WindowFullScreen));
    move(Left, Top);
    resize(Width, Height);
}
