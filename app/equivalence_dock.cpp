/*
 * Builds a panel of labels and two state boxes and keeps its class list and its answer about the
 * chosen pair in step with the machine. A user's pick reaches Answer through the boxes' signal.
 * Code that fills or sets the boxes blocks that signal first and calls Answer once at the end, so
 * a half-changed pair is not asked about. The tools pointer also tells whether the panel is still
 * attached: once Detach clears it, texts come back empty and the answer is blank.
 */
#include "app/equivalence_dock.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "app/document.h"
#include "app/qt_text.h"
#include "app/tools_feature.h"
#include "model/machine.h"
#include "model/state_names.h"

namespace {

QLabel* EquivalenceLabel(QWidget* Parent) {
    auto* Label = new QLabel(Parent);
    Label->setWordWrap(true);
    // Left to itself a QLabel guesses the format, and text that looks like markup would be
    // rendered instead of shown as written.
    Label->setTextFormat(Qt::PlainText);
    Label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return Label;
}

// The seam's texts part their lines with carriage returns.
QString EquivalenceText(const std::string& Text) {
    QString Shown = Q(Text);
    Shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return Shown.trimmed();
}

}  // namespace

TEquivalenceDock::TEquivalenceDock(TFeatureContext ContextValue, TToolsFeature& ToolsValue, QWidget* Parent)
    : QDockWidget(Parent), Context(std::move(ContextValue)), Tools(&ToolsValue) {
    setObjectName("EquivalenceDock");
    auto* Body = new QWidget(this);
    auto* Layout = new QVBoxLayout(Body);
    ClassesLabel = EquivalenceLabel(Body);
    ClassesLabel->setObjectName("EquivalenceClasses");
    HowLabel = EquivalenceLabel(Body);
    FirstBox = new QComboBox(Body);
    FirstBox->setObjectName("EquivalenceFirst");
    SecondBox = new QComboBox(Body);
    SecondBox->setObjectName("EquivalenceSecond");
    AnswerLabel = EquivalenceLabel(Body);
    AnswerLabel->setObjectName("EquivalenceAnswer");
    Layout->addWidget(ClassesLabel);
    Layout->addWidget(HowLabel);
    auto* Pair = new QHBoxLayout();
    Pair->addWidget(FirstBox, 1);
    Pair->addWidget(SecondBox, 1);
    Layout->addLayout(Pair);
    Layout->addWidget(AnswerLabel);
    Layout->addStretch(1);
    setWidget(Body);
    for (QComboBox* Box : {FirstBox, SecondBox})
        connect(Box, &QComboBox::currentIndexChanged, this, [this] { Answer(); });
    // Runs last because it ends in Answer, which needs the label and both boxes. The boxes are
    // still empty here, so TellApart is asked with -1 twice.
    ApplyTexts();
}

std::string TEquivalenceDock::Text(const std::string& Key) const {
    return Tools ? Context.Text(Key) : std::string();
}

void TEquivalenceDock::Detach() {
    Tools = nullptr;
}

void TEquivalenceDock::ApplyTexts() {
    setWindowTitle(Q(Text("view_equivalent_caption")));
    HowLabel->setText(Q(Text("view_equivalent_pick")));
    Answer();
}

// Refills the boxes as well, since MachineChanged does nothing while the panel is hidden and they
// may list the states of an earlier machine.
void TEquivalenceDock::ShowClasses(const std::string& Found) {
    Classes = Found;
    ClassesLabel->setText(EquivalenceText(Classes));
    FillStates();
    show();
    raise();
}

void TEquivalenceDock::MachineChanged() {
    if (!Tools || isHidden()) return;
    const std::optional<std::string> Found = Tools->EquivalentClasses();
    Classes = Found ? *Found : Text("machine_determine_sentence_error_incomplete");
    ClassesLabel->setText(EquivalenceText(Classes));
    FillStates();
}

void TEquivalenceDock::FillStates() {
    const TMachine* Machine = Tools ? Context.Document.Machine.get() : nullptr;
    const int Count = Machine ? static_cast<int>(Machine->States.size()) : 0;
    for (QComboBox* Box : {FirstBox, SecondBox}) {
        // clear and the first addItem each change the current index, which would otherwise run
        // Answer on half-filled boxes.
        const QSignalBlocker Quiet(Box);
        const int Was = Box->currentIndex();
        Box->clear();
        for (int S = 0; S < Count; ++S) Box->addItem(Q(StateNumberName(S)));
        // A pick is kept by number, not by state. With picks 2 and 4 and three states left, 2
        // stays and 4 becomes -1, so the pair below starts over at 0 and 1.
        Box->setCurrentIndex(Was < Count ? Was : -1);
    }
    // Two different states to begin with, where there are two.
    if (Count >= 2 && (FirstBox->currentIndex() < 0 || SecondBox->currentIndex() < 0 ||
                       FirstBox->currentIndex() == SecondBox->currentIndex())) {
        const QSignalBlocker QuietFirst(FirstBox), QuietSecond(SecondBox);
        FirstBox->setCurrentIndex(0);
        SecondBox->setCurrentIndex(1);
    }
    Answer();
}

void TEquivalenceDock::FollowSelection(int Previous, int Current) {
    if (!Tools || isHidden() || Previous < 0 || Current < 0 || Previous == Current) return;
    if (Previous >= FirstBox->count() || Current >= SecondBox->count()) return;
    if (FirstBox->currentIndex() == Previous && SecondBox->currentIndex() == Current) return;
    // Without the blockers the first setCurrentIndex would ask about the new first state paired
    // with the old second one.
    const QSignalBlocker QuietFirst(FirstBox), QuietSecond(SecondBox);
    FirstBox->setCurrentIndex(Previous);
    SecondBox->setCurrentIndex(Current);
    Answer();
}

void TEquivalenceDock::Answer() {
    AnswerLabel->setText(Tools ? EquivalenceText(Tools->TellApart(FirstBox->currentIndex(), SecondBox->currentIndex()))
                               : QString());
}
