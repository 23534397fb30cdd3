#include "app/surface_widget.h"

#include <cmath>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QPainter>

#include "app/document.h"
#include "app/view_feature.h"
#include "model/machine.h"

namespace {

int PixelOf(double Coordinate) {
    return static_cast<int>(std::floor(Coordinate));
}

}  // namespace

TApplicationImage::TApplicationImage(QWidget* Parent) : QWidget(Parent) {
    // Every pixel comes from the bitmap: no background to clear first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The window shows its own menus on the right button.
    setContextMenuPolicy(Qt::PreventContextMenu);
    // Reached by Tab and a click, so the keyboard can walk the machine.
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(1, 1);
}

bool TApplicationImage::FitSurface() {
    const qreal Ratio = devicePixelRatioF();
    const QSize Physical(static_cast<int>(std::ceil(width() * Ratio)), static_cast<int>(std::ceil(height() * Ratio)));
    if (!Surface.isNull() && Surface.size() == Physical && Surface.devicePixelRatio() == Ratio) return false;
    QImage Fresh(Physical, QImage::Format_RGB32);
    Fresh.setDevicePixelRatio(Ratio);
    Fresh.fill(Qt::white);
    // Move-assign: the controller keeps a pointer to this member.
    Surface = std::move(Fresh);
    return true;
}

void TApplicationImage::paintEvent(QPaintEvent*) {
    QPainter Painter(this);
    if (Surface.isNull()) {
        Painter.fillRect(rect(), Qt::white);
        return;
    }
    Painter.drawImage(0, 0, Surface);
    // A bitmap still smaller than the widget (between a resize and the next
    // redraw) leaves a white rim rather than stale pixels.
    const QSizeF Shown = Surface.deviceIndependentSize();
    if (Shown.width() < width()) Painter.fillRect(QRectF(Shown.width(), 0, width() - Shown.width(), height()), Qt::white);
    if (Shown.height() < height())
        Painter.fillRect(QRectF(0, Shown.height(), width(), height() - Shown.height()), Qt::white);
    // The keyboard's place, over the machine: a dashed ring in two colours,
    // seen on white, on the grid and on a selected item alike.
    const QRect Ring = FocusRect();
    if (Ring.isEmpty()) return;
    Painter.setBrush(Qt::NoBrush);
    Painter.setPen(QPen(Qt::white, 3));
    Painter.drawRect(Ring);
    QPen Dash(QColor(0, 90, 200), 3, Qt::DashLine);
    Painter.setPen(Dash);
    Painter.drawRect(Ring);
}

QRect TApplicationImage::FocusRect() const {
    if (!Shown || !hasFocus()) return {};
    TMachineGuard Guard(MachineLock());
    const TMachine* Machine = Shown->Context.Document.Machine.get();
    if (!Machine || !CanvasItemExists(*Machine, Focus)) return {};
    const TViewFeature& View = Shown->View;
    return CanvasItemRect(*Machine, Focus, View.Mapping(), View.Display().PickRadius)
        .adjusted(-3, -3, 3, 3);
}

bool TApplicationImage::event(QEvent* Event) {
    if (Event->type() == QEvent::KeyPress) {
        auto* Key = static_cast<QKeyEvent*>(Event);
        const bool Tab = Key->key() == Qt::Key_Tab || Key->key() == Qt::Key_Backtab;
        if (Tab && !(Key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) && OnKey &&
            OnKey(Key->key(), Key->modifiers())) {
            Event->accept();
            return true;
        }
    }
    return QWidget::event(Event);
}

void TApplicationImage::keyPressEvent(QKeyEvent* Event) {
    if (OnKey && OnKey(Event->key(), Event->modifiers())) Event->accept();
    else Event->ignore();  // on to the window's own keys
}

void TApplicationImage::focusInEvent(QFocusEvent* Event) {
    QWidget::focusInEvent(Event);
    update();
}

void TApplicationImage::focusOutEvent(QFocusEvent* Event) {
    QWidget::focusOutEvent(Event);
    update();
}

void TApplicationImage::mousePressEvent(QMouseEvent* Event) {
    if (OnMouseDown) OnMouseDown(Event->button(), PixelOf(Event->position().x()), PixelOf(Event->position().y()));
}

void TApplicationImage::mouseMoveEvent(QMouseEvent* Event) {
    if (OnMouseMove) OnMouseMove(PixelOf(Event->position().x()), PixelOf(Event->position().y()));
}

void TApplicationImage::mouseReleaseEvent(QMouseEvent* Event) {
    if (OnMouseUp) OnMouseUp(Event->button(), PixelOf(Event->position().x()), PixelOf(Event->position().y()));
}

void TApplicationImage::resizeEvent(QResizeEvent* Event) {
    QWidget::resizeEvent(Event);
    if (OnResized) OnResized();
}

void TApplicationImage::wheelEvent(QWheelEvent* Event) {
    if (!OnWheel) return QWidget::wheelEvent(Event);
    const QPoint Angle = Event->angleDelta();
    const bool Sideways = Angle.y() == 0 && Angle.x() != 0;
    OnWheel(Sideways ? Angle.x() : Angle.y(), Sideways ? Qt::Horizontal : Qt::Vertical,
            PixelOf(Event->position().x()), PixelOf(Event->position().y()), Event->modifiers());
    Event->accept();
}
