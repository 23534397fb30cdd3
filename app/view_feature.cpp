// The view: drawing the surface (background, grid, machine, overlays), the
// display choices, zooming and fitting.
#include "app/view_feature.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include <QImage>
#include <QPainter>

#include "app/document.h"
#include "app/machine_shape.h"
#include "app/message_renderer.h"
#include "app/settings.h"
#include "app/zoom.h"
#include "model/machine.h"
#include "render/animation.h"
#include "render/graphic_library.h"
#include "render/machine_painter.h"
#include "render/renderer.h"
#include "render/theme.h"

namespace {

constexpr int GridCell = 20;
constexpr int GridMajor = 200;
// Room around the states' centres when fitting: a state's picture and a
// loop or label beside it.
constexpr double FitMargin = 60.0;

}  // namespace

TViewFeature::TViewFeature(TFeatureContext Context, TAppRegistry& Settings, TRenderer& Renderer,
                           const std::unique_ptr<TGraphicLibrary>& Library, const TSelection& Selection, QImage* Image)
    : Context(std::move(Context)),
      Settings(Settings),
      Renderer(Renderer),
      Library(Library),
      Selection(Selection),
      Image(Image) {
    const auto Text = [this](const std::string& Key) { return this->Context.Text(Key); };
    // Showing an overlay queues its first pulse step, so the renderer exists
    // first; the step runs once the thread is started.
    NoMachine = std::make_unique<TApplicationMessageRenderer>("msg_error_no_machine", 2, &Renderer, Text);
    NoMachine->SetVisible(true);
    Incomplete = std::make_unique<TApplicationMessageRenderer>("msg_error_machine_incomplete", 2, &Renderer, Text);
    Sentence = std::make_unique<TApplicationMessageRenderer>("  ", 0, &Renderer, Text);
    SnapToGridValue = Settings.ReadBool("snaptogrid");
    // Stored as the choice against ranges, so a first start shows them.
    CompactLabelsValue = !Settings.ReadBool("plainlabels");
    LookValue = static_cast<int>(LookFromNumber(Settings.ReadInteger("look")));
    StateNumbersValue = Settings.ReadBool("statenumbers");
    ApplyDisplayChoices();
    ApplyLookToMessages();
}

TViewFeature::~TViewFeature() = default;

// ---------------------------------------------------------------- drawing

void TViewFeature::RequestRedraw() {
    Renderer.RequestRedraw();
}

void TViewFeature::RequestResize() {
    Renderer.RequestResize();
}

void TViewFeature::SetOnResize(std::function<void()> Handler) {
    OnResize = Handler;
    Renderer.SetOnResize(std::move(Handler));
}

void TViewFeature::Draw() {
    if (OnResize) OnResize();
    if (Image && !Image->isNull()) {
        const TMachine* Machine = Context.Document.Machine.get();
        QPainter Canvas(Image);
        Canvas.fillRect(Image->rect(), ThemeOf(LookFromNumber(LookValue)).Background);
        DrawGrid(Canvas);
        if (Machine) {
            ApplyDisplayChoices();
            // The coloured classes belong to the machine they were found in.
            if (!DisplayValue.StateClassFills.empty() && MachineShape(*Machine) != DisplayValue.ClassShape)
                DisplayValue.StateClassFills.clear();
            Context.Document.TellBeforeDraw();
            const std::optional<TAnimationMarker> Shown = Marker ? Marker->Marker() : std::nullopt;
            PaintMachine(Canvas, *Machine, Mapping(), DisplayValue, Library.get(), &Selection,
                         Shown ? &*Shown : nullptr);
        }
        NoMachine->Render(Canvas);
        Incomplete->Render(Canvas);
        if (Machine && Marker)
            Sentence->SetText(Context.Text("anim_remaining_sentence") + ": " + Marker->RemainingSentence());
        Sentence->Render(Canvas);
    }
    if (OnSurfaceDrawn) OnSurfaceDrawn();
}

