#include "app/animation_controls.h"
#include "app/qt_text.h"

#include <algorithm>

#include <QAction>
#include <QDockWidget>
#include <QKeySequence>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPalette>
#include <QPlainTextEdit>
#include <QTimer>

#include "app/user_interface.h"
#include "app/view_feature.h"
#include "app/command_table.h"
#include "app/window_palette.h"
#include "model/machine.h"
#include "model/state_names.h"
#include "render/graphic_library.h"

namespace {


constexpr int BarMargin = 8;  // pixels between the verdict bar and the canvas' edge
constexpr int TraceFollowMs = 40;  // how often the trace panel looks at the marker

}  // namespace

TAnimationControls::TAnimationControls(QMainWindow& Window, TCommandActions& Commands, TUserInterface& UserInterface,
                                       std::function<void()> SyncView)
    : Window(Window), Commands(Commands), UserInterface(UserInterface), SyncView(std::move(SyncView)) {}

TAnimationControls::~TAnimationControls() {
    Detach();
}

void TAnimationControls::Detach() {
    if (!Context) return;
    Context->Document.RemoveListener(*this);
    Animator->SetOnRunning(nullptr);
    Context.reset();
    Animator = nullptr;
    Viewer = nullptr;
}

std::string TAnimationControls::Text(const std::string& Key) const {
    return Context ? Context->Text(Key) : std::string();
}

void TAnimationControls::CreateMenu(QMenuBar& MenuBar) {
    Menu = MenuBar.addMenu(QString());
    Menu->setObjectName("AnimationMenu");
    SpeedMenu = Menu->addMenu(QString());
    Commands.Fill(*SpeedMenu, {"speedSlow", "speedNormal", "speedFast"});
    Commands.Fill(*Menu, {"pauseAnimation", "stepAnimation", "-"});

    Dock = new QDockWidget(&Window);
    Dock->setObjectName("AnimationTraceDock");
    Trace = new QPlainTextEdit(Dock);
    Trace->setObjectName("AnimationTrace");
    Trace->setReadOnly(true);  // still selectable and copyable
    Trace->setLineWrapMode(QPlainTextEdit::NoWrap);
    Dock->setWidget(Trace);
    Window.addDockWidget(Qt::RightDockWidgetArea, Dock);
    Dock->hide();
    PanelAction = Dock->toggleViewAction();
    Menu->addAction(PanelAction);

    Commands.Fill(*Menu, {"verdictBar"});
}

void TAnimationControls::Watch(TFeatureContext Watched, TAnimationFeature& Animation, TViewFeature& View,
                               QWidget& Surface) {
    Context.emplace(std::move(Watched));
    Animator = &Animation;
    Viewer = &View;
    Canvas = &Surface;
    Stop = new QAction(&Window);
    Stop->setObjectName("AnimationStop");
    Stop->setShortcut(QKeySequence(Qt::Key_Escape));
    Stop->setShortcutContext(Qt::WindowShortcut);
    // Off between runs, so Esc stays the canvas' and the panels' own key.
    Stop->setEnabled(false);
    Window.addAction(Stop);
    QObject::connect(Stop, &QAction::triggered, &Window, [this] {
        if (Context) Animator->Stop();
    });
    Follower = new QTimer(&Window);
    Follower->setInterval(TraceFollowMs);
    QObject::connect(Follower, &QTimer::timeout, &Window, [this] {
        if (!Context) return;
        const QString Now = Q(Animator->TraceText());
        if (Trace->toPlainText() != Now) Trace->setPlainText(Now);
    });
    Animator->SetOnRunning([this](bool Running) {
        Stop->setEnabled(Running);
        if (Running) {
            Follower->start();
        } else {
            Follower->stop();
        }
        ShowTrace();
    });
    Context->Document.AddListener(*this);
}

void TAnimationControls::ApplyTexts() {
    Menu->setTitle(Q(Text("anim_menu")));
    SpeedMenu->setTitle(Q(Text("anim_speed")));
    Dock->setWindowTitle(Q(Text("anim_trace_caption")));
    PanelAction->setText(Q(Text("anim_trace_panel")));
    ShowTrace();
    // Every file command and language change ends here: a verdict about
    // another machine, or in another language, must not stay up.
    HideVerdictBar();
}

void TAnimationControls::MachineLoaded(const std::string&) {
    ShowTrace();
}

void TAnimationControls::MachineClosed() {
    ShowTrace();
}

