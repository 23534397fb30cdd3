// The Assignment panel: the task's title, statement, alphabet and state
// limit, "Check my answer" with its verdict, the sentence the machine gets
// wrong (with Show to animate it), the wrong share and the two-step hint.
// It shows what TAssignment holds; it never shows the reference.
#pragma once

#include <cstdint>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include <QDockWidget>

#include "app/assignment.h"
#include "app/feature.h"

class QAction;
class QLabel;
class QMainWindow;
class QMenu;
class QPushButton;
class QTimer;
class TCommandActions;
class TAnimationFeature;
class TEditingFeature;
class TUserInterface;

class TAssignmentDock final : public QDockWidget {
public:
    // Context: the document and texts; Editing: the selection saved with a
    // task's reference; Animation: Show's run.
    TAssignmentDock(TFeatureContext Context, TEditingFeature& Editing, TAnimationFeature& Animation,
                    TUserInterface& UserInterface, QWidget* Parent);

    TAssignment Assignment;
    // Ctrl+Enter: the window adds it, so it works wherever the focus is.
    QAction* CheckAction = nullptr;
    // Run when Show's animation ends.
    std::function<void()> OnAnimationFinished;
    // The states the result shown names, per state of the machine (empty:
    // none): the hint's, or where the counterexample's run ends. The
    // drawing rings and numbers them.
    std::function<void(std::vector<std::uint8_t>)> OnNamedStates;
    std::vector<std::uint8_t> NamedStates() const;

    // Opens the task: read on a worker while the window goes on, then
    // shown in the panel, or its problem told through the seam, on the
    // window's thread. A later open wins over one still being read.
    void OpenFile(const std::string& FileName);
    bool IsReading() const { return Reading.valid(); }
    // Asks for a file, then opens it.
    void OpenWithDialog();
    // The open machine as the reference of a new task file.
    void SaveAsAssignment();
    void ApplyTexts();
    void Refresh();
    // Puts the dock, hidden, on the window's right side, with Ctrl+Enter for
    // the whole window and its items in the File and View menus.
    void Mount(QMainWindow& Window, TCommandActions& Commands, QMenu& FileMenu, QMenu& ViewMenu);
    // Closes the task and lets go of the window, which goes before the dock.
    void Detach(QObject& Window);
    // The open task's alphabet, which New machine offers; empty without one.
    TSymbolSet OfferedAlphabet() const;
    // A .task given on the command line opens as the assignment; false for
    // any other file.
    bool OpenParameter(const std::string& FileName);

    QLabel *TitleLabel = nullptr, *StatementLabel = nullptr, *HeaderLabel = nullptr, *VerdictLabel = nullptr,
           *SentenceLabel = nullptr, *WrongLabel = nullptr, *HintLabel = nullptr;
    QPushButton *CheckButton = nullptr, *ShowButton = nullptr, *HintButton = nullptr;

private:
    void Check();
    // The read under way, and a look at it every few milliseconds.
    std::future<TAssignment::TRead> Reading;
    std::vector<std::future<TAssignment::TRead>> Abandoned;
    bool HiddenBefore = true;
    QTimer* ReadWatch = nullptr;
    void ReadDone();
    void Show();
    TFeatureContext Context;
    TEditingFeature& Editing;
    TAnimationFeature& Animation;
    TUserInterface& UserInterface;
};
