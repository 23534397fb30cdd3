// The window's view: the View menu (zoom, fit), zooming with Ctrl and the
// wheel, panning with the middle button or Space and the left button, the
// scroll bars at the zoom, and the status bar.
#include <algorithm>
#include <cmath>

#include <QAction>
#include <QActionGroup>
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
    const auto Item = [this](QMenu* Menu, void (TApplicationForm::*Handler)()) {
        QAction* Action = Menu->addAction(QString());
        connect(Action, &QAction::triggered, this, [this, Handler] { (this->*Handler)(); });
        return Action;
    };
    MMView = Bar->addMenu(QString());
    MMZoomIn = Item(MMView, &TApplicationForm::MMZoomInClick);
    // Ctrl+= too: on many keyboards the plus needs Shift.
    MMZoomIn->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)});
    MMZoomOut = Item(MMView, &TApplicationForm::MMZoomOutClick);
    MMZoomOut->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Minus));
    MMZoomReset = Item(MMView, &TApplicationForm::MMZoomResetClick);
    MMZoomReset->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_0));
    MMView->addSeparator();
    MMZoomFit = Item(MMView, &TApplicationForm::MMZoomFitClick);
    MMZoomFit->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));
    MMView->addSeparator();
    MMStateNumbers = MMView->addAction(QString());
    MMStateNumbers->setCheckable(true);
    connect(MMStateNumbers, &QAction::triggered, this, [this](bool On) { AppControl->SetStateNumbers(On); });
}

void TApplicationForm::CreateViewSettings() {
    MMCompactLabels = MMSettings->addAction(QString());
    MMCompactLabels->setCheckable(true);
    connect(MMCompactLabels, &QAction::triggered, this, [this] { MMCompactLabelsClick(); });
    MMLook = MMSettings->addMenu(QString());
    auto* Looks = new QActionGroup(MMLook);
    for (int Index = 0; Index < 3; ++Index) {
        MMLooks[Index] = MMLook->addAction(QString());
        MMLooks[Index]->setCheckable(true);
        Looks->addAction(MMLooks[Index]);
        connect(MMLooks[Index], &QAction::triggered, this, [this, Index] {
            AppControl->SetLook(Index);
            ApplyWindowLook();
        });
    }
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
    MMView->setTitle(Q(Text("menuview")));
    MMZoomIn->setText(Q(Text("menuzoomin")));
    MMZoomOut->setText(Q(Text("menuzoomout")));
    MMZoomReset->setText(Q(Text("menuzoomreset")));
    MMZoomFit->setText(Q(Text("menuzoomfit")));
    MMCompactLabels->setText(Q(Text("menucompactlabels")));
    MMCompactLabels->setChecked(AppControl->CompactLabels);
    MMStateNumbers->setText(Q(Text("menustatenumbers")));
    MMStateNumbers->setChecked(AppControl->StateNumbers);
    MMLook->setTitle(Q(Text("menulook")));
    static const char* const LookKeys[3] = {"menulookclassic", "menulookmodern", "menulookdark"};
    for (int Index = 0; Index < 3; ++Index) {
        MMLooks[Index]->setText(Q(Text(LookKeys[Index])));
        MMLooks[Index]->setChecked(AppControl->Look == Index);
    }
    ApplyWindowLook();
    UpdateStatusBar();
}

// Dark darkens the whole window, not only the drawing.
void TApplicationForm::ApplyWindowLook() {
    ApplyWindowPalette(AppControl->Look == 2);
    RestyleVerdictBar();
}

// ---------------------------------------------------------------- zoom

void TApplicationForm::ZoomAbout(double Zoom, int X, int Y) {
    if (AppControl->Anim.Running) return;
    AppControl->SetZoom(Zoom, X, Y);
    ShowViewOffsets();
}

void TApplicationForm::MMZoomInClick() {
    ZoomAbout(ZoomStepIn(AppControl->GetZoom()), ApplicationImage->width() / 2, ApplicationImage->height() / 2);
}

void TApplicationForm::MMZoomOutClick() {
    ZoomAbout(ZoomStepOut(AppControl->GetZoom()), ApplicationImage->width() / 2, ApplicationImage->height() / 2);
}

void TApplicationForm::MMZoomResetClick() {
    ZoomAbout(1.0, ApplicationImage->width() / 2, ApplicationImage->height() / 2);
}

void TApplicationForm::MMZoomFitClick() {
    if (AppControl->Anim.Running) return;
    AppControl->FitMachine();
    ShowViewOffsets();
}

void TApplicationForm::MMCompactLabelsClick() {
    AppControl->SetCompactLabels(MMCompactLabels->isChecked());
}

// The controller moved the view (zoom, fit): the scroll bars follow, reaching
// as far in model units as at 100 %, and always as far as the view is.
void TApplicationForm::ShowViewOffsets() {
    const int Reach = static_cast<int>(std::lround(ScrollReach * AppControl->GetZoom()));
    const int Values[] = {-AppControl->OffsetX.load(), -AppControl->OffsetY.load()};
    QScrollBar* Bars[] = {SBHorizontal, SBVertical};
    for (int i = 0; i < 2; ++i) {
        const QSignalBlocker Quiet(Bars[i]);
        Bars[i]->setRange(std::min(-Reach, Values[i]), std::max(Reach, Values[i]));
        Bars[i]->setValue(Values[i]);
    }
    SetViewCurrent();
    AppControl->RequestRedraw();
    UpdateStatusBar();
}

void TApplicationForm::ApplicationImageWheel(int Delta, Qt::Orientation Direction, int X, int Y,
                                             Qt::KeyboardModifiers Keys) {
    if (Delta == 0) return;
    if (Keys & Qt::ControlModifier) {
        const double Zoom = AppControl->GetZoom();
        ZoomAbout(Delta > 0 ? ZoomStepIn(Zoom) : ZoomStepOut(Zoom), X, Y);
        return;
    }
    // Shift turns the wheel sideways, as in most programs.
    const bool Sideways = Direction == Qt::Horizontal || (Keys & Qt::ShiftModifier);
    QScrollBar* Bar = Sideways ? SBHorizontal : SBVertical;
    Bar->setValue(Bar->value() - Delta * WheelStep / 120);
}

// ---------------------------------------------------------------- panning

bool TApplicationForm::StartPan(Qt::MouseButton Button, int X, int Y) {
    const bool Pan = Button == Qt::MiddleButton || (Button == Qt::LeftButton && SpaceDown);
    if (!Pan || AppControl->Anim.Running) return false;
    Panning = true;
    PanFromX = X + SBHorizontal->value();
    PanFromY = Y + SBVertical->value();
    return true;
}

bool TApplicationForm::MovePan(int X, int Y) {
    if (!Panning) return false;
    SBHorizontal->setValue(PanFromX - X);
    SBVertical->setValue(PanFromY - Y);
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
                                             std::to_string(ZoomPercent(AppControl->GetZoom())))));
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
    const TViewMapping View = AppControl->View();
    std::string Position = ReplacePlaceholder(Text("status_position"), "#x#", std::to_string(View.ModelX(X)));
    StatusPosition->setText(Q(ReplacePlaceholder(Position, "#y#", std::to_string(View.ModelY(Y)))));
}
