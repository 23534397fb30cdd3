/*
 * Keeps the scroll bars and the viewer's offset in step, and shows the result in the status bar. A
 * bar that moves runs Scrolled, which passes the negated bar values to the viewer; a zoom or a fit
 * goes the other way, through ShowOffsets, which reads the viewer and sets the bars with their
 * signals blocked. Wheel scrolling and panning just set bar values and so take the first path. The
 * Create methods come first, since the rest uses their widgets without creating them, and Attach
 * then supplies the document and the viewer.
 */
#include "app/view_controls.h"
#include "app/qt_text.h"

#include <algorithm>
#include <cmath>

#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QStatusBar>

#include "app/document.h"
#include "app/view_feature.h"
#include "app/command_table.h"
#include "app/surface_widget.h"
#include "app/window_palette.h"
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


}  // namespace

TViewControls::TViewControls(QMainWindow& Window, TCommandActions& Commands, std::function<void()> Restyle)
    : Window(Window), Commands(Commands), Restyle(std::move(Restyle)) {}

// The viewer gets a callback holding this object's address, so that a fit moves the bars too.
// Detach has to clear it before these controls go away.
void TViewControls::Attach(TFeatureContext ContextValue, TViewFeature& ViewValue) {
    Context.emplace(std::move(ContextValue));
    Viewer = &ViewValue;
    Viewer->SetOnFitted([this] { ShowOffsets(); });
}

void TViewControls::Detach() {
    if (Viewer) Viewer->SetOnFitted(nullptr);
    Context.reset();
    Viewer = nullptr;
}

std::string TViewControls::Text(const std::string& Key) const {
    return Context ? Context->Text(Key) : std::string();
}

QMenu& TViewControls::CreateMenu(QMenuBar& Bar) {
    ViewMenu = Bar.addMenu(QString());
    Commands.Fill(*ViewMenu, {"zoomIn", "zoomOut", "zoomReset", "-", "zoomFit", "-", "stateNumbers"});
    return *ViewMenu;
}

void TViewControls::CreateSettings(QMenu& SettingsMenu) {
    Commands.Fill(SettingsMenu, {"compactLabels"});
    LookMenu = SettingsMenu.addMenu(QString());
    Commands.Fill(*LookMenu, {"lookClassic", "lookModern", "lookDark"});
}

void TViewControls::CreateScrollBars(QWidget& Parent) {
    Vertical = new QScrollBar(Qt::Vertical, &Parent);
    Horizontal = new QScrollBar(Qt::Horizontal, &Parent);
    for (QScrollBar* Bar : {Vertical, Horizontal}) {
        Bar->setRange(-ScrollReach, ScrollReach);
        Bar->setPageStep(0);
        Bar->setValue(0);
        Bar->setFocusPolicy(Qt::ClickFocus);
        // Connected after the starting range and value are set, so the setup itself does not run
        // Scrolled.
        QObject::connect(Bar, &QScrollBar::valueChanged, &Window, [this] { Scrolled(); });
    }
}

void TViewControls::CreateStatusBar(TApplicationImage& Surface) {
    Canvas = &Surface;
    StatusZoom = new QLabel(&Window);
    StatusPosition = new QLabel(&Window);
    StatusCounts = new QLabel(&Window);
    StatusComplete = new QLabel(&Window);
    StatusAlphabet = new QLabel(&Window);
    for (QLabel* Label : {StatusCounts, StatusComplete, StatusAlphabet}) Window.statusBar()->addWidget(Label);
    // Permanent widgets sit at the right end and stay visible while a temporary status message
    // covers the others.
    for (QLabel* Label : {StatusPosition, StatusZoom}) Window.statusBar()->addPermanentWidget(Label);
    Canvas->setMouseTracking(true);  // the pointer's position without a button
    Canvas->OnWheel = [this](int Delta, Qt::Orientation Direction, int X, int Y, Qt::KeyboardModifiers Keys) {
        Wheel(Delta, Direction, X, Y, Keys);
    };
}

// Needs CreateMenu and CreateSettings to have run, as both menus are made without a title and get
// it here. Calling it again after a change of language renews the texts.
void TViewControls::ApplyTexts() {
    ViewMenu->setTitle(Q(Text("menuview")));
    LookMenu->setTitle(Q(Text("menulook")));
    ApplyWindowLook();
    UpdateStatusBar();
}

void TViewControls::ApplyWindowLook() {
    // Viewer is set whenever Context is, so testing Context first keeps a detached window from
    // reaching through a null pointer.
    ApplyWindowPalette(Context && Viewer->Look() == 2);
    if (Restyle) Restyle();
}

bool TViewControls::IsScrollBar(const QObject* Object) const {
    // Without the first test, a null Object would match bars that are not created yet.
    return Object && (Object == Vertical || Object == Horizontal);
}

// ---------------------------------------------------------------- the view

void TViewControls::SyncView() {
    // Bars and offsets have opposite signs: a bar at 300 means an offset of -300, the drawing
    // shifted left by 300 pixels.
    Viewer->SetView(Canvas->width(), Canvas->height(), -Horizontal->value(), -Vertical->value());
}

