/*
 * Drives a dock that opens a task file, has the open machine checked and shows the verdict, a
 * counterexample sentence and hints. OpenFile starts a read on a worker thread, the ReadWatch
 * timer polls it, and ReadDone hands the finished grader to Assignment or reports the problem.
 * Assignment holds the state, and Refresh rewrites the widgets from it and passes NamedStates on
 * to the drawing, so a change there shows only after a Refresh. SaveAsAssignment goes the other
 * way and writes the open machine into a new task file.
 */
#include "app/editing_feature.h"
#include "app/qt_text.h"
#include "app/assignment_dock.h"

#include <QAction>
#include <QFont>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>

#include "app/animation_feature.h"
#include "app/document.h"
#include "app/user_interface.h"
#include "model/file_saving.h"
#include "model/machine.h"
#include "model/machine_records.h"
#include "model/run_trace.h"

namespace {


QLabel* WrappedLabel(QWidget* Parent) {
    auto* Label = new QLabel(Parent);
    Label->setWordWrap(true);
    // Titles and statements come from a task file; plain text shows any markup in them literally,
    // where QLabel would otherwise detect and render it.
    Label->setTextFormat(Qt::PlainText);
    Label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return Label;
}

}  // namespace

// Assignment is declared before Context in the class, so it is built from ContextValue.Text before
// the move below takes the parameter's contents. Members are initialized in declaration order, so
// moving Context ahead of Assignment in the header would break this.
TAssignmentDock::TAssignmentDock(TFeatureContext ContextValue, TEditingFeature& Editing, TAnimationFeature& Animation,
                                 TUserInterface& UserInterface, QWidget* Parent)
    : QDockWidget(Parent),
      Assignment(ContextValue.Text),
      Context(std::move(ContextValue)),
      Editing(Editing),
      Animation(Animation),
      UserInterface(UserInterface) {
    setObjectName("AssignmentDock");
    auto* Body = new QWidget(this);
    auto* Layout = new QVBoxLayout(Body);
    TitleLabel = WrappedLabel(Body);
    QFont Bold = TitleLabel->font();
    Bold.setBold(true);
    Bold.setPointSizeF(Bold.pointSizeF() * 1.2);
    TitleLabel->setFont(Bold);
    StatementLabel = WrappedLabel(Body);
    HeaderLabel = WrappedLabel(Body);
    CheckButton = new QPushButton(Body);
    VerdictLabel = WrappedLabel(Body);
    SentenceLabel = WrappedLabel(Body);
    ShowButton = new QPushButton(Body);
    WrongLabel = WrappedLabel(Body);
    HintButton = new QPushButton(Body);
    HintLabel = WrappedLabel(Body);
    // The list type is spelled out because labels and buttons are different pointer types, from
    // which no common element type would be deduced.
    for (QWidget* W : std::initializer_list<QWidget*>{TitleLabel, StatementLabel, HeaderLabel, CheckButton, VerdictLabel})
        Layout->addWidget(W);
    auto* SentenceRow = new QHBoxLayout();
    SentenceRow->addWidget(SentenceLabel, 1);
    SentenceRow->addWidget(ShowButton);
    Layout->addLayout(SentenceRow);
    Layout->addWidget(WrongLabel);
    auto* HintRow = new QHBoxLayout();
    HintRow->addWidget(HintLabel, 1);
    HintRow->addWidget(HintButton);
    Layout->addLayout(HintRow);
    Layout->addStretch(1);
    setWidget(Body);

    CheckAction = new QAction(this);
    // Qt reports the main Return key and the keypad's Enter as different keys, so both are bound.
    CheckAction->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
    CheckAction->setShortcutContext(Qt::WindowShortcut);
    connect(CheckAction, &QAction::triggered, this, [this] { Check(); });
    connect(CheckButton, &QPushButton::clicked, this, [this] { Check(); });
    connect(ShowButton, &QPushButton::clicked, this, [this] { Show(); });
    connect(HintButton, &QPushButton::clicked, this, [this] { Assignment.RevealHint(); });

    // A result from the worker comes back as a queued call on this panel:
    // none arrives once the panel is gone.
    QPointer<TAssignmentDock> Self(this);
    Assignment.Post = [Self](std::function<void()> Call) {
        if (Self) QMetaObject::invokeMethod(Self.data(), std::move(Call), Qt::QueuedConnection);
    };
    Assignment.OnChanged = [this] { Refresh(); };
    // The timer stays idle until OpenFile starts it; ReadDone stops it again when no read is left
    // to collect.
    ReadWatch = new QTimer(this);
    ReadWatch->setInterval(15);
    connect(ReadWatch, &QTimer::timeout, this, [this] { ReadDone(); });
    // Comes last because it ends in Refresh, which touches the labels, the buttons and CheckAction
    // made above.
    ApplyTexts();
}

