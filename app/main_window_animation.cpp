// The Animation menu: speed, pause and single steps of the animated test, the
// trace panel that shows the last run's path, and the verdict shown in a bar
// over the canvas instead of a box when the user prefers it.
#include <QAction>
#include <QDockWidget>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTimer>

#include "app/edit_controls.h"
#include "app/file_controls.h"
#include "app/main_window.h"
#include "app/surface_widget.h"
#include "app/window_palette.h"
#include "model/machine.h"
#include "model/state_names.h"
#include "render/graphic_library.h"

namespace {

QString Q(const std::string& Text) {
    return QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size()));
}

constexpr int BarMargin = 8;  // pixels between the verdict bar and the canvas' edge
constexpr int TraceFollowMs = 40;  // how often the trace panel looks at the marker

}  // namespace

void TApplicationForm::CreateAnimationMenu(QMenuBar* Bar) {
    AnimationMenu = Bar->addMenu(QString());
    AnimationMenu->setObjectName("AnimationMenu");
    SpeedMenu = AnimationMenu->addMenu(QString());
    Commands->Fill(*SpeedMenu, {"speedSlow", "speedNormal", "speedFast"});
    Commands->Fill(*AnimationMenu, {"pauseAnimation", "stepAnimation", "-"});

    TraceDock = new QDockWidget(this);
    TraceDock->setObjectName("AnimationTraceDock");
    TraceView = new QPlainTextEdit(TraceDock);
    TraceView->setObjectName("AnimationTrace");
    TraceView->setReadOnly(true);  // still selectable and copyable
    TraceView->setLineWrapMode(QPlainTextEdit::NoWrap);
    TraceDock->setWidget(TraceView);
    addDockWidget(Qt::RightDockWidgetArea, TraceDock);
    TraceDock->hide();
    TracePanelAction = TraceDock->toggleViewAction();
    AnimationMenu->addAction(TracePanelAction);

    Commands->Fill(*AnimationMenu, {"verdictBar"});
}

void TApplicationForm::WatchAnimation() {
    AnimStopAction = new QAction(this);
    AnimStopAction->setObjectName("AnimationStop");
    AnimStopAction->setShortcut(QKeySequence(Qt::Key_Escape));
    AnimStopAction->setShortcutContext(Qt::WindowShortcut);
    // Off between runs, so Esc stays the canvas' and the panels' own key.
    AnimStopAction->setEnabled(false);
    addAction(AnimStopAction);
    connect(AnimStopAction, &QAction::triggered, this, [this] { AppControl->StopAnimation(); });
    TraceFollower = new QTimer(this);
    TraceFollower->setInterval(TraceFollowMs);
    connect(TraceFollower, &QTimer::timeout, this, [this] {
        const QString Now = Q(AppControl->AnimationTraceText());
        if (TraceView->toPlainText() != Now) TraceView->setPlainText(Now);
    });
    AppControl->OnAnimationRunning = [this](bool Running) {
        AnimStopAction->setEnabled(Running);
        if (Running) {
            TraceFollower->start();
        } else {
            TraceFollower->stop();
        }
        ShowTrace();
    };
}

void TApplicationForm::ApplyAnimationTexts() {
    AnimationMenu->setTitle(Q(Text("anim_menu")));
    SpeedMenu->setTitle(Q(Text("anim_speed")));
    TraceDock->setWindowTitle(Q(Text("anim_trace_caption")));
    TracePanelAction->setText(Q(Text("anim_trace_panel")));
    ShowTrace();
    FileCtl->FillRecentMenu();
    // Every file command and language change ends here: a verdict about
    // another machine, or in another language, must not stay up.
    HideVerdictBar();
}

void TApplicationForm::ShowTrace() {
    TraceView->setPlainText(Q(AppControl->AnimationTraceText()));
}

void TApplicationForm::ShowAnimationVerdict() {
    ShowTrace();
    // Brought forward when it was closed, not over a tab the user is in.
    if (TraceDock->isHidden()) {
        TraceDock->show();
        TraceDock->raise();
    }
    const TSentenceResult Result = AppControl->Anim.TestResult;
    if (!AppControl->Feedback.VerdictBar) {
        // With the states numbered on the drawing, the box also names where
        // the run ended.
        std::string Extra;
        const TMachine* Shown = AppControl->Machine.get();
        if (AppControl->StateNumbers && Shown && !Shown->States.empty() && Result != TSentenceResult::NotTested) {
            const std::size_t Final = std::min(AppControl->Feedback.Trace.Final, Shown->States.size() - 1);
            Extra = ReplacePlaceholder(Text("anim_result_final_state"), "#state#", StateNumberName(Final));
        }
        ShowTestResult(Result, Extra);
        return;
    }
    const TMachine* Machine = AppControl->Machine.get();
    if (Result == TSentenceResult::NotTested || !Machine || Machine->States.empty()) return;
    if (!VerdictBar) {
        VerdictBar = new QLabel(ApplicationImage);
        VerdictBar->setObjectName("VerdictBar");
        VerdictBar->setWordWrap(true);
        VerdictBar->setAttribute(Qt::WA_TransparentForMouseEvents);  // a click goes to the canvas
        RestyleVerdictBar();
    }
    const TRunTrace& Trace = AppControl->Feedback.Trace;
    const std::size_t Final = std::min(Trace.Final, Machine->States.size() - 1);
    VerdictBar->setText(Q(ReplacePlaceholder(Text(Trace.Accepted ? "anim_trace_accepted" : "anim_trace_refused"),
                                             "#state#", StateNumberName(Final))));
    // The view as it will be once the animation let go of it; the bar goes
    // to the edge away from the final state, so it never covers it.
    SetViewCurrent();
    const TViewMapping View = AppControl->View();
    const int StateY = View.SurfaceY(Machine->States[Final]->Y);
    const int Width = std::max(0, ApplicationImage->width() - 2 * BarMargin);
    VerdictBar->setFixedWidth(Width);
    VerdictBar->adjustSize();
    const bool AtTop = StateY > ApplicationImage->height() / 2;
    VerdictBar->move(BarMargin, AtTop ? BarMargin : ApplicationImage->height() - VerdictBar->height() - BarMargin);
    VerdictBar->show();
    VerdictBar->raise();
}

void TApplicationForm::RestyleVerdictBar() {
    if (!VerdictBar) return;
    // Light on the light window, dark on the dark one; text at least 4.5:1.
    VerdictBar->setStyleSheet(
        IsDarkPalette()
            ? "QLabel { background: #2B313C; color: #E5E7EB; border: 1px solid #475569; border-radius: 6px; "
              "padding: 6px 10px; }"
            : "QLabel { background: #F2F5FA; color: #1A1A1A; border: 1px solid #8A94A6; border-radius: 6px; "
              "padding: 6px 10px; }");
}

void TApplicationForm::HideVerdictBar() {
    if (VerdictBar) VerdictBar->hide();
}