void TViewControls::FitSurface() {
    Canvas->FitSurface();
    SyncView();
}

void TViewControls::UpdateSurface() {
    Viewer->RequestResize();
    Viewer->RequestRedraw();
}

void TViewControls::Scrolled() {
    // The bars exist before the controller does.
    if (!Context) return;
    SyncView();
    Viewer->RequestRedraw();
}

void TViewControls::ShowOffsets() {
    const TViewFeature& View = *Viewer;
    // The reach grows with the zoom: 20000 at 200 %, 5000 at 50 %.
    const int Reach = static_cast<int>(std::lround(ScrollReach * View.Zoom()));
    const int Values[] = {-View.OffsetX(), -View.OffsetY()};
    QScrollBar* Bars[] = {Horizontal, Vertical};
    for (int i = 0; i < 2; ++i) {
        // With signals on, setting the first bar would run Scrolled and hand the viewer a new
        // offset on one axis and the old one on the other. The single SyncView after the loop
        // passes both together.
        const QSignalBlocker Quiet(Bars[i]);
        // The range is widened to take in the value, which setValue would otherwise clamp. At 50 %
        // a value of 7000 gives the range -5000 to 7000.
        Bars[i]->setRange(std::min(-Reach, Values[i]), std::max(Reach, Values[i]));
        Bars[i]->setValue(Values[i]);
    }
    SyncView();
    Viewer->RequestRedraw();
    UpdateStatusBar();
}

void TViewControls::ZoomAbout(double Zoom, int X, int Y) {
    if (Context->Busy()) return;
    Viewer->SetZoom(Zoom, X, Y);
    ShowOffsets();
}

void TViewControls::Wheel(int Delta, Qt::Orientation Direction, int X, int Y, Qt::KeyboardModifiers Keys) {
    if (Delta == 0) return;
    if (Keys & Qt::ControlModifier) {
        const double Zoom = Viewer->Zoom();
        // Only the sign of Delta counts here: each event zooms by one step, however far the wheel
        // turned.
        ZoomAbout(Delta > 0 ? ZoomStepIn(Zoom) : ZoomStepOut(Zoom), X, Y);
        return;
    }
    // Shift turns the wheel sideways, as in most programs.
    const bool Sideways = Direction == Qt::Horizontal || (Keys & Qt::ShiftModifier);
    QScrollBar* Bar = Sideways ? Horizontal : Vertical;
    // Multiplying comes first because WheelStep / 120 is 0 in integers. A Delta of 120 lowers the
    // value by 60, one of -40 raises it by 20; the bar's signal then updates the view.
    Bar->setValue(Bar->value() - Delta * WheelStep / 120);
}

// ---------------------------------------------------------------- panning

bool TViewControls::MouseDown(Qt::MouseButton Button, int X, int Y) {
    const bool Pan = Button == Qt::MiddleButton || (Button == Qt::LeftButton && SpaceDown);
    if (!Pan || Context->Busy()) return false;
    Panning = true;
    // The sum of pointer and bar value stays constant during the drag, so the drawing follows the
    // pointer. Pressing at 200 with the bar at 50 stores 250; moving to 230 sets the bar to 20,
    // which shifts the drawing 30 to the right.
    PanFromX = X + Horizontal->value();
    PanFromY = Y + Vertical->value();
    return true;
}

bool TViewControls::MouseMove(int X, int Y) {
    // Space is not looked at again, so letting go of it during a drag does not end the panning;
    // MouseUp does.
    if (!Panning) {
        ShowPointerPosition(X, Y);
        return false;
    }
    Horizontal->setValue(PanFromX - X);
    Vertical->setValue(PanFromY - Y);
    return true;
}

bool TViewControls::MouseUp() {
    if (!Panning) return false;
    Panning = false;
    return true;
}

// ---------------------------------------------------------------- status bar

void TViewControls::UpdateStatusBar() {
    // StatusZoom stands for all the labels, which are created together. While detached, the labels
    // keep their last text.
    if (!StatusZoom || !Context) return;
    StatusZoom->setText(Q(ReplacePlaceholder(Text("status_zoom"), "#zoom#",
                                             std::to_string(ZoomPercent(Viewer->Zoom())))));
    const TMachine* Machine = Context->Document.Machine.get();
    // The zoom applies without a machine too, so it is already set; labels that describe a machine
    // are emptied rather than left with old values.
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

void TViewControls::ShowPointerPosition(int X, int Y) {
    if (!StatusPosition || !Context || !Context->Document.Machine) return;
    // One mapping serves both coordinates, so x and y come from the same zoom and offset.
    const TViewMapping View = Viewer->Mapping();
    std::string Position = ReplacePlaceholder(Text("status_position"), "#x#", std::to_string(View.ModelX(X)));
    StatusPosition->setText(Q(ReplacePlaceholder(Position, "#y#", std::to_string(View.ModelY(Y)))));
}
