// The main window's side of the Tests panel: the dock, its View menu items,
// the hints over the drawing and the language at a glance.
#include <algorithm>

#include <QAction>
#include <QDockWidget>
#include <QHelpEvent>
#include <QKeySequence>
#include <QMenu>
#include <QToolTip>

#include "app/file_feature.h"
#include "app/keyboard_editing.h"
#include "app/main_window.h"
#include "app/surface_widget.h"
#include "app/tests_dock.h"
#include "app/transitions_panel.h"

namespace {

QString Q(const std::string& Text) {
    return QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size()));
}

// Hints over the drawing: what the tests know of the item under the pointer.
class TCanvasHints final : public QObject {
public:
    TCanvasHints(TTestsPanel& Panel, QObject* Parent) : QObject(Parent), Panel(Panel) {}

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override {
        if (Event->type() != QEvent::ToolTip) return QObject::eventFilter(Watched, Event);
        auto* Help = static_cast<QHelpEvent*>(Event);
        const std::string Text = Panel.ToolTipAt(Help->pos().x(), Help->pos().y());
        if (Text.empty()) {
            QToolTip::hideText();
            Event->ignore();
        } else {
            QToolTip::showText(Help->globalPos(), Q(Text), static_cast<QWidget*>(Watched));
        }
        return true;
    }

private:
    TTestsPanel& Panel;
};

}  // namespace

void TApplicationForm::CreateTestsPanel() {
    TestsDock = new TTestsDock(*AppControl, *UserInterface, this);
    addDockWidget(Qt::RightDockWidgetArea, TestsDock);
    TestsDock->hide();
    TestsDock->OnAnimationFinished = [this] { ShowAnimationResult(); };
    TestsDock->OnLanguageGlance = [this] { Command("languageGlance")->trigger(); };
    // Ctrl+R runs the tests wherever the focus is, the panel shown or not.
    addAction(TestsDock->RunAction);
    TTestsPanel& Panel = TestsDock->Panel;
    AppControl->OnBeforeDraw = [&Panel] { Panel.PrepareDrawing(); };
    // Both panels tell of the machine on screen, not of the one before it.
    AppControl->Files().SetOnMachineLoaded([this, &Panel](const std::string& Name) {
        Panel.MachineLoaded(Name);
        ShowTrace();
    });
    AppControl->Files().SetOnMachineClosed([this, &Panel] {
        Panel.MachineClosed();
        ShowTrace();
    });
    ApplicationImage->installEventFilter(new TCanvasHints(Panel, this));

    ViewMenu->addSeparator();
    Commands->Fill(*ViewMenu, {"testsPanel", "languageGlance"});
    connect(TestsDock, &QDockWidget::visibilityChanged, this, [this] {
        Command("testsPanel")->setChecked(!TestsDock->isHidden());
    });
}

// The panels share the right side as tabs, each at full height rather than
// a third of one column; a panel the user shows comes to the front.
void TApplicationForm::StackPanels() {
    tabifyDockWidget(TestsDock, TraceDock);
    TTransitionsPanel* TransitionsPanel = KeyboardCtl->Panel();
    tabifyDockWidget(TraceDock, TransitionsPanel);
    for (QDockWidget* Panel : {static_cast<QDockWidget*>(TraceDock), static_cast<QDockWidget*>(TransitionsPanel)})
        connect(Panel->toggleViewAction(), &QAction::triggered, Panel, [Panel](bool On) {
            if (On) Panel->raise();
        });
}

void TApplicationForm::DetachTestsPanel() {
    if (!TestsDock) return;
    TestsDock->Panel.Detach();
    // The dock is hidden while the window's base part is destroyed, when
    // this window's own members are gone: its signals must find no one.
    disconnect(TestsDock, nullptr, this, nullptr);
}

// Unsaved tests are asked about before the window closes; not while an
// animation runs, when the window stays open anyway.
bool TApplicationForm::CanCloseTestsPanel() {
    return !TestsDock || AppControl->Anim.Running || TestsDock->Panel.CanDiscard();
}

void TApplicationForm::ApplyTestsPanelTexts() {
    if (!TestsDock) return;
    TestsDock->ApplyTexts();
}