void TAssignmentDock::OpenFile(const std::string& FileName) {
    // A task's expression may take a second or two to build: off the
    // window's thread, with the panel saying so meanwhile.
    // A read still under way is let go of, not waited for.
    if (Reading.valid()) Abandoned.push_back(std::move(Reading));
    else HiddenBefore = isHidden();
    Reading = std::async(std::launch::async, [FileName] { return TAssignment::Read(FileName); });
    ReadWatch->start();
    Refresh();
    show();
    raise();
}

// Called on each timer tick. It drops abandoned reads that have finished, then takes the current
// one once it is ready. The timer keeps running while abandoned reads remain, even after the
// current one has been taken.
void TAssignmentDock::ReadDone() {
    const auto Ready = [](const std::future<TAssignment::TRead>& Read) {
        return Read.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    };
    std::erase_if(Abandoned, Ready);
    if (Reading.valid() && !Ready(Reading)) return;
    if (Abandoned.empty()) ReadWatch->stop();
    if (!Reading.valid()) return;
    // get() leaves Reading invalid, so IsReading() is false from here on and the Refresh calls
    // below draw the task instead of the waiting text.
    TAssignment::TRead Done = Reading.get();
    if (!Done.Grader) {
        // The panel goes back to what it showed: no task, it hides again.
        Refresh();
        // Assignment is untouched by a failed read, so a task opened earlier stays in the panel
        // and keeps it visible.
        if (HiddenBefore && !Assignment.IsOpen()) hide();
        std::string Message = Context.Text("assignment_open_error");
        const std::string Mark = "#problem#";
        if (const auto At = Message.find(Mark); At != std::string::npos)
            Message.replace(At, Mark.size(), Assignment.ProblemText(Done.Problem));
        UserInterface.ShowMessage(Context.Text("assignment_open_caption"), Message, TMessageType::Error, mbOK);
        return;
    }
    // Only a successful read replaces the task held so far.
    Assignment.Take(std::move(Done.Grader));
    Refresh();
    show();
    raise();
}

void TAssignmentDock::OpenWithDialog() {
    TFileDialog Dialog;
    Dialog.Title = Context.Text("assignment_open_caption");
    Dialog.DefaultExt = "task";
    Dialog.Filter = Context.Text("assignment_filter_description") + "|*.task|" +
                    Context.Text("files_filter_all_files_ext_description") + "|*.*";
    if (UserInterface.RunFileDialog(Dialog, false)) OpenFile(Dialog.FileName);
}

void TAssignmentDock::SaveAsAssignment() {
    if (!Context.Document.Machine) return;
    const std::string Caption = Context.Text("assignment_save_caption");
    // Tested before any dialog, so nobody fills in the form for a machine that cannot be saved as
    // a reference.
    if (!Context.Document.Machine->IsComplete()) {
        UserInterface.ShowMessage(Caption, Context.Text("assignment_save_incomplete"), TMessageType::Error, mbOK);
        return;
    }
    TAssignmentDialog Ask;
    Ask.Caption = Caption;
    Ask.TitleLabel = Context.Text("assignment_save_title");
    Ask.StatementLabel = Context.Text("assignment_save_statement");
    Ask.MaxStatesLabel = Context.Text("assignment_save_max_states");
    Ask.LengthLabel = Context.Text("assignment_save_length");
    if (!UserInterface.RunAssignmentDialog(Ask)) return;
    TFileDialog Dialog;
    Dialog.Title = Caption;
    Dialog.DefaultExt = "task";
    Dialog.Filter = Context.Text("assignment_filter_description") + "|*.task|" +
                    Context.Text("files_filter_all_files_ext_description") + "|*.*";
    if (!UserInterface.RunFileDialog(Dialog, true)) return;
    TTask Task;
    // The form's values are brought into range here: an empty title becomes the dialog's caption,
    // a negative state limit becomes 0, and the length is kept within 1 to 30, so 0 gives 1 and 45
    // gives 30.
    Task.Title = Ask.Title.empty() ? Caption : Ask.Title;
    Task.Statement = Ask.Statement;
    Task.MaxStates = std::max(0, Ask.MaxStates);
    Task.Length = std::clamp(Ask.Length, 1, 30);
    Task.MachineBytes = SerializeMachine(*Context.Document.Machine, &Editing.Selection());
    if (ReplaceFileContents(Dialog.FileName, WriteTask(Task)) != TSaveResult::Saved)
        UserInterface.ShowMessage(Caption, Context.Text("assignment_save_error"), TMessageType::Error, mbOK);
}

