// The window's side of editing and the tools: the Edit menu with its two
// tool buttons, the Tools menu, the state and transition menus prepared for
// the selection, and the canvas menu a right click on empty canvas offers.
// Their commands are rows of the editing and tools tables.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include <Qt>

#include "app/feature.h"
#include "app/user_interface.h"

class QAction;
class QMenu;
class QMenuBar;
class QToolBar;
class QWidget;
class TCommandActions;
class TEditingFeature;
class TViewFeature;

class TEditControls {
public:
    // Popup: how a context menu is shown (the window's, which tests replace).
    // HistoryShown: run after undo and redo were named anew (the caption's
    // unsaved mark follows them).
    TEditControls(QWidget& Window, TCommandActions& Commands, const std::function<void(QMenu&)>& Popup,
                  std::function<void()> HistoryShown);
    TEditControls(const TEditControls&) = delete;
    TEditControls& operator=(const TEditControls&) = delete;

    // The document, editing and view the edits go to; none before and after.
    void Attach(TFeatureContext ContextValue, TEditingFeature& EditsValue, TViewFeature& ViewValue);
    void Detach();
    void CreateEditMenu(QMenuBar& Bar, QToolBar& Tools);
    void CreateToolsMenu(QMenuBar& Bar);
    // The conversions' items close the Tools menu.
    void AddConversions();
    void CreatePopupMenus();
    void ApplyTexts();
    void ApplyIcons();

    // Undo and redo name the step they would take.
    void ShowHistory();
    // The state and transition menus' items set for the selection, before
    // the menu opens by mouse or keyboard.
    void PrepareStateMenu();
    void PrepareTransitionMenu();
    QMenu& StateMenu() const { return *States; }
    QMenu& TransitionMenu() const { return *Transitions; }
    QMenu& FirstStateMenu() const { return *FirstStateSubmenu; }
    // A right click on nothing: the canvas menu; false when the click hit
    // a state or a transition (or was not a right click).
    bool OfferCanvasMenu(Qt::MouseButton Button, int X, int Y);
    QMenu* CanvasMenu() const { return Canvas; }
    QAction* AddStateHereAction() const { return AddStateHere; }
    // Tools ▸ Compare with... remembers its folder.
    TFileDialog& CompareDialog() { return Compare; }

private:
    std::string Text(const std::string& Key) const;

    QWidget& Window;
    TCommandActions& Commands;
    const std::function<void(QMenu&)>& Popup;
    std::function<void()> HistoryShown;
    std::optional<TFeatureContext> Context;
    TEditingFeature* Edits = nullptr;
    TViewFeature* Viewer = nullptr;
    QMenu* EditMenu = nullptr;
    QMenu* ToolsMenu = nullptr;
    QMenu* CombineMenu = nullptr;
    QMenu* States = nullptr;
    QMenu* FirstStateSubmenu = nullptr;
    QMenu* Transitions = nullptr;
    QMenu* Canvas = nullptr;
    QAction* AddStateHere = nullptr;
    TFileDialog Compare;
};
