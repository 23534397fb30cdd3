// The Tests panel as a dock: a table over TTestsPanel, its tool bar and the
// summary line. It shows what the panel holds and forwards the user's edits;
// the decisions are the panel's.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QDockWidget>

#include "app/tests_panel.h"

class QColor;
class QAction;
class QLabel;
class QMainWindow;
class QMenu;
class QTableView;
class QToolBar;
class TCommandActions;
class TTestsModel;

// The colour of a result's icon, on a light or a dark ground: at least 3:1
// against the table's ground either way.
QColor OutcomeColour(TRowOutcome Outcome, bool DarkGround);

class TTestsDock final : public QDockWidget {
public:
    TTestsDock(TFeatureContext Context, TAnimationFeature& Animation, TViewFeature& View,
               TUserInterface& UserInterface, QWidget* Parent);
    ~TTestsDock() override;

    TTestsPanel Panel;
    // Run when a double-clicked row's animation ends (the window shows the
    // answer and takes its view back).
    std::function<void()> OnAnimationFinished;
    // The language at a glance, asked for from the panel's button.
    std::function<void()> OnLanguageGlance;

    QTableView* Table = nullptr;
    QLabel* SummaryLabel = nullptr;
    QAction *AddAction, *DeleteAction, *UpAction, *DownAction, *PasteAction, *RunAction, *SuggestAction,
        *CoverageAction, *LoadAction, *SaveAction, *SaveAsAction, *LanguageAction;
    TFileDialog LoadDialog, SaveDialog;

    // Puts the dock, hidden, on the window's right side, with Ctrl+R for the
    // whole window, its items in the View menu and the hints over Canvas.
    void Mount(QMainWindow& Window, TCommandActions& Commands, QMenu& ViewMenu, QWidget& Canvas);
    // Lets go of the controller and the window, which go before the dock.
    void Detach(QObject& Window);
    void ApplyTexts();
    // Shows what the panel holds now.
    void Refresh();
    void RunAll();
    void DeleteSelectedRows();
    void PasteText(const std::string& Text);
    void AnimateRow(int Row);
    std::vector<int> SelectedRows() const;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void MoveCurrent(bool Up);
    TTestsModel* Model = nullptr;
    int ShownRows = 0;
};