void TViewFeature::DrawGrid(QPainter& Canvas) const {
    const int W = ViewWidth, H = ViewHeight;
    // The axes run through the model's origin, wherever the view puts it.
    const TViewMapping View = Mapping();
    const int AX = View.OriginX(), AY = View.OriginY();
    // k counts cells from the axis.
    const TTheme& Theme = ThemeOf(LookFromNumber(LookValue));
    const auto LineColour = [&Theme](std::int64_t k) {
        if (k == 0 && Theme.Axes) return QColor(0, 0, 0);
        if (k * GridCell % GridMajor == 0) return Theme.GridMajor;
        return Theme.GridMinor;
    };
    // One-pixel lines from end to end inclusive, drawn as filled strips: the
    // same pixels as a one-pixel pen, at a fraction of the cost, which the
    // pulsing overlays pay 25 times a second.
    const auto Vertical = [&](int X, const QColor& Colour) { Canvas.fillRect(QRect(X, 0, 1, H + 1), Colour); };
    const auto Horizontal = [&](int Y, const QColor& Colour) { Canvas.fillRect(QRect(0, Y, W + 1, 1), Colour); };
    // Lines every GridCell model units, at whatever size the zoom gives a
    // cell; at 100 % they fall on the same whole pixels as ever.
    const double Cell = View.Length(GridCell);
    const auto Lines = [Cell](int Axis, int Extent, auto Draw) {
        const auto First = static_cast<std::int64_t>(std::floor(-Axis / Cell)) - 1;
        const auto Last = static_cast<std::int64_t>(std::ceil((Extent - Axis) / Cell)) + 1;
        for (std::int64_t k = First; k <= Last; ++k)
            Draw(Axis + static_cast<int>(std::nearbyint(static_cast<double>(k) * Cell)), k);
    };
    Lines(AX, W, [&](int X, std::int64_t k) { Vertical(X, LineColour(k)); });
    Lines(AY, H, [&](int Y, std::int64_t k) { Horizontal(Y, LineColour(k)); });
    if (!Theme.Axes) return;
    Vertical(AX, QColor(0, 0, 0));
    Horizontal(AY, QColor(0, 0, 0));
}

// ---------------------------------------------------------------- geometry

void TViewFeature::SetView(int Width, int Height, int NewOffsetX, int NewOffsetY) {
    ViewWidth = Width;
    ViewHeight = Height;
    // While an animation runs the view follows its marker.
    if (!Context.Busy()) {
        OffsetXValue.store(NewOffsetX);
        OffsetYValue.store(NewOffsetY);
    }
}

TViewMapping TViewFeature::Mapping() const {
    return TViewMapping::ForView(ViewWidth, ViewHeight, OffsetXValue.load(), OffsetYValue.load(), ZoomValue.load());
}

void TViewFeature::SetZoom(double NewZoom, int AnchorX, int AnchorY) {
    if (Context.Busy()) return;  // the view belongs to the marker meanwhile
    NewZoom = ClampZoom(NewZoom);
    const double OldZoom = ZoomValue.load();
    if (NewZoom == OldZoom) return;
    OffsetXValue.store(OffsetForZoom(ViewWidth, OffsetXValue.load(), AnchorX, OldZoom, NewZoom));
    OffsetYValue.store(OffsetForZoom(ViewHeight, OffsetYValue.load(), AnchorY, OldZoom, NewZoom));
    ZoomValue.store(NewZoom);
}

void TViewFeature::FitMachine(double MaxZoom) {
    const TMachine* Machine = Context.Document.Machine.get();
    if (!Machine || Machine->States.empty() || Context.Busy() || ViewWidth <= 0 || ViewHeight <= 0) return;
    double Left = INT_MAX, Top = INT_MAX, Right = INT_MIN, Bottom = INT_MIN;
    for (const auto& State : Machine->States) {
        Left = std::min(Left, static_cast<double>(State->X));
        Right = std::max(Right, static_cast<double>(State->X));
        Top = std::min(Top, static_cast<double>(State->Y));
        Bottom = std::max(Bottom, static_cast<double>(State->Y));
    }
    const double Width = Right - Left + 2 * FitMargin, Height = Bottom - Top + 2 * FitMargin;
    const double NewZoom = std::clamp(std::min(ViewWidth / Width, ViewHeight / Height), MinZoom, MaxZoom);
    ZoomValue.store(NewZoom);
    // The machine's middle at the view's centre.
    OffsetXValue.store(static_cast<int>(std::nearbyint(-(Left + Right) / 2 * NewZoom)));
    OffsetYValue.store(static_cast<int>(std::nearbyint(-(Top + Bottom) / 2 * NewZoom)));
    if (OnFitted) OnFitted();
}

