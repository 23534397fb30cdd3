// The command tables of the window's panels and their menus: the animation's
// speed, pause, step and verdict bar, the Tests panel and the language at a
// glance, assignments, and the keyboard overview.
#include <algorithm>

#include <QAction>

#include "app/assignment_dock.h"
#include "app/tests_dock.h"
#include "app/window_tables.h"

// The actions hold references to the window and run long after this returns, so the window must
// outlive the table.
TCommandTable TWindowTables::Animation(TApplicationForm& W) {
    const TControl C{W};
    TCommandTable Table{"animation", {}};
    // One row for the three speeds.
    static const char* const Speeds[3][2] = {
        {"speedSlow", "anim_speed_slow"}, {"speedNormal", "anim_speed_normal"}, {"speedFast", "anim_speed_fast"}};
    // The index doubles as the TAnimationSpeed value, so the rows of Speeds must follow that
    // enumeration. Row 2, speedFast, is checked when the current speed casts to 2, and running it
    // sets that same value.
    for (int Index = 0; Index < 3; ++Index) {
        TCommand Speed = Plain(Speeds[Index][0], Speeds[Index][1], {}, {}, {});
        Speed.Check = TCheck::Radio;
        Speed.Group = "speed";
        // Index is captured by value, since the loop variable is gone when the row is asked. The
        // state is read from the feature each time instead of being kept here.
        Speed.Checked = [C, Index] { return static_cast<int>(C->AnimationFeature().Feedback().Speed) == Index; };
        Speed.Run = [C, Index](bool) { C->AnimationFeature().SetSpeed(static_cast<TAnimationSpeed>(Index)); };
        Table.Rows.push_back(Speed);
    }
    Table.Rows.push_back(Switch("pauseAnimation", "anim_pause", {QKeySequence(Qt::Key_F8)},
                                [C] { return C->AnimationFeature().Feedback().Paused; },
                                [C](bool On) { C->AnimationFeature().SetPaused(On); }));
    // The pause action is looked up when the step runs, so it needn't exist yet while the table is
    // built.
    Table.Rows.push_back(Plain("stepAnimation", "anim_step", {}, {QKeySequence(Qt::Key_F9)}, [&W, C] {
        // A step from a running animation pauses it; the check mark says so.
        if (C->AnimationFeature().Step()) W.Command("pauseAnimation")->setChecked(true);
    }));
    Table.Rows.push_back(Switch("verdictBar", "anim_verdict_bar", {},
                                [C] { return C->AnimationFeature().Feedback().VerdictBar; },
                                [C](bool On) { C->AnimationFeature().SetVerdictBar(On); }));
    return Table;
}

TCommandTable TWindowTables::TestsPanel(TApplicationForm& W) {
    TCommand Panel = Plain("testsPanel", "tests_panel_menu", {}, {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T)}, {});
    Panel.Check = TCheck::Toggle;
    // Assigned separately because the action needs the new check state. Raising brings the dock
    // forward if it is tabbed with others. The width is set at each showing: a window 1200 wide
    // gives 400, one 900 wide gives the minimum of 320 instead of 300.
    Panel.Run = [&W](bool Checked) {
        W.TestsDock->setVisible(Checked);
        if (Checked) W.TestsDock->raise();
        // A third of the window, whatever its buttons would ask for.
        if (Checked) W.resizeDocks({W.TestsDock}, {std::max(320, W.width() / 3)}, Qt::Horizontal);
    };
    // The glance belongs to the panel inside the Tests dock, so the dock must exist by the time
    // this command runs, though not while the table is built.
    return {"tests panel",
            {Panel, Idle("languageGlance", "language_panel_menu", {}, {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L)},
                         [&W] { W.TestsDock->Panel.Glance().Show(); })}};
}

// The work is left to the dock, reached through the window only when a command runs. Just the
// panel row is a toggle, whose check state directly becomes the dock's visibility.
TCommandTable TWindowTables::Assignments(TApplicationForm& W) {
    TCommand Panel = Plain("assignmentPanel", "assignment_panel_menu", {}, {}, {});
    Panel.Check = TCheck::Toggle;
    Panel.Run = [&W](bool Checked) { W.AssignmentDock->setVisible(Checked); };
    return {"assignments",
            {Plain("openAssignment", "assignment_open_menu", {}, {}, [&W] { W.AssignmentDock->OpenWithDialog(); }),
             Plain("saveAssignment", "assignment_save_menu", {}, {}, [&W] { W.AssignmentDock->SaveAsAssignment(); }),
             Panel}};
}

TCommandTable TWindowTables::Help(TApplicationForm& W) {
    // The caption and text are fetched when the command runs, not when the table is built, so they
    // match the texts in force at that moment.
    return {"help", {Plain("keyboardOverview", "keyboard_overview_menu", {}, {}, [&W] {
                W.UserInterface->ShowMessage(W.Text("keyboard_overview_caption"), W.Text("keyboard_overview_text"),
                                             TMessageType::Information, mbOK);
            })}};
}