void TAnimationControls::DocumentChanged() {
    if (Context && !Animator->IsRunning()) ShowTrace();
}

void TAnimationControls::ShowTrace() {
    if (!Context) return;
    // A run the machine no longer takes so stays readable, greyed, under a
    // note that says why, as the coverage of an old run goes.
    const bool Fits = Animator->IsRunning() || Animator->TraceFits();
    const std::string Text = Animator->TraceText();
    Trace->setPlainText(Q(Fits ? Text : this->Text("anim_trace_stale") + "\n\n" + Text));
    // Only the text's colour is set, and only while greyed: the panel
    // follows the window's look otherwise.
    QPalette Colours;
    if (!Fits) Colours.setColor(QPalette::Text, Window.palette().color(QPalette::Disabled, QPalette::Text));
    Trace->setPalette(Colours);
    Trace->setProperty("stale", !Fits);
}

void TAnimationControls::ShowTestResult(TSentenceResult Result, const std::string& Extra) {
    if (Result == TSentenceResult::NotTested) return;
    const char* TextKey = Result == TSentenceResult::Accepted ? "machine_test_sentence_accepted"
                                                              : "machine_test_sentence_refused";
    const std::string Message = Extra.empty() ? Text(TextKey) : Text(TextKey) + "\n" + Extra;
    UserInterface.ShowMessage(Text("machine_test_sentence_caption"), Message, TMessageType::Information, mbOK);
}

void TAnimationControls::ShowVerdict() {
    if (!Context || !Canvas) return;
    ShowTrace();
    // Brought forward when it was closed, not over a tab the user is in.
    if (Dock->isHidden()) {
        Dock->show();
        Dock->raise();
    }
    const TAnimationFeature& Animation = *Animator;
    const TSentenceResult Result = Animation.TestResult();
    const TMachine* Machine = Context->Document.Machine.get();
    if (!Animation.Feedback().VerdictBar) {
        // With the states numbered on the drawing, the box also names where
        // the run ended.
        std::string Extra;
        if (Viewer->StateNumbers() && Machine && !Machine->States.empty() &&
            Result != TSentenceResult::NotTested) {
            const std::size_t Final = std::min(Animation.Feedback().Trace.Final, Machine->States.size() - 1);
            Extra = ReplacePlaceholder(Text("anim_result_final_state"), "#state#", StateNumberName(Final));
        }
        ShowTestResult(Result, Extra);
        return;
    }
    if (Result == TSentenceResult::NotTested || !Machine || Machine->States.empty()) return;
    if (!Bar) {
        Bar = new QLabel(Canvas);
        Bar->setObjectName("VerdictBar");
        Bar->setWordWrap(true);
        Bar->setAttribute(Qt::WA_TransparentForMouseEvents);  // a click goes to the canvas
        RestyleVerdictBar();
    }
    const TRunTrace& Run = Animation.Feedback().Trace;
    const std::size_t Final = std::min(Run.Final, Machine->States.size() - 1);
    Bar->setText(Q(ReplacePlaceholder(Text(Run.Accepted ? "anim_trace_accepted" : "anim_trace_refused"), "#state#",
                                      StateNumberName(Final))));
    // The view as it will be once the animation let go of it; the bar goes
    // to the edge away from the final state, so it never covers it.
    SyncView();
    const TViewMapping View = Viewer->Mapping();
    const int StateY = View.SurfaceY(Machine->States[Final]->Y);
    const int Width = std::max(0, Canvas->width() - 2 * BarMargin);
    Bar->setFixedWidth(Width);
    Bar->adjustSize();
    const bool AtTop = StateY > Canvas->height() / 2;
    Bar->move(BarMargin, AtTop ? BarMargin : Canvas->height() - Bar->height() - BarMargin);
    Bar->show();
    Bar->raise();
}

void TAnimationControls::RestyleVerdictBar() {
    if (!Bar) return;
    // Light on the light window, dark on the dark one; text at least 4.5:1.
    Bar->setStyleSheet(
        IsDarkPalette()
            ? "QLabel { background: #2B313C; color: #E5E7EB; border: 1px solid #475569; border-radius: 6px; "
              "padding: 6px 10px; }"
            : "QLabel { background: #F2F5FA; color: #1A1A1A; border: 1px solid #8A94A6; border-radius: 6px; "
              "padding: 6px 10px; }");
}

void TAnimationControls::HideVerdictBar() {
    if (Bar) Bar->hide();
}
