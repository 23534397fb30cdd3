// The window's keyboard editing: the canvas focus walked by Tab and
// Shift+Tab with a ring on the surface, arrows moving the focused state a
// grid step, Insert adding a state beside it, the menu key opening its menu
// and Enter picking it for a new transition; the accessible items' actions;
// the Transitions panel and the keyboard overview's menu.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <QPoint>
#include <QString>
#include <Qt>

#include "app/canvas_features.h"

class QAction;
class QMainWindow;
class QMenu;
class TApplicationImage;
class TCommandActions;
class TEditControls;
class TTransitionsPanel;
struct TCanvasItem;

class TKeyboardEditing {
public:
    TKeyboardEditing(QMainWindow& Window, TCommandActions& Commands, TEditControls& Menus);
    TKeyboardEditing(const TKeyboardEditing&) = delete;
    TKeyboardEditing& operator=(const TKeyboardEditing&) = delete;

    // Takes the canvas' keys and accessible actions, and puts the
    // Transitions panel's item at the end of the View menu.
    void Create(TCanvasFeatures Features, TApplicationImage& Canvas, QMenu& ViewMenu);
    // The surface and the panel outlive the features, which go first.
    void Detach();
    void ApplyTexts();
    // The focus, the spoken names and the panel follow the machine and the
    // selection after a change.
    void FollowMachine();
    // How a menu opened by the keyboard is shown at a surface point; tests
    // replace it because a real popup blocks.
    void SetPopupAt(std::function<void(QMenu& Menu, QPoint At)> Popup) { PopupAt = std::move(Popup); }

    TTransitionsPanel* Panel() const { return TransitionsPanel; }
    QAction* PanelAction() const { return TransitionsPanelAction; }

private:
    bool CanvasKey(int Key, Qt::KeyboardModifiers Keys);
    void CanvasItemAction(const TCanvasItem& Item, const QString& Action);
    void FocusCanvasItem(const TCanvasItem& Item);
    void AddStateNearFocus();
    bool ToolChecked(const char* Id) const;

    QMainWindow& Window;
    TCommandActions& Commands;
    TEditControls& Menus;
    std::optional<TCanvasFeatures> Features;  // none before Create and once detached
    TApplicationImage* Canvas = nullptr;
    TTransitionsPanel* TransitionsPanel = nullptr;
    QMenu* HelpMenu = nullptr;
    QAction* TransitionsPanelAction = nullptr;
    std::function<void(QMenu& Menu, QPoint At)> PopupAt;
    std::uint64_t CanvasShown = 0;
    int PendingSource = -1;  // the state Enter picked as a new transition's source
};
