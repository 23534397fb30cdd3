// The window's command tables and the small makers of their rows, shared by
// the files that fill them (window_commands.cpp, panel_commands.cpp).
#pragma once

#include <QKeySequence>
#include <QStyle>

#include "app/command_table.h"
#include "app/main_window.h"

inline TCommandIcon Strip(const char* Name, int Frame, int FrameUnchecked = -1) {
    TCommandIcon Icon;
    Icon.Strip = Name;
    Icon.Frame = Frame;
    Icon.FrameUnchecked = FrameUnchecked;
    return Icon;
}

inline TCommandIcon ThemeIcon(const char* Name, QStyle::StandardPixmap Fallback) {
    TCommandIcon Icon;
    Icon.Theme = Name;
    Icon.Fallback = Fallback;
    return Icon;
}

// A plain command refused while a sentence is animated.
inline TCommand Idle(std::string Id, std::string TextKey, TCommandIcon Icon, QList<QKeySequence> Keys,
                     std::function<void()> Run) {
    TCommand Row;
    Row.Id = std::move(Id);
    Row.TextKey = std::move(TextKey);
    Row.Icon = Icon;
    Row.Shortcuts = std::move(Keys);
    Row.Idle = true;
    Row.Run = [Run = std::move(Run)](bool) { Run(); };
    return Row;
}

inline TCommand Plain(std::string Id, std::string TextKey, TCommandIcon Icon, QList<QKeySequence> Keys,
                      std::function<void()> Run) {
    TCommand Row = Idle(std::move(Id), std::move(TextKey), Icon, std::move(Keys), std::move(Run));
    Row.Idle = false;
    return Row;
}

// A tool of the tool bar with its window key named in the tip.
inline TCommand Tool(TCommand Row, TCheck Check) {
    Row.WindowKey = true;
    Row.KeyInTip = true;
    Row.Check = Check;
    return Row;
}

// The controller, reached when a command runs: the tables are mounted before
// the window has made it.
struct TControl {
    TApplicationForm& W;
    TApplicationControl* operator->() const { return W.AppControl.get(); }
};

// A check mark that the user turns over and the program remembers.
inline TCommand Switch(std::string Id, std::string TextKey, QList<QKeySequence> Keys, std::function<bool()> Checked,
                       std::function<void(bool)> Run) {
    TCommand Row = Plain(std::move(Id), std::move(TextKey), {}, std::move(Keys), {});
    Row.Check = TCheck::Toggle;
    Row.Checked = std::move(Checked);
    Row.Run = std::move(Run);
    return Row;
}

struct TWindowTables {
    static TCommandTable Files(TApplicationForm& W);
    static TCommandTable Export(TApplicationForm& W);
    static TCommandTable Settings(TApplicationForm& W);
    static TCommandTable Editing(TApplicationForm& W);
    static TCommandTable StateMenu(TApplicationForm& W);
    static TCommandTable TransitionMenu(TApplicationForm& W);
    static TCommandTable Tests(TApplicationForm& W);
    static TCommandTable Tools(TApplicationForm& W);
    static TCommandTable View(TApplicationForm& W);
    static TCommandTable Animation(TApplicationForm& W);
    static TCommandTable TestsPanel(TApplicationForm& W);
    static TCommandTable Assignments(TApplicationForm& W);
    static TCommandTable Help(TApplicationForm& W);
};
