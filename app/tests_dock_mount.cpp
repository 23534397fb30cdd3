// The Tests panel's place in the main window: the dock on the right, its
// View menu items, Ctrl+R and the hints over the drawing.
#include <algorithm>

#include <QAction>
#include <QDockWidget>
#include <QHelpEvent>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QToolTip>

#include "app/command_table.h"
#include "app/qt_text.h"
#include "app/tests_dock.h"

namespace {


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

void TTestsDock::Mount(QMainWindow& Window, TCommandActions& Commands, QMenu& ViewMenu, QWidget& Canvas) {
    Window.addDockWidget(Qt::RightDockWidgetArea, this);
    hide();
    OnLanguageGlance = [&Commands] { Commands.Action("languageGlance")->trigger(); };
    // Ctrl+R runs the tests wherever the focus is, the panel shown or not.
    Window.addAction(RunAction);
    Canvas.installEventFilter(new TCanvasHints(Panel, &Window));

    ViewMenu.addSeparator();
    Commands.Fill(ViewMenu, {"testsPanel", "languageGlance"});
    connect(this, &QDockWidget::visibilityChanged, &Window, [this, &Commands] {
        Commands.Action("testsPanel")->setChecked(!isHidden());
    });
}

void TTestsDock::Detach(QObject& Window) {
    Panel.Detach();
    // The dock is hidden while the window's base part is destroyed, when
    // the window's own members are gone: its signals must find no one.
    disconnect(this, nullptr, &Window, nullptr);
}