void TViewFeature::Reset() {
    ZoomValue.store(1.0);
    OffsetXValue.store(0);
    OffsetYValue.store(0);
}

void TViewFeature::CentreOn(int X, int Y) {
    // Bounded like every surface position, so a state at the end of the
    // 32-bit range neither overflows here nor in the view's own sums.
    const TViewMapping FromOrigin(0, 0, ZoomValue.load());
    OffsetXValue.store(-FromOrigin.SurfaceX(X));
    OffsetYValue.store(-FromOrigin.SurfaceY(Y));
}

// ---------------------------------------------------------------- choices

void TViewFeature::SetLook(int Value) {
    Value = static_cast<int>(LookFromNumber(Value));
    if (Value == LookValue) return;
    LookValue = Value;
    Settings.WriteInteger("look", Value);
    ApplyLookToMessages();
    ApplyDisplayChoices();
    RequestRedraw();
}

void TViewFeature::SetStateNumbers(bool Value) {
    if (Value == StateNumbersValue) return;
    StateNumbersValue = Value;
    Settings.WriteBool("statenumbers", Value);
    ApplyDisplayChoices();
    RequestRedraw();
}

void TViewFeature::SetCompactLabels(bool Value) {
    if (Value == CompactLabelsValue) return;
    CompactLabelsValue = Value;
    Settings.WriteBool("plainlabels", !Value);
    ApplyDisplayChoices();
    RequestRedraw();
}

void TViewFeature::SetSnapToGrid(bool Value) {
    if (Value == SnapToGridValue) return;
    SnapToGridValue = Value;
    Settings.WriteBool("snaptogrid", Value);
}

void TViewFeature::ApplyLookToMessages() {
    const TTheme* Badge = LookValue == static_cast<int>(TLook::Classic) ? nullptr : &ThemeOf(LookFromNumber(LookValue));
    for (TApplicationMessageRenderer* Message : {NoMachine.get(), Incomplete.get(), Sentence.get()})
        if (Message) Message->SetBadge(Badge);
}

// Every machine shown, however it was made, is drawn and picked by these.
void TViewFeature::ApplyDisplayChoices() {
    const TTheme& Theme = ThemeOf(LookFromNumber(LookValue));
    DisplayValue.CompactLabels = CompactLabelsValue;
    DisplayValue.Look = Theme.Look;
    DisplayValue.StateNumbers = StateNumbersValue;
    DisplayValue.PickRadius = Theme.PickRadius;
}

// ---------------------------------------------------------------- marks and overlays

void TViewFeature::SetCoverage(const std::vector<std::uint8_t>* Transitions, const std::vector<std::uint8_t>* States) {
    DisplayValue.CoveredTransitions = Transitions;
    DisplayValue.CoveredStates = States;
}

void TViewFeature::SetStateClasses(std::vector<int> Fills, std::uint64_t Shape) {
    DisplayValue.StateClassFills = std::move(Fills);
    DisplayValue.ClassShape = Shape;
}

void TViewFeature::SetNamedStates(std::vector<std::uint8_t> Named) {
    if (Named == DisplayValue.NamedStates) return;
    DisplayValue.NamedStates = std::move(Named);
    RequestRedraw();
}

void TViewFeature::ForgetMachineMarks() {
    SetCoverage(nullptr, nullptr);
    SetStateClasses({}, 0);
    DisplayValue.NamedStates.clear();
}

void TViewFeature::ShowNoMachine(bool Value) {
    NoMachine->SetVisible(Value);
}

void TViewFeature::ShowIncomplete(bool Value) {
    Incomplete->SetVisible(Value);
}

void TViewFeature::ShowSentence(bool Value) {
    Sentence->SetVisible(Value);
}
