/*
 * Renders a machine to PNG, SVG or PDF bytes in memory. An export first copies the machine under
 * the machine lock, then measures that copy and paints it, so the measured area and the painted
 * content come from the same data. The measured box decides both whether the export is refused and
 * how the origin is shifted, so that the area's top left corner lands at the canvas's zero point.
 * Each format then sets up its own device over one shared buffer, and the painter has to finish
 * before that buffer is read.
 */
#include "interop/picture_export.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <utility>

#include <QBuffer>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgGenerator>

#include "render/display_options.h"
#include "render/graphic_library.h"
#include "render/machine_painter.h"
#include "render/primitives.h"
#include "render/theme.h"
#include "render/view_mapping.h"

namespace {

// The vector formats are painted at this zoom: the drawing paints its
// pictures as vectors at any zoom but 100 %, and the labels, which it
// draws as images, keep four pixels per unit when the page is enlarged.
constexpr double VectorScale = 4.0;
constexpr double ScreenDpi = 96.0;  // one model unit is one pixel of the screen

// Sizes of the drawn pictures (graphics/common.glc), in model units.
constexpr int StateRadius = 21;
constexpr int ArrowHeadRadius = 8;
// Negative is left and up: at angle 0 the box reaches 45 units above the state's centre and 1
// below it.
constexpr int StartLeft = -10, StartTop = -45, StartRight = 11, StartBottom = 1;  // about the state
// The vector looks' first-state arrow: its tail beyond the state's edge.
constexpr double VectorArrowTail = 32.0;

// The drawn labels' font (render/machine_drawing.cpp) at 100 %.
QFont LabelFont() {
    QFont Font(QStringLiteral("Courier New"));
    // A size in pixels, unlike one in points, doesn't change with the resolution of the device.
    Font.setPixelSize(16);
    // Where Courier New is not installed, the hint makes Qt look for another typewriter face.
    Font.setStyleHint(QFont::TypeWriter);
    return Font;
}

// A box that grows to hold each point added. It keeps fractions; rounding outwards and the margin
// come only when a size or rectangle is asked for.
class TBounds {
public:
    void Add(double X, double Y) {
        // The first point sets all four sides. Without this the initial zeros would count as a
        // point and stretch every box to the origin.
        if (Empty) {
            Left = Right = X;
            Top = Bottom = Y;
            Empty = false;
            return;
        }
        Left = std::min(Left, X);
        Right = std::max(Right, X);
        Top = std::min(Top, Y);
        Bottom = std::max(Bottom, Y);
    }
    // Two opposite corners of the square around the circle are enough to cover it.
    void Add(double X, double Y, double Radius) {
        Add(X - Radius, Y - Radius);
        Add(X + Radius, Y + Radius);
    }
    // The size with the margins, unclamped: what a refusal names.
    double Width(int Margin) const { return Empty ? 2.0 * Margin : std::ceil(Right) - std::floor(Left) + 2.0 * Margin; }
    double Height(int Margin) const { return Empty ? 2.0 * Margin : std::ceil(Bottom) - std::floor(Top) + 2.0 * Margin; }

