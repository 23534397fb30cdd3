// The Assignment panel: the task's title, statement, alphabet and state
// limit, "Check my answer" with its verdict, the sentence the machine gets
// wrong (with Show to animate it), the wrong share and the two-step hint.
// It shows what TAssignment holds; it never shows the reference.
#pragma once

#include <functional>
#include <string>

#include <QDockWidget>

#include "app/assignment.h"

class QAction;
class QLabel;
class QPushButton;
class TApplicationControl;
class TUserInterface;

class TAssignmentDock final : public QDockWidget {
public:
    TAssignmentDock(TApplicationControl& Control, TUserInterface& UserInterface, QWidget* Parent);

    TAssignment Assignment;
    // Ctrl+Enter: the window adds it, so it works wherever the focus is.
    QAction* CheckAction = nullptr;
    // Run when Show's animation ends.
    std::function<void()> OnAnimationFinished;

    // Opens the task (messages through the seam); the panel shows it.
    bool OpenFile(const std::string& FileName);
    // Asks for a file, then opens it.
    void OpenWithDialog();
    // The open machine as the reference of a new task file.
    void SaveAsAssignment();
    void ApplyTexts();
    void Refresh();

    QLabel *TitleLabel = nullptr, *StatementLabel = nullptr, *HeaderLabel = nullptr, *VerdictLabel = nullptr,
           *SentenceLabel = nullptr, *WrongLabel = nullptr, *HintLabel = nullptr;
    QPushButton *CheckButton = nullptr, *ShowButton = nullptr, *HintButton = nullptr;

private:
    void Check();
    void Show();
    TApplicationControl& Control;
    TUserInterface& UserInterface;
};
