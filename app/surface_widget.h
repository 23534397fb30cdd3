// The drawing surface: shows the bitmap the controller draws on and hands the
// mouse and its own resizing to the window. It decides nothing itself.
#pragma once

#include <functional>

#include <QImage>
#include <QWidget>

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

    // Brings the bitmap to the widget's size at the screen's pixel ratio;
    // true when it had to be made anew.
    bool FitSurface();

protected:
    void paintEvent(QPaintEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void wheelEvent(QWheelEvent* Event) override;
};