    // Left 3.2 and Right 10.5 with a margin of 10 give L = 3 - 10 = -7 and R = 11 + 10 = 21, so a
    // width of 28, the same as Width gives while nothing is clamped.
    QRect Rect(int Margin) const {
        // With nothing drawn the result is a square of margins about the origin, which agrees with
        // Width and Height.
        if (Empty) return QRect(-Margin, -Margin, 2 * Margin, 2 * Margin);
        // Converting a double outside the range of int is undefined, so the sides are limited
        // first. Their difference can still reach 4e9, hence the second limit on W and H.
        const auto Clamp = [](double V) { return std::clamp(V, -2e9, 2e9); };
        const double L = std::floor(Clamp(Left)) - Margin, T = std::floor(Clamp(Top)) - Margin;
        const double R = std::ceil(Clamp(Right)) + Margin, B = std::ceil(Clamp(Bottom)) + Margin;
        const double W = std::min(R - L, 2e9), H = std::min(B - T, 2e9);
        return QRect(static_cast<int>(L), static_cast<int>(T), static_cast<int>(W), static_cast<int>(H));
    }

private:
    bool Empty = true;
    double Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// The start picture's corners turned clockwise by Angle about the state;
// the vector looks' arrow begins Reach units from the state's centre.
void AddStartArrow(TBounds& Bounds, const TState& First, double Angle, double Reach) {
    if (!std::isfinite(Angle)) Angle = 0;
    const double T = Angle * M_PI / 180.0, C = std::cos(T), S = std::sin(T);
    // At 90 degrees C is 0 and S is 1, so the corner (-10, -45) goes to (45, -10): what was above
    // the state is now to its right. A Reach of 0 gives points between the top and bottom corners,
    // which add nothing to the box.
    for (int X : {StartLeft, StartRight})
        for (double Y : {double(StartTop), double(StartBottom), -Reach})
            Bounds.Add(First.X + X * C - Y * S, First.Y + X * S + Y * C);
}

std::string FormatName(TPictureFormat Format) {
    switch (Format) {
        case TPictureFormat::Png: return "PNG";
        case TPictureFormat::Svg: return "SVG";
        case TPictureFormat::Pdf: return "PDF";
    }
    return "picture";
}

QColor Background(const TPictureOptions& Options) {
    return ThemeOf(LookFromNumber(Options.Look)).Background;
}

// The generator gives the size in millimetres, which readers turn back at
// different resolutions; in pixels the picture opens at the drawing's size.
std::string SizeInPixels(std::string Svg, const QSize& Size) {
    // Only the opening svg tag is edited; without a complete one the text is returned as it came.
    const std::size_t Start = Svg.find("<svg");
    const std::size_t End = Start == std::string::npos ? Start : Svg.find('>', Start);
    if (End == std::string::npos) return Svg;
    // The space before each name keeps a longer attribute that ends the same way, such as
    // stroke-width, from matching.
    for (const auto& [Name, Value] : {std::pair<std::string, int>{" width=\"", Size.width()},
                                      std::pair<std::string, int>{" height=\"", Size.height()}}) {
        const std::size_t At = Svg.find(Name, Start);
        if (At == std::string::npos || At > End) continue;
        // The whole value between the quotes is replaced, unit included: for a drawing 100 units
        // wide, "26.4583mm" becomes "100". An attribute that isn't found in the tag is left out,
        // and the other is still handled.
        const std::size_t From = At + Name.size(), To = Svg.find('"', From);
        if (To == std::string::npos || To > End) continue;
        Svg.replace(From, To - From, std::to_string(Value));
    }
    return Svg;
}

void PaintBackground(QPainter& Canvas, const QRect& Area, const TPictureOptions& Options) {
    if (!Options.Transparent) Canvas.fillRect(Area, Background(Options));
}

}  // namespace

// The lock is held for the whole copy, so states and transitions belong to one moment. The caller
// owns the result; Library is handed on to the new objects as a plain pointer.
std::unique_ptr<TMachine> CopyForDrawing(const TMachine& Machine, const TPictureSource* Library) {
    TMachineGuard Guard(MachineLock());
    auto Copy = std::make_unique<TMachine>(Machine.Alphabet, Library);
    Copy->FirstStateArrowAngle = Machine.FirstStateArrowAngle;
    // Maps each original state to its copy. All states are copied before any transition, because a
    // transition may point to a state later in the list.
    std::unordered_map<const TState*, TState*> States;
    Copy->States.reserve(Machine.States.size());
    for (const auto& State : Machine.States) {
        auto New = std::make_unique<TState>(State->X, State->Y, Library);
        New->Kind = State->Kind;
        States.emplace(State.get(), New.get());
        Copy->States.push_back(std::move(New));
    }
    std::unordered_map<const TTransition*, TTransition*> Transitions;
    for (const auto& State : Machine.States) {
        for (const auto& Transition : State->Transitions) {
            const auto Source = States.find(Transition->Source), Target = States.find(Transition->Target);
            // A transition with an end outside the machine's states has nothing to connect in the
            // copy and is dropped.
            if (Source == States.end() || Target == States.end()) continue;
            auto New = std::make_unique<TTransition>(Source->second, Target->second, Library);
            New->Kind = Transition->Kind;
            New->Symbols = Transition->Symbols;
            New->Angle = Transition->Angle;
            New->Radius = Transition->Radius;
            New->ShowLabel = Transition->ShowLabel;
            Transitions.emplace(Transition.get(), New.get());
            // The source state takes ownership here; the map keeps a plain pointer for the
            // machine's own list.
            Source->second->AttachTransition(std::move(New));
        }
    }
    Copy->Transitions.reserve(Transitions.size());
    // That list is rebuilt in the original's order, without the transitions dropped above.
    for (const TTransition* Transition : Machine.Transitions)
        if (auto Found = Transitions.find(Transition); Found != Transitions.end()) Copy->Transitions.push_back(Found->second);
    return Copy;
}

namespace {

// Collects everything the drawing may cover, in model units and without a margin. The look
// matters, since it changes the states' size, the start arrow's length and the labels' places.
TBounds DrawingBounds(const TMachine& Machine, bool CompactLabels, int Look) {
    TMachineGuard Guard(MachineLock());
    TBounds Bounds;
    // The vector looks draw larger states, with their outline's width.
    const TTheme& Theme = ThemeOf(LookFromNumber(Look));
    const double Radius = std::max<double>(StateRadius, Theme.StateRadius + Theme.SelectedLineWidth);
    for (const auto& State : Machine.States) Bounds.Add(State->X, State->Y, Radius);
    if (!Machine.States.empty())
        AddStartArrow(Bounds, *Machine.States.front(), Machine.FirstStateArrowAngle,
                      Theme.Look == TLook::Classic ? 0.0 : Theme.StateRadius + VectorArrowTail);

    static const QImage Probe(1, 1, QImage::Format_RGB32);  // the drawing measures text on an image too
    const QFontMetrics Metrics(LabelFont(), &Probe);
    // The vector looks slide labels off states and other labels.
    const auto Slid = Theme.Look == TLook::Classic ? nullptr : VectorLabelCentres(Machine, Theme, CompactLabels);
    // Index also selects the label's centre in Slid, so skipped transitions must still be counted.
    for (std::size_t Index = 0; Index < Machine.Transitions.size(); ++Index) {
        const TTransition* Transition = Machine.Transitions[Index];
        if (!Transition->Source || !Transition->Target) continue;
        if (Transition->IsLoop()) {
            // The loop's centre is relative to its state, so the state's position is added.
            const TModelPoint Centre = Transition->LoopCentre();
            Bounds.Add(double(Transition->Source->X) + Centre.X, double(Transition->Source->Y) + Centre.Y,
                       std::abs(double(Transition->Radius)) + 2);
        } else {
            // An arrow is measured at its anchors 1 to 3, with room for an arrowhead around each.
            // This Index hides the outer one only inside the loop; the label below uses the outer
            // one again.
            for (int Index = 1; Index <= 3; ++Index) {
                int X, Y;
                Transition->ArrowAnchor(Index, X, Y);
                Bounds.Add(X, Y, ArrowHeadRadius);
            }
        }
        if (!Transition->ShowLabel) continue;
        int X, Y;
        Transition->LabelAnchor(X, Y);
        // The anchor stands for the Classic look; in the others the slid centre replaces it.
        if (Slid) X = (*Slid)[Index].X, Y = (*Slid)[Index].Y;
        const QSize Extent = TextExtent(Metrics, Transition->LabelText(Machine.Alphabet, CompactLabels));
        // The box depends on whether the anchor is odd or even, and its sides are added to the
        // even number at or below the anchor: 7 gives parity 1 and base 6, -3 gives 1 and -4. One
        // more unit is added on each side.
        const TLabelBox Box = LabelBox(Extent.width(), Extent.height(), 1, X & 1, Y & 1);
        Bounds.Add(double(X) - (X & 1) + Box.Left - 1, double(Y) - (Y & 1) + Box.Top - 1);
        Bounds.Add(double(X) - (X & 1) + Box.Right + 1, double(Y) - (Y & 1) + Box.Bottom + 1);
    }
    return Bounds;
}

}  // namespace

QRect PictureBounds(const TMachine& Machine, bool CompactLabels, int Look) {
    return DrawingBounds(Machine, CompactLabels, Look).Rect(PictureMargin);
}

// On failure the result is false, Error holds the reason and Bytes is empty. On success Error is
// left as it was.
bool ExportMachinePicture(const TMachine& Machine, const TGraphicLibrary& Library, const TPictureOptions& Options,
                          std::string& Bytes, std::string& Error) {
    Bytes.clear();
    auto Copy = CopyForDrawing(Machine, &Library);
    TDisplayOptions Display;
    Display.Look = LookFromNumber(Options.Look);
    Display.CompactLabels = Options.CompactLabels;
    Display.StateNumbers = Options.StateNumbers;
    const auto Paint = [&](QPainter& Canvas, const TViewMapping& View) {
        PaintMachine(Canvas, *Copy, View, Display, &Library);
    };
    const TBounds Drawn = DrawingBounds(*Copy, Options.CompactLabels, Options.Look);
    const QRect Area = Drawn.Rect(PictureMargin);
    const double Width = Drawn.Width(PictureMargin), Height = Drawn.Height(PictureMargin);
    // The test uses the unclamped sizes; Area is limited to 2e9 and could name a wrong size in the
    // message.
    if (Width > MaxPictureSide || Height > MaxPictureSide) {
        // The sizes are whole already, but std::to_string would print a double with six decimals.
        const auto Whole = [](double V) { return std::to_string(static_cast<long long>(V)); };
        Error = "the drawing is too large for a picture (" + Whole(Width) + " x " + Whole(Height) +
                " units; at most " + std::to_string(MaxPictureSide) + " a side)";
        return false;
    }

    // The drawing's surface reaches only so far from the model's origin.
    const double Zoom = Options.Format == TPictureFormat::Png ? Options.Scale : VectorScale;
    // QRect::right() and bottom() name the last unit inside, so 1 is added to reach the edge: left
    // -10 and width 30 give right 19 and edge 20.
    const double Farthest = std::max({std::abs(double(Area.left())), std::abs(double(Area.right()) + 1),
                                      std::abs(double(Area.top())), std::abs(double(Area.bottom()) + 1)});
    // At the vector zoom of 4 the drawing must stay within SurfaceLimit units of the origin; a PNG
    // at 1x may reach four times as far.
    if (Farthest * Zoom >= double(4 * SurfaceLimit)) {
        Error = "the drawing lies too far from the origin for a picture";
        return false;
    }

    // Declared outside the switch so that it outlives the generator and the writer, which hold a
    // pointer to it.
    QBuffer Buffer;
    Buffer.open(QIODevice::WriteOnly);
    switch (Options.Format) {
        case TPictureFormat::Png: {
            const int Scale = Options.Scale;
            if (Scale != 1 && Scale != 2 && Scale != 4) {
                Error = "a PNG picture is made at 1x, 2x or 4x";
                return false;
            }
            // The product needs 64 bits: 60000 x 60000 is 3.6e9, beyond an int.
            const long long W = static_cast<long long>(Area.width()) * Scale;
            const long long H = static_cast<long long>(Area.height()) * Scale;
            if (W * H > MaxPicturePixels) {
                Error = "the picture would have too many pixels (" + std::to_string(W) + " x " + std::to_string(H) +
                        ")";
                return false;
            }
            QImage Picture(static_cast<int>(W), static_cast<int>(H), QImage::Format_ARGB32_Premultiplied);
            // QImage reports a failed allocation by being null, not by an exception.
            if (Picture.isNull()) {
                Error = "there is not enough memory for the picture";
                return false;
            }
            // A new QImage holds undefined pixels, so it has to be filled even when the background
            // is transparent.
            Picture.fill(Options.Transparent ? QColor(Qt::transparent) : Background(Options));
            // The picture prints at the size the drawing has on the screen.
            const int DotsPerMetre = static_cast<int>(std::lround(ScreenDpi * Scale / 0.0254));
            // At 1x, 96 / 0.0254 = 3779.5 is rounded to 3780 dots per metre.
            Picture.setDotsPerMeterX(DotsPerMetre);
            Picture.setDotsPerMeterY(DotsPerMetre);
            {
                // The inner block ends the painter before the image is saved.
                QPainter Canvas(&Picture);
                // The offset brings the area's corner to pixel 0: with left -31 at 2x it is 62,
                // and -31 * 2 + 62 = 0.
                Paint(Canvas, TViewMapping(-Area.left() * Scale, -Area.top() * Scale, Scale));
            }
            if (!Picture.save(&Buffer, "PNG")) {
                Error = "the PNG picture could not be encoded";
                return false;
            }
            break;
        }
        case TPictureFormat::Svg: {
            QSvgGenerator Generator;
            Generator.setOutputDevice(&Buffer);
            Generator.setResolution(static_cast<int>(ScreenDpi));
            Generator.setSize(Area.size());
            // The view box has four steps per unit while the size stays in units: a 100 x 50
            // drawing is painted on 400 x 200 and shown at 100 x 50.
            Generator.setViewBox(QRect(0, 0, static_cast<int>(Area.width() * VectorScale),
                                       static_cast<int>(Area.height() * VectorScale)));
            Generator.setTitle(QStringLiteral("Machine"));
            QPainter Canvas;
            if (!Canvas.begin(&Generator)) {
                Error = "the SVG picture could not be started";
                return false;
            }
            PaintBackground(Canvas, Generator.viewBox(), Options);
            Paint(Canvas, TViewMapping(static_cast<int>(-Area.left() * VectorScale),
                                       static_cast<int>(-Area.top() * VectorScale), VectorScale));
            // The generator writes its document out when painting ends, so this must come before
            // the buffer is read.
            Canvas.end();
            break;
        }
        case TPictureFormat::Pdf: {
            QPdfWriter Writer(&Buffer);
            Writer.setCreator(QStringLiteral("Vostrel"));
            Writer.setTitle(QStringLiteral("Machine"));
            // This is 384 dots per inch, four to a unit, which matches the zoom given to the view
            // below. A drawing 100 units wide gets a page of 75 points, and 75 / 72 * 384 = 400
            // dots.
            Writer.setResolution(static_cast<int>(ScreenDpi * VectorScale));
            Writer.setPageMargins(QMarginsF(0, 0, 0, 0));
            const double PointsPerUnit = 72.0 / ScreenDpi;
            // ExactMatch keeps Qt from replacing the size with a standard paper size close to it.
            Writer.setPageSize(QPageSize(QSizeF(Area.width() * PointsPerUnit, Area.height() * PointsPerUnit),
                                         QPageSize::Point, QString(), QPageSize::ExactMatch));
            QPainter Canvas;
            if (!Canvas.begin(&Writer)) {
                Error = "the PDF document could not be started";
                return false;
            }
            // With no page margins the viewport is the whole page, in the writer's dots.
            PaintBackground(Canvas, Canvas.viewport(), Options);
            Paint(Canvas, TViewMapping(static_cast<int>(-Area.left() * VectorScale),
                                       static_cast<int>(-Area.top() * VectorScale), VectorScale));
            Canvas.end();
            break;
        }
    }
    // The length is passed explicitly because PNG and PDF data can contain zero bytes.
    Bytes.assign(Buffer.data().constData(), static_cast<std::size_t>(Buffer.data().size()));
    if (Options.Format == TPictureFormat::Svg) Bytes = SizeInPixels(std::move(Bytes), Area.size());
    // Catches a device that wrote nothing without reporting an error.
    if (Bytes.empty()) {
        Error = "the " + FormatName(Options.Format) + " picture came out empty";
        return false;
    }
    return true;
}
