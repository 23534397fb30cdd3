// The main window: its components, start-up, view, keyboard, mouse and
// command handlers and the close query. The menus, tool bar and texts are in
// main_window_menus.cpp.
#include "app/file_feature.h"
#include "app/editing_feature.h"
#include "app/edit_controls.h"
#include "app/file_controls.h"
#include "app/keyboard_editing.h"
#include "app/main_window.h"
#include "app/equivalence_dock.h"
#include "app/window_palette.h"

#include <algorithm>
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
#include <QLayout>
#include <QMenu>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QTimer>
#include <QTranslator>  // the destructor frees the Qt catalogue

#include "app/assignment_dock.h"
#include "app/new_machine_form.h"
#include "app/qt_text.h"
#include "app/qt_user_interface.h"
#include "app/recovery_feature.h"
#include "app/surface_widget.h"
#include "app/tests_dock.h"
#include "app/tools_feature.h"
#include "app/transitions_panel.h"
#include "model/machine.h"
#include "model/selection.h"
#include "base/number.h"

namespace {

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
    bool RunSymbolsDialog(TSymbolsDialog& Dialog) override {
        BeforeBox();
        return Inner.RunSymbolsDialog(Dialog);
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

// The Tests panel's unsaved tests ride along with the recovery copies.
TRecoveryTests TestsRecovery(TTestsPanel& Panel) {
    return TRecoveryTests{Panel.OnChanged, [&Panel] { return Panel.IsModified(); },
                          [&Panel] { return Panel.RecoveryText(); },
                          [&Panel](const std::string& Text) {
                              Panel.MachineClosed();  // asks about unsaved tests before they go
                              return Panel.Paste(Text);
                          }};
}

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
    Animations->Detach();
    Views->Detach();
    if (TestsDock) TestsDock->Detach(*this);  // its widgets outlive the controller
    if (AssignmentDock) AssignmentDock->Detach(*this);
    if (EquivalenceDock) EquivalenceDock->Detach();
    KeyboardCtl->Detach();
    EditCtl->Detach();
    FileCtl->Detach();
    AppControl.reset();
    // The application's palette outlives the window.
    ApplyWindowPalette(false);
}

void TApplicationForm::FormCreate() {
    AppControl = std::make_unique<TApplicationControl>(&ApplicationImage->Surface, ApplicationPath, UserInterface);
    EditCtl->Attach(AppControl->Context(), AppControl->Editing(), AppControl->ViewFeature());
    FileCtl->Attach(AppControl->Context(), AppControl->Files());
    Views->Attach(AppControl->Context(), AppControl->ViewFeature());
    AppControl->ViewFeature().SetOnSurfaceDrawn([this] {
        ApplicationImage->update();
        // Counts and completeness once per burst of redraws, not per frame.
        if (StatusPending) return;
        StatusPending = true;
        QTimer::singleShot(0, this, [this] {
            StatusPending = false;
            Views->UpdateStatusBar();
            KeyboardCtl->FollowMachine();
            if (EquivalenceDock && AppControl->HasMachine()) {
                const TMachine& Machine = *AppControl->Document().Machine;
                const TSelection& Chosen = AppControl->Editing().Selection();
                EquivalenceDock->FollowSelection(Machine.IndexOfState(Chosen.Previous),
                                                 Machine.IndexOfState(Chosen.State));
            }
        });
    });
    TestsDock = new TTestsDock(AppControl->Context(), AppControl->AnimationFeature(), AppControl->ViewFeature(),
                               *UserInterface, this);
    TestsDock->OnAnimationFinished = [this] { ShowAnimationResult(); };
    TestsDock->Mount(*this, *Commands, *ViewMenu, *ApplicationImage);
    AssignmentDock = new TAssignmentDock(AppControl->Context(), AppControl->Editing(), AppControl->AnimationFeature(),
                                         *UserInterface, this);
    AssignmentDock->OnAnimationFinished = [this] { ShowAnimationResult(); };
    AssignmentDock->OnNamedStates = [this](std::vector<std::uint8_t> Named) {
        AppControl->ViewFeature().SetNamedStates(std::move(Named));
    };
    AssignmentDock->Mount(*this, *Commands, *FileMenu, *ViewMenu);
    EquivalenceDock = new TEquivalenceDock(AppControl->Context(), AppControl->Tools(), this);
    addDockWidget(Qt::RightDockWidgetArea, EquivalenceDock);
    EquivalenceDock->hide();
    AppControl->Tools().EquivalencePanel = [this](const std::string& Classes) { EquivalenceDock->ShowClasses(Classes); };
    Animations->Watch(AppControl->Context(), AppControl->AnimationFeature(), AppControl->ViewFeature(),
                      *ApplicationImage);
    KeyboardCtl->Create(TCanvasFeatures{AppControl->Context(), AppControl->Editing(), AppControl->ViewFeature()},
                        *ApplicationImage, *ViewMenu);
    StackPanels();
    // The conversions' items close the View and Tools menus.
    Commands->Fill(*ViewMenu, {"-", "arrangeStates", "equivalentStates"});
    EditCtl->AddConversions();
    connect(ViewMenu, &QMenu::aboutToShow, this, [this] { Commands->Refresh(*ViewMenu); });
    TApplicationControl& Control = *AppControl;
    Recovery = std::make_unique<TRecoveryFeature>(
        TRecoverySources{Control.Context(), Control.Editing(), Control.Files(), Control.Registry(),
                         [&Control] { return Control.Graphics(); }},
        *UserInterface, TestsRecovery(TestsDock->Panel));
    Recovery->CreateMenuItem(*SettingsMenu);
    Recovery->OnTestsRestored = [this] {
        if (!Command("testsPanel")->isChecked()) Command("testsPanel")->trigger();
    };
    Recovery->OnStatus = [this](const std::string& Said) { statusBar()->showMessage(Q(Said)); };
    AppControl->Document().SetOnChanged([this] {
        EditCtl->ShowHistory();
        // A save changes no machine: the check's result still holds.
        const std::uint64_t Revision = AppControl->Document().Revision();
        if (Revision != SeenRevision) {
            SeenRevision = Revision;
            if (AssignmentDock) AssignmentDock->Assignment.MachineChanged();
            Animations->DocumentChanged();
            if (EquivalenceDock) EquivalenceDock->MachineChanged();
        }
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
    Views->CreateScrollBars(*Central);
    for (QScrollBar* Bar : {Views->VerticalBar(), Views->HorizontalBar()}) Bar->installEventFilter(this);
    Layout->addWidget(ApplicationImage, 0, 0);
    Layout->addWidget(Views->VerticalBar(), 0, 1);
    Layout->addWidget(Views->HorizontalBar(), 1, 0);
    setCentralWidget(Central);
    Views->CreateStatusBar(*ApplicationImage);
    installEventFilter(this);

    ApplicationImage->OnMouseDown = [this](Qt::MouseButton Button, int X, int Y) {
        ApplicationImageMouseDown(Button, X, Y);
    };
    ApplicationImage->OnMouseMove = [this](int X, int Y) { ApplicationImageMouseMove(X, Y); };
    ApplicationImage->OnMouseUp = [this](Qt::MouseButton Button, int, int) { ApplicationImageMouseUp(Button); };
    ApplicationImage->OnResized = [this] {
        // The surface may be laid out before the controller exists.
        if (!AppControl) return;
        Views->SyncView();
        Views->UpdateSurface();
    };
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
    AppControl->ViewFeature().SetOnResize([this] { Views->FitSurface(); });
    Views->SyncView();
    if (!AppControl->LoadGraphics()) {
        EndSplash();
        close();
        return;
    }
    LoadIcons();
    AppControl->StartRenderer();
    Command("snapToGrid")->setChecked(AppControl->ViewFeature().SnapToGrid());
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
            !AssignmentDock->OpenParameter(Parameters[0]))
            if (AppControl->Files().OpenMachineFile(Parameters[0])) Views->ShowOffsets();
    }
    // Work a run that ended without saving left behind.
    if (Recovery->OfferCopies()) Views->ShowOffsets();
    Views->UpdateSurface();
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

// ---------------------------------------------------------------- keyboard

bool TApplicationForm::eventFilter(QObject* Watched, QEvent* Event) {
    if (Event->type() == QEvent::FocusOut && Views->IsScrollBar(Watched)) ScrollBarKeyEvent = nullptr;
    // Space held turns a left drag into panning.
    if ((Event->type() == QEvent::KeyPress || Event->type() == QEvent::KeyRelease) &&
        static_cast<QKeyEvent*>(Event)->key() == Qt::Key_Space && !static_cast<QKeyEvent*>(Event)->isAutoRepeat())
        Views->SetSpaceDown(Event->type() == QEvent::KeyPress);
    if (Event->type() != QEvent::KeyPress) return QMainWindow::eventFilter(Watched, Event);
    auto* Key = static_cast<QKeyEvent*>(Event);
    if (Views->IsScrollBar(Watched)) {
        // VerticalScrollBarKeyDown, HorizontalScrollBarKeyDown: the bar still gets the key.
        ScrollBarKeyEvent = Event;
        HandleKey(Key->key(), Key->modifiers());
    } else if (Watched == this) {
        // FormKeyDown. A key the scroll bar left unused travels on to the
        // window; it has been handled already.
        const bool FromScrollBar = Event == ScrollBarKeyEvent && Views->IsScrollBar(focusWidget());
        ScrollBarKeyEvent = nullptr;
        if (!FromScrollBar) HandleKey(Key->key(), Key->modifiers());
    }
    return QMainWindow::eventFilter(Watched, Event);
}

void TApplicationForm::HandleKey(int Key, Qt::KeyboardModifiers Shift) {
    if (Key == Qt::Key_Delete) {
        if (AppControl->AnimationFeature().IsRunning()) return;
        AppControl->Editing().DeleteSelected();
        AppControl->ViewFeature().RequestRedraw();
    }
    // Ctrl+Shift+C is the picture's shortcut.
    if (Key == Qt::Key_C && (Shift & Qt::ControlModifier) && !(Shift & Qt::ShiftModifier)) {
        if (AppControl->AnimationFeature().IsRunning()) return;
        AppControl->Editing().CopySymbolsToClipboard();
    }
    if (Key == Qt::Key_Escape) AppControl->AnimationFeature().Stop();
    // The tools' keys F2..F7.
    Commands->TriggerKey(Key);
}

// ---------------------------------------------------------------- mouse

void TApplicationForm::ApplicationImageMouseDown(Qt::MouseButton Button, int X, int Y) {
    if (Views->MouseDown(Button, X, Y)) return;
    if (AppControl->AnimationFeature().IsRunning() || !AppControl->HasMachine()) return;
    Animations->HideVerdictBar();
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
        AppControl->Editing().NewTransition();
    }
    AppControl->ViewFeature().Draw();
}

void TApplicationForm::ApplicationImageMouseMove(int X, int Y) {
    if (Views->MouseMove(X, Y)) return;
    if (AppControl->AnimationFeature().IsRunning() || !AppControl->HasMachine()) return;
    if (Command("selectTool")->isChecked() && StateDragging) {
        AppControl->Editing().DragTo(X, Y);
        AppControl->ViewFeature().RequestRedraw();
    }
}

void TApplicationForm::ApplicationImageMouseUp(Qt::MouseButton Button) {
    if (Views->MouseUp()) return;
    if (AppControl->AnimationFeature().IsRunning() || !AppControl->HasMachine()) return;
    if (Command("selectTool")->isChecked() && Button == Qt::LeftButton) StateDragging = false;
}

// ---------------------------------------------------------------- commands

void TApplicationForm::ShowAnimationResult() {
    Animations->ShowVerdict();
    // The animation moved the view with its marker; back to the scroll bars.
    Views->SyncView();
    AppControl->ViewFeature().RequestRedraw();
}

void TApplicationForm::OfferNewMachine() {
    if (NewMachineForm) {
        NewMachineForm->OfferAlphabet(AssignmentDock->OfferedAlphabet());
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
    if (Opened) Views->ShowOffsets();
    // The caption and the surface follow every outcome.
    Views->UpdateSurface();
    ApplyTranslation();
    AppControl->ViewFeature().RequestRedraw();
}

bool TApplicationForm::AskNumber(const std::string& CaptionKey, const std::string& PromptKey, std::string& Answer) {
    Answer.clear();
    return UserInterface->InputQuery(Text(CaptionKey), Text(PromptKey), Answer);
}

// The panels share the right side as tabs, each at full height rather than
// a third of one column; a panel the user shows comes to the front.
void TApplicationForm::StackPanels() {
    QDockWidget* TraceDock = Animations->TraceDock();
    tabifyDockWidget(TestsDock, TraceDock);
    TTransitionsPanel* TransitionsPanel = KeyboardCtl->Panel();
    tabifyDockWidget(TraceDock, TransitionsPanel);
    tabifyDockWidget(TransitionsPanel, EquivalenceDock);
    // The Assignment panel shown under the tests takes what its texts need,
    // at most half the height: the tests keep room for their rows.
    const auto Split = [this](bool Visible) {
        if (!Visible) return;
        QTimer::singleShot(0, this, [this] {
            if (TestsDock->isHidden() || AssignmentDock->isHidden() || TestsDock->isFloating() ||
                AssignmentDock->isFloating() || dockWidgetArea(TestsDock) != dockWidgetArea(AssignmentDock))
                return;
            // What its wrapped texts need at the width it has, with its title.
            const QWidget* Body = AssignmentDock->widget();
            const int Needs = Body->layout()->totalHeightForWidth(Body->width()) +
                              (AssignmentDock->height() - Body->height());
            const int Height = TestsDock->height() + AssignmentDock->height();
            const int Wanted = std::min(Needs, Height / 2);
            resizeDocks({AssignmentDock, TestsDock}, {Wanted, Height - Wanted}, Qt::Vertical);
        });
    };
    connect(AssignmentDock, &QDockWidget::visibilityChanged, this, Split);
    connect(TestsDock, &QDockWidget::visibilityChanged, this, Split);
    for (QDockWidget* Panel : {TraceDock, static_cast<QDockWidget*>(TransitionsPanel)})
        connect(Panel->toggleViewAction(), &QAction::triggered, Panel, [Panel](bool On) {
            if (On) Panel->raise();
        });
}

// ---------------------------------------------------------------- closing

void TApplicationForm::closeEvent(QCloseEvent* Event) {
    // Unsaved tests are asked about first; not while an animation runs, when
    // the window stays open anyway.
    const bool TestsMayGo = !TestsDock || AppControl->AnimationFeature().IsRunning() || TestsDock->Panel.CanDiscard();
    if (TestsMayGo && AppControl->CanCloseApplication(*this)) Event->accept();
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
