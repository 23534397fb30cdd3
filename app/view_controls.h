// The window's side of the view: the View menu and the look settings, the
// two scroll bars at the zoom, zooming with Ctrl and the wheel, panning with
// the middle button or Space and the left button, and the status bar.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include <Qt>

#include "app/feature.h"

class QLabel;
class QMainWindow;
class QMenu;
class QMenuBar;
class QObject;
class QScrollBar;
class QWidget;
class TApplicationImage;
class TCommandActions;
class TViewFeature;

class TViewControls {
public:
    // Restyle: what else follows the window's look (the verdict bar).
    TViewControls(QMainWindow& Window, TCommandActions& Commands, std::function<void()> Restyle);
    TViewControls(const TViewControls&) = delete;
    TViewControls& operator=(const TViewControls&) = delete;

    // The View menu (other features add their items to it), the look
    // settings, the scroll bars beside Canvas and the status bar under it.
    QMenu& CreateMenu(QMenuBar& Bar);
    void CreateSettings(QMenu& SettingsMenu);
    void CreateScrollBars(QWidget& Parent);
    void CreateStatusBar(TApplicationImage& Canvas);
    // The document and view these controls serve; none before and after.
    void Attach(TFeatureContext ContextValue, TViewFeature& ViewValue);
    void Detach();
    void ApplyTexts();
    // Dark darkens the whole window, not only the drawing.
    void ApplyWindowLook();

    QScrollBar* HorizontalBar() const { return Horizontal; }
    QScrollBar* VerticalBar() const { return Vertical; }
    bool IsScrollBar(const QObject* Object) const;

    // The view as the canvas' size and the scroll bars set it.
    void SyncView();
    // The canvas was laid out anew: its bitmap follows, then the view.
    void FitSurface();
    // A new size and drawing asked of the render thread.
    void UpdateSurface();
    // The controller moved the view (zoom, fit): the scroll bars follow,
    // reaching as far in model units as at 100 %, and always as far as the
    // view is.
    void ShowOffsets();
    // The zoom about the surface point (X, Y), which stays in place.
    void ZoomAbout(double Zoom, int X, int Y);
    void Wheel(int Delta, Qt::Orientation Direction, int X, int Y, Qt::KeyboardModifiers Keys);

    // The mouse over the canvas: true when panning took it.
    bool MouseDown(Qt::MouseButton Button, int X, int Y);
    bool MouseMove(int X, int Y);
    bool MouseUp();
    // Space held turns a left drag into panning.
    void SetSpaceDown(bool Value) { SpaceDown = Value; }

    void UpdateStatusBar();
    QLabel* ZoomLabel() const { return StatusZoom; }
    QLabel* CountsLabel() const { return StatusCounts; }
    QLabel* CompleteLabel() const { return StatusComplete; }
    QLabel* AlphabetLabel() const { return StatusAlphabet; }

private:
    std::string Text(const std::string& Key) const;
    void ShowPointerPosition(int X, int Y);
    void Scrolled();

    QMainWindow& Window;
    TCommandActions& Commands;
    std::function<void()> Restyle;
    std::optional<TFeatureContext> Context;
    TViewFeature* Viewer = nullptr;
    TApplicationImage* Canvas = nullptr;
    QMenu* ViewMenu = nullptr;
    QMenu* LookMenu = nullptr;
    QScrollBar* Horizontal = nullptr;
    QScrollBar* Vertical = nullptr;
    QLabel* StatusZoom = nullptr;
    QLabel* StatusPosition = nullptr;
    QLabel* StatusCounts = nullptr;
    QLabel* StatusComplete = nullptr;
    QLabel* StatusAlphabet = nullptr;
    bool Panning = false;
    bool SpaceDown = false;
    int PanFromX = 0, PanFromY = 0;
};