void TAssignmentDock::Check() {
    if (!Assignment.IsOpen() || !Context.Document.Machine) return;
    Assignment.Check(*Context.Document.Machine);
    Refresh();
}

void TAssignmentDock::Show() {
    if (!Assignment.CanShowSentence()) return;
    // OnAnimationFinished is looked up when the animation ends, not now, so it may be set or
    // replaced while the run is still going.
    Animation.AnimateGivenSentence(Assignment.Result()->Counterexample, [this] {
        if (OnAnimationFinished) OnAnimationFinished();
    });
}

void TAssignmentDock::ApplyTexts() {
    setWindowTitle(Q(Context.Text("assignment_panel_title")));
    CheckButton->setText(Q(Context.Text("assignment_check")));
    CheckAction->setText(Q(Context.Text("assignment_check")));
    ShowButton->setText(Q(Context.Text("assignment_show")));
    HintButton->setText(Q(Context.Text("assignment_hint")));
    Refresh();
}

void TAssignmentDock::Refresh() {
    // An earlier task can still be open during a read. This branch comes first so that its texts,
    // its check command and its ringed states are withdrawn until the read ends.
    if (IsReading()) {
        TitleLabel->setText(QString());
        StatementLabel->setText(Q(Context.Text("assignment_reading")));
        for (QWidget* W : std::initializer_list<QWidget*>{HeaderLabel, VerdictLabel, SentenceLabel, WrongLabel,
                                                          HintLabel})
            static_cast<QLabel*>(W)->clear();
        CheckButton->setEnabled(false);
        CheckAction->setEnabled(false);
        ShowButton->setVisible(false);
        HintButton->setVisible(false);
        if (OnNamedStates) OnNamedStates({});
        return;
    }
    const bool Open = Assignment.IsOpen();
    TitleLabel->setText(Open ? Q(Assignment.Task().Title) : QString());
    StatementLabel->setText(Open ? Q(Assignment.Task().Statement) : QString());
    HeaderLabel->setText(Q(Assignment.HeaderText()));
    CheckButton->setEnabled(Open);
    CheckAction->setEnabled(Open);
    VerdictLabel->setText(Q(Assignment.VerdictText()));
    SentenceLabel->setText(Q(Assignment.SentenceText()));
    ShowButton->setVisible(Assignment.CanShowSentence());
    WrongLabel->setText(Q(Assignment.WrongText()));
    WrongLabel->setVisible(Assignment.CanShowSentence());
    // Hints come in two steps, so the button goes away once HintStep reaches 2.
    HintButton->setVisible(Assignment.CanHint() && Assignment.HintStep() < 2);
    HintLabel->setText(Q(Assignment.HintText()));
    if (OnNamedStates) OnNamedStates(NamedStates());
}

// Gives one flag per state, 1 for a named state. With three states and a run ending in state 2 the
// result is 0, 0, 1. Without a machine or a sentence to show, the vector is empty.
std::vector<std::uint8_t> TAssignmentDock::NamedStates() const {
    const TMachine* Machine = Context.Document.Machine.get();
    if (!Machine || !Assignment.CanShowSentence()) return {};
    std::vector<std::uint8_t> Named(Machine->States.size(), 0);
    const auto Name = [&Named](std::int64_t State) {
        // Indexes outside the machine are ignored, so a negative or outdated number names nothing.
        if (State >= 0 && static_cast<std::size_t>(State) < Named.size()) Named[static_cast<std::size_t>(State)] = 1;
    };
    const TTaskGrade& Grade = *Assignment.Result();
    if (Assignment.HintStep() > 0 && Grade.Hint) {
        Name(Grade.Hint->State);
        // The second step adds the hint's target, except for a hint that changes a state's kind,
        // where only the state itself is named.
        if (Assignment.HintStep() > 1 && !Grade.Hint->ChangesKind) Name(Grade.Hint->Target);
    } else if (!Machine->States.empty()) {
        // The lock is held for the whole trace, as the guard lives until the end of this branch.
        TMachineGuard Guard(MachineLock());
        Name(static_cast<std::int64_t>(TraceRun(*Machine, Grade.Counterexample, 0).Final));
    }
    return Named;
}
