// The drawing surface: shows the bitmap the controller draws on and hands the
// mouse and its own resizing to the window. It decides nothing itself.
#pragma once

#include <functional>
#include <optional>

#include <QImage>
#include <QWidget>

#include "app/canvas_features.h"
#include "app/canvas_items.h"

class TApplicationImage final : public QWidget {
public:
    using TMouseButtonHandler = std::function<void(Qt::MouseButton Button, int X, int Y)>;
    using TMouseMoveHandler = std::function<void(int X, int Y)>;

    explicit TApplicationImage(QWidget* Parent = nullptr);

    // The surface bitmap. Its device pixel ratio is the screen's, so it is
    // drawn on in the widget's own (logical) pixels and shows sharp.
    QImage Surface;

    TMouseButtonHandler OnMouseDown;
    TMouseMoveHandler OnMouseMove;
    TMouseButtonHandler OnMouseUp;
    std::function<void()> OnResized;
    // Delta in eighths of a degree (120 a notch), the pointer's pixel.
    std::function<void(int Delta, Qt::Orientation Direction, int X, int Y, Qt::KeyboardModifiers Keys)> OnWheel;

    // The features whose machine the surface shows, for the accessible
    // items and the focus ring; none until Attach and after Detach.
    void Attach(TCanvasFeatures Value) { Shown.emplace(std::move(Value)); }
    void Detach() { Shown.reset(); }
    const TCanvasFeatures* Features() const { return Shown ? &*Shown : nullptr; }
    // The item the keyboard is on; drawn with a ring while the surface has
    // the focus.
    TCanvasItem Focus;
    // Keys pressed on the surface: true when used. Tab and Shift+Tab come here
    // too; unused, they move the focus on to the next widget.
    std::function<bool(int Key, Qt::KeyboardModifiers Keys)> OnKey;
    // An accessible item's action, by its name.
    std::function<void(const TCanvasItem& Item, const QString& Action)> OnItemAction;
    // The focus ring's box in the surface's pixels; empty when none is shown.
    QRect FocusRect() const;

    // Brings the bitmap to the widget's size at the screen's pixel ratio;
    // true when it had to be made anew.
    bool FitSurface();

protected:
    bool event(QEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    void focusInEvent(QFocusEvent* Event) override;
    void focusOutEvent(QFocusEvent* Event) override;
    void paintEvent(QPaintEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void wheelEvent(QWheelEvent* Event) override;

private:
    std::optional<TCanvasFeatures> Shown;
};
