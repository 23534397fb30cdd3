// The window's side of the sentence tests: the Animation menu (speed, pause,
// single steps), the trace panel with the last run's path, Esc that stops a
// run wherever the focus is, and the verdict, in a box or in a bar over the
// canvas when the user prefers it.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "app/animation_feature.h"
#include "app/document.h"
#include "app/feature.h"

class QAction;
class QDockWidget;
class QLabel;
class QMainWindow;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QTimer;
class QWidget;
class TCommandActions;
class TUserInterface;
class TViewFeature;

class TAnimationControls final : public TDocumentListener {
public:
    // SyncView puts the view back under the window's scroll bars (the
    // marker moved it).
    TAnimationControls(QMainWindow& Window, TCommandActions& Commands, TUserInterface& UserInterface,
                       std::function<void()> SyncView);
    ~TAnimationControls() override;
    TAnimationControls(const TAnimationControls&) = delete;
    TAnimationControls& operator=(const TAnimationControls&) = delete;

    // The menu and its trace panel, then the watch over the document's
    // runs (once the panels that follow the document before it are in
    // place); Canvas is the drawing the verdict bar stands over.
    void CreateMenu(QMenuBar& Bar);
    void Watch(TFeatureContext Context, TAnimationFeature& Animation, TViewFeature& View, QWidget& Canvas);
    // Stops following the features, which are about to go.
    void Detach();
    void ApplyTexts();

    // The last run's trace in its panel, or the note that none ran.
    void ShowTrace();
    // The verdict of the run that just ended: the trace panel comes forward,
    // then the box (naming the final state when the states are numbered) or
    // the bar, at the canvas' edge away from the final state.
    void ShowVerdict();
    void HideVerdictBar();
    void RestyleVerdictBar();
    // The verdict of a test in a box; Extra a further line (empty: none).
    void ShowTestResult(TSentenceResult Result, const std::string& Extra = {});

    QDockWidget* TraceDock() const { return Dock; }
    QPlainTextEdit* TraceView() const { return Trace; }
    QLabel* VerdictBar() const { return Bar; }
    QAction* StopAction() const { return Stop; }

    // The machine was edited: a trace that no longer fits it is greyed,
    // with a note.
    void DocumentChanged();
    // A machine came or went: its trace is gone.
    void MachineLoaded(const std::string& FileName) override;
    void MachineClosed() override;

private:
    std::string Text(const std::string& Key) const;

    QMainWindow& Window;
    TCommandActions& Commands;
    // None before Watch and once detached.
    std::optional<TFeatureContext> Context;
    TAnimationFeature* Animator = nullptr;
    TViewFeature* Viewer = nullptr;
    TUserInterface& UserInterface;
    QWidget* Canvas = nullptr;
    std::function<void()> SyncView;
    QMenu* Menu = nullptr;
    QMenu* SpeedMenu = nullptr;
    QAction* PanelAction = nullptr;
    QAction* Stop = nullptr;
    QTimer* Follower = nullptr;
    QDockWidget* Dock = nullptr;
    QPlainTextEdit* Trace = nullptr;
    QLabel* Bar = nullptr;
};
