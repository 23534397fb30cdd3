// The window's view: the View menu (zoom, fit), zooming with Ctrl and the
// wheel, panning with the middle button or Space and the left button, the
// scroll bars at the zoom, and the status bar.
#include <algorithm>
#include <cmath>

#include <QAction>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QStatusBar>

#include "app/main_window.h"
#include "app/window_palette.h"
#include "app/surface_widget.h"
#include "app/zoom.h"
#include "model/machine.h"
#include "model/symbol_text.h"
#include "render/graphic_library.h"

namespace {

// Model units the scroll bars reach either way at 100 %; they reach as far in
// model units at every zoom.
constexpr int ScrollReach = 10000;
// A wheel notch (120 eighths of a degree) scrolls this many pixels.
constexpr int WheelStep = 60;

QString Q(const std::string& Text) {
    return QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size()));
}

}  // namespace

void TApplicationForm::CreateViewMenu(QMenuBar* Bar) {
    ViewMenu = Bar->addMenu(QString());
    Commands->Fill(*ViewMenu, {"zoomIn", "zoomOut", "zoomReset", "-", "zoomFit", "-", "stateNumbers"});
}

void TApplicationForm::CreateViewSettings() {
    Commands->Fill(*SettingsMenu, {"compactLabels"});
    LookMenu = SettingsMenu->addMenu(QString());
    Commands->Fill(*LookMenu, {"lookClassic", "lookModern", "lookDark"});
}

void TApplicationForm::CreateStatusBar() {
    StatusZoom = new QLabel(this);
    StatusPosition = new QLabel(this);
    StatusCounts = new QLabel(this);
    StatusComplete = new QLabel(this);
    StatusAlphabet = new QLabel(this);
    for (QLabel* Label : {StatusCounts, StatusComplete, StatusAlphabet}) statusBar()->addWidget(Label);
    for (QLabel* Label : {StatusPosition, StatusZoom}) statusBar()->addPermanentWidget(Label);
    ApplicationImage->setMouseTracking(true);  // the pointer's position without a button
    ApplicationImage->OnWheel = [this](int Delta, Qt::Orientation Direction, int X, int Y,
                                       Qt::KeyboardModifiers Keys) { ApplicationImageWheel(Delta, Direction, X, Y, Keys); };
}

void TApplicationForm::ApplyViewTexts() {
    ViewMenu->setTitle(Q(Text("menuview")));
    LookMenu->setTitle(Q(Text("menulook")));
    ApplyWindowLook();
    UpdateStatusBar();
}

// Dark darkens the whole window, not only the drawing.
void TApplicationForm::ApplyWindowLook() {
    ApplyWindowPalette(AppControl->ViewFeature().Look() == 2);
    Animations->RestyleVerdictBar();
}

// ---------------------------------------------------------------- zoom

void TApplicationForm::ZoomAbout(double Zoom, int X, int Y) {
    if (AppControl->AnimationFeature().IsRunning()) return;
    AppControl->ViewFeature().SetZoom(Zoom, X, Y);
    ShowViewOffsets();
}

// The controller moved the view (zoom, fit): the scroll bars follow, reaching
// as far in model units as at 100 %, and always as far as the view is.
void TApplicationForm::ShowViewOffsets() {
    const int Reach = static_cast<int>(std::lround(ScrollReach * AppControl->ViewFeature().Zoom()));
    const int Values[] = {-AppControl->ViewFeature().OffsetX(), -AppControl->ViewFeature().OffsetY()};
    QScrollBar* Bars[] = {HorizontalScrollBar, VerticalScrollBar};
    for (int i = 0; i < 2; ++i) {
        const QSignalBlocker Quiet(Bars[i]);
        Bars[i]->setRange(std::min(-Reach, Values[i]), std::max(Reach, Values[i]));
        Bars[i]->setValue(Values[i]);
    }
    SetViewCurrent();
    AppControl->ViewFeature().RequestRedraw();
    UpdateStatusBar();
}

void TApplicationForm::ApplicationImageWheel(int Delta, Qt::Orientation Direction, int X, int Y,
                                             Qt::KeyboardModifiers Keys) {
    if (Delta == 0) return;
    if (Keys & Qt::ControlModifier) {
        const double Zoom = AppControl->ViewFeature().Zoom();
        ZoomAbout(Delta > 0 ? ZoomStepIn(Zoom) : ZoomStepOut(Zoom), X, Y);
        return;
    }
    // Shift turns the wheel sideways, as in most programs.
    const bool Sideways = Direction == Qt::Horizontal || (Keys & Qt::ShiftModifier);
    QScrollBar* Bar = Sideways ? HorizontalScrollBar : VerticalScrollBar;
    Bar->setValue(Bar->value() - Delta * WheelStep / 120);
}

// ---------------------------------------------------------------- panning

bool TApplicationForm::StartPan(Qt::MouseButton Button, int X, int Y) {
    const bool Pan = Button == Qt::MiddleButton || (Button == Qt::LeftButton && SpaceDown);
    if (!Pan || AppControl->AnimationFeature().IsRunning()) return false;
    Panning = true;
    PanFromX = X + HorizontalScrollBar->value();
    PanFromY = Y + VerticalScrollBar->value();
    return true;
}

bool TApplicationForm::MovePan(int X, int Y) {
    if (!Panning) return false;
    HorizontalScrollBar->setValue(PanFromX - X);
    VerticalScrollBar->setValue(PanFromY - Y);
    return true;
}

bool TApplicationForm::EndPan() {
    if (!Panning) return false;
    Panning = false;
    return true;
}

// ---------------------------------------------------------------- status bar

void TApplicationForm::UpdateStatusBar() {
    if (!StatusZoom || !AppControl) return;
    StatusZoom->setText(Q(ReplacePlaceholder(Text("status_zoom"), "#zoom#",
                                             std::to_string(ZoomPercent(AppControl->ViewFeature().Zoom())))));
    const TMachine* Machine = AppControl->Machine.get();
    if (!Machine) {
        StatusCounts->setText(Q(Text("status_nomachine")));
        StatusComplete->clear();
        StatusAlphabet->clear();
        StatusPosition->clear();
        return;
    }
    std::string Counts = ReplacePlaceholder(Text("status_counts"), "#states#", std::to_string(Machine->States.size()));
    Counts = ReplacePlaceholder(Counts, "#transitions#", std::to_string(Machine->Transitions.size()));
    StatusCounts->setText(Q(Counts));
    StatusComplete->setText(Q(Text(Machine->IsComplete() ? "status_complete" : "status_incomplete")));
    StatusAlphabet->setText(
        Q(ReplacePlaceholder(Text("feedback_status_alphabet"), "#symbols#", CompactSymbolText(Machine->Alphabet))));
}

void TApplicationForm::ShowPointerPosition(int X, int Y) {
    if (!StatusPosition || !AppControl || !AppControl->HasMachine()) return;
    const TViewMapping View = AppControl->ViewFeature().Mapping();
    std::string Position = ReplacePlaceholder(Text("status_position"), "#x#", std::to_string(View.ModelX(X)));
    StatusPosition->setText(Q(ReplacePlaceholder(Position, "#y#", std::to_string(View.ModelY(Y)))));
}
