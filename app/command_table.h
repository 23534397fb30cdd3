// Commands as data. Every feature lists its commands as rows of a table (id,
// text key, icon, shortcut, enabled(), run()); the window mounts the tables
// once and builds its menus, tool bar, popup menus and their texts from the
// rows, so a new command is one row instead of a field, a handler, an icon
// index and a line in the translation.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QIcon>
#include <QKeySequence>
#include <QList>

class QAction;
class QActionGroup;
class QMenu;
class QToolBar;
class QWidget;
class TGraphicLibrary;

// Where a command's picture comes from: a frame of one of the graphic
// library's icon strips, or an icon of the desktop theme with one of the
// style's own as the fallback.
struct TCommandIcon {
    const char* Strip = nullptr;  // "Toolbar_icons", "Mainmenu_icons", ...
    int Frame = -1;
    // The frame shown while a check mark is off (-1: the same one).
    int FrameUnchecked = -1;
    const char* Theme = nullptr;
    int Fallback = -1;  // a QStyle::StandardPixmap
};

// None: a plain command. Toggle: a check mark turned over by each use.
// Radio: one of a set, which a use turns on (the set is Group, when given).
enum class TCheck { None, Toggle, Radio };

struct TCommand {
    std::string Id;       // also the action's object name (Id + "Action")
    std::string TextKey;  // the key of its text in the language files
    TCommandIcon Icon;
    QList<QKeySequence> Shortcuts;
    // The window's own key handler takes the shortcut instead of the action,
    // so that a focused box keeps the key (the tool keys F2..F7).
    bool WindowKey = false;
    // The tool tip names the first shortcut: "Select and move (F2)".
    bool KeyInTip = false;
    // Refused while a sentence is animated.
    bool Idle = false;
    TCheck Check = TCheck::None;
    std::string Group;
    bool On = false;  // the check mark at start
    // Asked each time the menu holding the command opens; empty: always.
    std::function<bool()> Enabled;
    // The check mark as the texts are applied; empty: the action keeps its own.
    std::function<bool()> Checked;
    // On: the check mark after the use (false for plain commands).
    std::function<void(bool On)> Run;
};

struct TCommandTable {
    std::string Feature;
    std::vector<TCommand> Rows;
};

// The actions of every mounted table, owned by one window.
class TCommandActions {
public:
    // Busy: true while a sentence is animated (Idle commands wait then).
    TCommandActions(QWidget& Owner, std::function<bool()> Busy);
    ~TCommandActions();
    TCommandActions(const TCommandActions&) = delete;
    TCommandActions& operator=(const TCommandActions&) = delete;

    void Mount(TCommandTable Table);
    const std::vector<std::unique_ptr<TCommandTable>>& Tables() const { return All; }
    // The command's action; null for an unknown id.
    QAction* Action(const std::string& Id) const;
    // Appends to the menu or the tool bar: ids in order, "-" a separator.
    void Fill(QMenu& Menu, const std::vector<std::string>& Layout);
    void Fill(QToolBar& Bar, const std::vector<std::string>& Layout);
    // The rows' enabled() for the commands in the menu (and its submenus).
    void Refresh(QMenu& Menu) const;
    void ApplyTexts(const std::function<std::string(const std::string&)>& Text) const;
    void ApplyIcons(const TGraphicLibrary& Library);
    // A frame of a strip that ApplyIcons read (for the submenus' icons).
    QIcon StripIcon(const char* Strip, int Frame) const;
    // The icon of a command whose picture follows its check mark.
    void ShowCheckIcon(const std::string& Id) const;
    // Runs the command whose window key this is, whatever modifiers are
    // held with it; false when none has it.
    bool TriggerKey(int Key);

private:
    struct TMounted {
        const TCommand* Row;
        QAction* Action;
    };
    void Trigger(const TMounted& Command, bool On) const;
    QWidget& Owner;
    std::function<bool()> Busy;
    std::vector<std::unique_ptr<TCommandTable>> All;
    std::map<std::string, TMounted> ById;
    std::map<std::string, QActionGroup*> Groups;
    std::map<std::string, QList<QIcon>> Strips;
};
