// Drawing a machine onto an offscreen surface and reading back the pixels.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <functional>
#include <limits>
#include <optional>
#include <utility>

#include "drawing_test_support.h"
#include "model/machine.h"
#include "model/selection.h"
#include "render/animation.h"
#include "render/display_options.h"
#include "render/graphic_library.h"
#include "render/machine_items.h"
#include "render/machine_painter.h"
#include "render/primitives.h"
#include "render/view_mapping.h"

using namespace drawing_test;

namespace {

const QColor White(255, 255, 255);
const QColor Red(255, 0, 0);
const QColor Green(0, 128, 0);
const QColor Blue(0, 0, 255);

class MachineDrawingTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(Pictures.Loaded); }

    // Draws with Paint on a fresh white surface and returns it.
    QImage Render(const std::function<void(QPainter&)>& Paint)
    {
        QImage Surface(400, 400, QImage::Format_ARGB32);
        Surface.fill(White);
        QPainter Canvas(&Surface);
        Paint(Canvas);
        return Surface;
    }
    QImage RenderMachine(int OffsetX = 0, int OffsetY = 0)
    {
        return Render([&](QPainter& Canvas) { Draw(Canvas, Machine, TViewMapping(OffsetX, OffsetY)); });
    }
    // The machine in the Classic look, with the selection and the marker.
    void Draw(QPainter& Canvas, const TMachine& M, const TViewMapping& View)
    {
        PaintMachine(Canvas, M, View, TDisplayOptions{}, Pictures.Library.get(), &Selection,
                     Marker ? &*Marker : nullptr);
    }

    TTestLibrary Pictures;
    TMachine Machine{TSymbolSet::FromText("abc"), Pictures.Library.get()};
    TSelection Selection;
    std::optional<TAnimationMarker> Marker;
};

QColor At(const QImage& Surface, int X, int Y) { return Surface.pixelColor(X, Y); }

int CountPixels(const QImage& Surface, const QColor& Colour)
{
    int N = 0;
    for (int Y = 0; Y < Surface.height(); ++Y)
        for (int X = 0; X < Surface.width(); ++X) N += Surface.pixelColor(X, Y) == Colour;
    return N;
}

// Antialiased text: the ink colour blended (possibly per colour channel)
// with the white background.
bool IsRedInk(const QColor& C) { return C.red() == 255 && (C.green() < 255 || C.blue() < 255); }
bool IsBlueInk(const QColor& C) { return C.blue() == 255 && (C.red() < 255 || C.green() < 255); }
// A curved antialiased red pen: mostly red.
bool IsReddish(const QColor& C) { return C.red() == 255 && C.green() == C.blue() && C.green() < 100; }

}  // namespace

TEST_F(MachineDrawingTest, EmptyMachineDrawsNothing)
{
    Machine.FirstStateArrowAngle = 45;
    const QImage Surface = RenderMachine(50, 50);
    EXPECT_EQ(CountPixels(Surface, White), Surface.width() * Surface.height());
}

TEST_F(MachineDrawingTest, StateFrameShowsSelectionThenIncompleteness)
{
    struct TCase {
        TStateKind Kind;
        bool Selected;
        bool Complete;  // every alphabet symbol leads somewhere
        bool ByElse;    // completeness through an else transition
        int Frame;
    };
    const TCase Cases[] = {
        {skNormal, false, false, false, 2},      {skNormal, true, false, false, 1},
        {skAccept, false, true, false, 0},       {skAcceptAndEnd, false, true, true, 0},
        {skFailAndEnd, true, true, false, 1},    {skAccept, false, false, false, 2},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(testing::Message() << "kind " << Case.Kind << " selected " << Case.Selected << " complete "
                                        << Case.Complete);
        TMachine M(TSymbolSet::FromText("ab"), Pictures.Library.get());
        TState* S = PutState(M, 100, 100, Case.Kind);
        TState* Other = PutState(M, 300, 300);
        if (Case.Complete) {
            if (Case.ByElse)
                PutTransition(M, S, Other, "", ekElse);
            else
                PutTransition(M, S, Other, "ab");
        }
        Selection.State = Case.Selected ? S : nullptr;
        const QImage Surface = Render([&](QPainter& Canvas) { Draw(Canvas, M, TViewMapping(7, -5)); });
        EXPECT_EQ(At(Surface, 107 + 8, 95 - 8), StateColour(Case.Kind, Case.Frame));
    }
}

TEST_F(MachineDrawingTest, StateOfUnknownKindDrawsNothing)
{
    TState* S = PutState(Machine, 100, 100);
    S->Kind = static_cast<TStateKind>(7);
    const QImage Surface = Render([&](QPainter& Canvas) {
        DrawClassicState(Canvas, TViewMapping(0, 0), Pictures.Library.get(), *S, Machine.Alphabet, false);
    });
    EXPECT_EQ(CountPixels(Surface, White), Surface.width() * Surface.height());
}

TEST_F(MachineDrawingTest, LayersLineUnderLabelUnderStatesUnderStateMarker)
{
    TState* A = PutState(Machine, 100, 100);
    TState* B = PutState(Machine, 300, 100);
    TTransition* Line = PutTransition(Machine, A, B, "a");
    Marker = TAnimationMarker{};
    Marker->Transition = Line;
    Marker->TransitionStep = 0;  // the transition marker on the source's centre, under the state
    QImage Surface = RenderMachine();

    // The line runs through both state pictures, which cover it.
    EXPECT_EQ(At(Surface, 100 + 9, 100), StateColour(skNormal, 2));
    EXPECT_EQ(At(Surface, 300 - 9, 100), StateColour(skNormal, 2));
    EXPECT_EQ(At(Surface, 150 - 10, 100), Red);
    // The label box (anchor 66 pixels along) covers the line: no line red inside it.
    for (int X = 166 - 3; X <= 166 + 3; ++X) EXPECT_NE(At(Surface, X, 100), Red) << X;
    // The transition marker at step 0 is hidden under the source state.
    EXPECT_EQ(CountPixels(Surface, AnimTransitionColour(0)), 0);

    Marker->TransitionStep = 2;
    Marker->TransitionFrame = 1;
    Surface = RenderMachine();
    EXPECT_EQ(At(Surface, 140, 100), AnimTransitionColour(1));

    Marker->Transition = nullptr;
    Marker->State = B;
    Marker->StateFrame = 3;
    Surface = RenderMachine();
    EXPECT_EQ(At(Surface, 300, 100), AnimStateColour(3));
    EXPECT_EQ(At(Surface, 300 + 8, 100), StateColour(skNormal, 2));

    Marker.reset();  // not running
    Surface = RenderMachine();
    EXPECT_EQ(At(Surface, 300, 100), StateColour(skNormal, 2));
}

TEST_F(MachineDrawingTest, SelectedElseTransitionIsGreenThreePixelsAndDashed)
{
    TState* A = PutState(Machine, 100, 200);
    TState* B = PutState(Machine, 300, 200);
    TTransition* Else = PutTransition(Machine, A, B, "", ekElse);
    const QImage Surface = Render([&](QPainter& Canvas) {
        DrawClassicLine(Canvas, TViewMapping(0, 0), Pictures.Library.get(), *Else, true);
    });

    int Inked = 0, Gaps = 0;
    for (int X = 110; X < 290; ++X) {
        if (std::abs(X - 150) <= 4 || std::abs(X - 200) <= 4 || std::abs(X - 250) <= 4) continue;  // arrow heads
        if (At(Surface, X, 200) == White) {
            ++Gaps;
            continue;
        }
        if (At(Surface, X, 200) != Green) continue;  // the soft end of a dash
        ++Inked;
        EXPECT_EQ(At(Surface, X, 199), Green) << X;
        EXPECT_EQ(At(Surface, X, 200), Green) << X;
        EXPECT_EQ(At(Surface, X, 201), Green) << X;
        EXPECT_EQ(At(Surface, X, 198), White) << X;
        EXPECT_EQ(At(Surface, X, 202), White) << X;
    }
    EXPECT_GT(Inked, 50);
    EXPECT_GT(Gaps, 10);  // dash-dot, not solid
    // The selected arrow frame sits on the three anchors.
    for (int X : {150, 200, 250}) EXPECT_EQ(At(Surface, X, 200), ArrowColour(1)) << X;
}

TEST_F(MachineDrawingTest, UnselectedLineIsOnePixelRedWithThreeArrowHeads)
{
    TState* A = PutState(Machine, 100, 200);
    TState* B = PutState(Machine, 100, 100);  // straight up
    TTransition* Line = PutTransition(Machine, A, B, "a");
    const QImage Surface = Render([&](QPainter& Canvas) {
        DrawClassicLine(Canvas, TViewMapping(0, 0), Pictures.Library.get(), *Line, false);
    });
    EXPECT_EQ(At(Surface, 100, 120), Red);
    EXPECT_EQ(At(Surface, 99, 120), White);
    EXPECT_EQ(At(Surface, 101, 120), White);
    for (int Y : {150, 175, 125}) EXPECT_EQ(At(Surface, 100, Y), ArrowColour(0)) << Y;
    EXPECT_EQ(CountPixels(Surface, ArrowColour(0)), 3 * ArrowSize * ArrowSize);
}

// A machine costs no arrow picture until it is drawn; then lines at one
// angle share one picture, and the vector art drawn at other zooms none.
TEST_F(MachineDrawingTest, ArrowPicturesAreMadeWhenDrawnOnePerAngleAndMark)
{
    TState* A = PutState(Machine, 100, 100);
    TState* B = PutState(Machine, 300, 100);
    TState* C = PutState(Machine, 100, 300);
    TState* D = PutState(Machine, 300, 300);
    PutTransition(Machine, A, B, "a");
    PutTransition(Machine, C, D, "a");  // the same way as A to B
    PutTransition(Machine, A, C, "b");
    PutTransition(Machine, A, A, "c");  // a loop draws no arrow
    const TArrowCache& Arrows = Pictures.Library->Arrows();
    EXPECT_EQ(Arrows.Size(), 0u);

    Render([&](QPainter& Canvas) { Draw(Canvas, Machine, TViewMapping(0, 0, 2.0)); });
    EXPECT_EQ(Arrows.Size(), 0u);
    const QImage Before = RenderMachine();
    EXPECT_EQ(Arrows.Size(), 2u);

    Selection.SelectTransition(Machine.Transitions[1]);
    const QImage Selected = RenderMachine();
    EXPECT_EQ(Arrows.Size(), 3u);
    EXPECT_EQ(At(Selected, 200, 300), ArrowColour(1));
    EXPECT_EQ(At(Selected, 200, 100), ArrowColour(0));
    Selection.SelectTransition(nullptr);
    EXPECT_TRUE(RenderMachine() == Before);
    EXPECT_EQ(Arrows.Size(), 3u);
}

TEST_F(MachineDrawingTest, LoopIsAnUnfilledCircleWithoutArrowHeads)
{
    TState* A = PutState(Machine, 200, 200);
    TTransition* Loop = PutTransition(Machine, A, A, "a");
    // There is an arrow for its angle; a loop just does not draw it.
    ASSERT_NE(Pictures.Library->SharedArrow(false, Loop->Angle).Bitmap, nullptr);
    const QImage Surface = Render([&](QPainter& Canvas) {
        DrawClassicLine(Canvas, TViewMapping(0, 0), Pictures.Library.get(), *Loop, false);
    });
    EXPECT_EQ(CountPixels(Surface, ArrowColour(0)), 0);
    // Circle centre (179, 179), radius 30: inside stays white, the rim is red.
    EXPECT_EQ(At(Surface, 179, 179), White);
    EXPECT_TRUE(IsReddish(At(Surface, 179, 149)));
    EXPECT_TRUE(IsReddish(At(Surface, 209, 179)));
}

TEST_F(MachineDrawingTest, OppositeLinesRunTenPixelsRightOfTheirDirection)
{
    TState* A = PutState(Machine, 100, 200);
    TState* B = PutState(Machine, 300, 200);
    PutTransition(Machine, A, B, "a");
    PutTransition(Machine, B, A, "b");
    const QImage Surface = RenderMachine();
    EXPECT_EQ(At(Surface, 130, 210), Red);  // A to B goes right: its right is down
    EXPECT_EQ(At(Surface, 130, 190), Red);
    EXPECT_EQ(At(Surface, 130, 200), White);
}

TEST_F(MachineDrawingTest, LabelColoursFollowKindAndSelection)
{
    struct TCase {
        TTransitionKind Kind;
        bool Selected;
        bool (*Ink)(const QColor&);
        QColor Frame;
        int FrameWidth;
    };
    const TCase Cases[] = {
        {ekNormal, false, IsBlueInk, Red, 1},
        {ekNormal, true, IsRedInk, Green, 3},
        {ekElse, false, IsRedInk, Blue, 1},
        {ekElse, true, IsBlueInk, Green, 3},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(testing::Message() << "kind " << Case.Kind << " selected " << Case.Selected);
        TMachine M(TSymbolSet::FromText("abc"), Pictures.Library.get());
        TState* A = PutState(M, 100, 200);
        TState* B = PutState(M, 300, 200);
        TTransition* Transition = PutTransition(M, A, B, Case.Kind == ekElse ? "" : "ab", Case.Kind);
        if (Case.Kind == ekElse) PutTransition(M, A, A, "ab");
        const QImage Surface = Render([&](QPainter& Canvas) {
            DrawClassicLabel(Canvas, TViewMapping(0, 0), *Transition, M.Alphabet, Case.Selected);
        });

        // Walk left from the anchor (166, 200): text and white box, then the frame.
        int X = 166;
        bool SawInk = false;
        while (X > 100 && (At(Surface, X, 200) == White || Case.Ink(At(Surface, X, 200)))) {
            SawInk = SawInk || Case.Ink(At(Surface, X, 200));
            --X;
        }
        EXPECT_TRUE(SawInk);
        int Width = 0;
        while (At(Surface, X - Width, 200) == Case.Frame) ++Width;
        EXPECT_EQ(Width, Case.FrameWidth);
        EXPECT_EQ(At(Surface, X - Width, 200), White);
    }
}

TEST_F(MachineDrawingTest, ElseLabelShowsTheSymbolsLeftToIt)
{
    TState* A = PutState(Machine, 100, 200);
    TState* B = PutState(Machine, 300, 200);
    PutTransition(Machine, A, A, "ab");
    TTransition* Else = PutTransition(Machine, A, B, "", ekElse);
    EXPECT_EQ(Else->LabelText(Machine.Alphabet), "c");

    // Drawn, it is as wide as a plain label "c" and narrower than "abc".
    auto InkWidth = [&](const TTransition* Transition, bool (*Ink)(const QColor&)) {
        const QImage Surface = Render([&](QPainter& Canvas) {
            DrawClassicLabel(Canvas, TViewMapping(0, 0), *Transition, Machine.Alphabet, false);
        });
        int Left = 400, Right = -1;
        for (int Y = 0; Y < 400; ++Y)
            for (int X = 0; X < 400; ++X)
                if (Ink(At(Surface, X, Y))) {
                    Left = std::min(Left, X);
                    Right = std::max(Right, X);
                }
        return Right - Left;
    };
    TTransition* Plain = PutTransition(Machine, B, A, "c");
    const int ElseWidth = InkWidth(Else, IsRedInk);
    EXPECT_GT(ElseWidth, 0);
    EXPECT_EQ(ElseWidth, InkWidth(Plain, IsBlueInk));
    Plain->Symbols = TSymbolSet::FromText("abc");
    EXPECT_GT(InkWidth(Plain, IsBlueInk), ElseWidth + 10);
}

TEST_F(MachineDrawingTest, EmptyLabelIsASmallWhiteBoxAndAHiddenLabelNothing)
{
    TState* A = PutState(Machine, 100, 200);
    TState* B = PutState(Machine, 300, 200);
    TTransition* Transition = PutTransition(Machine, A, B, "");
    auto Draw = [&](QPainter& Canvas) {
        Canvas.fillRect(0, 0, 400, 400, QColor(200, 200, 200));
        DrawClassicLabel(Canvas, TViewMapping(0, 0), *Transition, Machine.Alphabet, false);
    };
    QImage Surface = Render(Draw);
    // 4 x 4 with a one-pixel red frame, centred on (166, 200).
    EXPECT_EQ(At(Surface, 164, 200), Red);
    EXPECT_EQ(At(Surface, 165, 200), White);
    EXPECT_EQ(At(Surface, 166, 200), White);
    EXPECT_EQ(At(Surface, 167, 200), Red);
    EXPECT_EQ(At(Surface, 166, 198), Red);
    EXPECT_EQ(At(Surface, 166, 201), Red);
    EXPECT_EQ(CountPixels(Surface, Red) + CountPixels(Surface, White), 16);

    Transition->ShowLabel = false;
    Surface = Render(Draw);
    EXPECT_EQ(CountPixels(Surface, QColor(200, 200, 200)), 400 * 400);
}

TEST_F(MachineDrawingTest, FirstStateArrowFollowsTheFirstStateAndItsAngle)
{
    PutState(Machine, 100, 200);
    TState* B = PutState(Machine, 300, 200);
    QImage Surface = RenderMachine();
    EXPECT_EQ(At(Surface, 100, 200 - 30), StartColour());
    EXPECT_EQ(At(Surface, 300, 200 - 30), White);

    Machine.MakeStateFirst(B);
    Machine.FirstStateArrowAngle = 90;  // now points right
    Surface = RenderMachine(10, 20);
    EXPECT_EQ(At(Surface, 100 + 10, 200 + 20 - 30), White);
    EXPECT_EQ(At(Surface, 310 + 30, 220), StartColour());
    EXPECT_EQ(At(Surface, 310, 220 - 30), White);
}

TEST_F(MachineDrawingTest, LoopMarkerTravelsAnticlockwiseAroundTheCircle)
{
    TState* A = PutState(Machine, 200, 200);
    TTransition* Loop = PutTransition(Machine, A, A, "a");
    // Step 3 of a loop of angle 0: b = 45, the point of the circle up and right of its centre.
    const QImage Surface = Render([&](QPainter& Canvas) {
        DrawTransitionMarker(Canvas, TViewMapping(0, 0), Pictures.Library.get(), *Loop, 1, 3);
    });
    int X = 0, Y = 0;
    Loop->AnimationMarkerPosition(3, X, Y);
    EXPECT_EQ(X, 179 + 21);
    EXPECT_EQ(Y, 179 - 21);
    EXPECT_EQ(At(Surface, X, Y), AnimTransitionColour(1));
}

TEST_F(MachineDrawingTest, LabelLooksTheSameAsTheFramedTextBoxAtOddAndEvenAnchors)
{
    TState* A = PutState(Machine, 100, 200);
    TState* B = PutState(Machine, 300, 200);
    TTransition* Transition = PutTransition(Machine, A, B, "abc");
    QFont Font(QStringLiteral("Courier New"));
    Font.setPixelSize(16);
    for (bool Selected : {false, true})
        for (int OffsetX : {0, 1})
            for (int OffsetY : {0, 1}) {
                SCOPED_TRACE(testing::Message() << Selected << " " << OffsetX << " " << OffsetY);
                auto Surface = [] {
                    QImage S(400, 400, QImage::Format_RGB32);
                    S.fill(Qt::white);
                    return S;
                };
                QImage Drawn = Surface(), Expected = Surface();
                {
                    QPainter Canvas(&Drawn);
                    DrawClassicLabel(Canvas, TViewMapping(OffsetX, OffsetY), *Transition, Machine.Alphabet, Selected);
                    QPainter Direct(&Expected);
                    DrawTextLabel("abc", Font, Selected ? Red : Blue, White, Selected ? 3 : 1, Selected ? Green : Red,
                                  166 + OffsetX, 200 + OffsetY, Direct);
                }
                EXPECT_TRUE(Drawn == Expected);
            }
}

// A damaged file may put states at the ends of the 32-bit range; drawing
// them with any view offset must stay defined (the sanitizer build turns an
// overflow into a failure), end promptly and leave the near states drawn.
TEST_F(MachineDrawingTest, ExtremeCoordinatesDrawWithoutOverflow)
{
    constexpr int Min = std::numeric_limits<int>::min(), Max = std::numeric_limits<int>::max();
    TState* Near = PutState(Machine, 200, 200);
    TState* Far = PutState(Machine, Max, Min);
    TState* Other = PutState(Machine, Min, Max);
    TTransition* Dashed = PutElse(Machine, Other, Near);
    Selection.Transition = Dashed;  // three pixels wide and dashed: the dearest line to stroke
    TTransition* Loop = PutTransition(Machine, Far, Far, "b");
    Loop->Radius = Min;
    TTransition* NearLoop = PutTransition(Machine, Near, Near, "c");
    NearLoop->Radius = Max;
    for (TTransition* Transition : {PutTransition(Machine, Near, Far, "a"), PutElse(Machine, Far, Other), Dashed, Loop, NearLoop})
        Transition->UpdateGeometry();
    for (auto [OffsetX, OffsetY] : {std::pair{0, 0}, std::pair{50, -50}, std::pair{-50, 50}}) {
        const QImage Surface = RenderMachine(OffsetX, OffsetY);
        EXPECT_EQ(At(Surface, 200 + OffsetX, 200 + OffsetY), StateColour(skNormal, 2));
    }
    for (TTransition* Transition : Machine.Transitions)
        for (int Step : {0, 5, 1000000})
            Render([&](QPainter& Canvas) {
                DrawTransitionMarker(Canvas, TViewMapping(40, -40), Pictures.Library.get(), *Transition, 0, Step);
            });
}

namespace {

bool IsDark(const QColor& C) { return C.lightness() < 110; }

// Beyond 100 % the pictures are painted from their art at the zoomed size
// (not the library's 100 % bitmap blown up), and lines grow with the zoom.
TEST_F(MachineDrawingTest, AtAZoomStatesAndLinesAreDrawnAtTheZoomedSize) {
    TState* A = PutState(Machine, 0, 0);
    TState* B = PutState(Machine, 0, 100);
    PutTransition(Machine, A, B, "a");
    for (double Zoom : {1.0, 2.0, 3.0}) {
        const QImage Surface =
            Render([&](QPainter& Canvas) { Draw(Canvas, Machine, TViewMapping(100, 40, Zoom)); });
        if (Zoom == 1.0) {
            // The library's solid test frame, 21 pixels wide.
            EXPECT_EQ(At(Surface, 100 + StateSize / 2, 40), StateColour(skNormal, 2));  // "b" leads nowhere
            continue;
        }
        // The art's ring, radius 14 at 100 %, lies 14 x Zoom from the centre.
        const int Ring = static_cast<int>(14 * Zoom);
        EXPECT_TRUE(IsDark(At(Surface, 100 + Ring, 40)) || IsDark(At(Surface, 100 + Ring + 1, 40))) << Zoom;
        EXPECT_FALSE(IsDark(At(Surface, 100 + Ring / 2, 40))) << Zoom;
        // The line (width 1 at 100 %) between two of its arrow heads, measured
        // across: Zoom pixels of red, give or take the edges' blending.
        const int Y = 40 + static_cast<int>(62 * Zoom);
        int Width = 0;
        for (int X = 80; X < 120; ++X) Width += At(Surface, X, Y).red() > 200 && At(Surface, X, Y).green() < 120;
        EXPECT_NEAR(Width, Zoom, 1.0) << Zoom;
    }
}

}  // namespace

namespace {

// Drawing only what the surface can show leaves every pixel as drawing it
// all: the reference goes through a painter with a transform, which culls
// nothing, shifted back by that transform.
TEST_F(MachineDrawingTest, DrawingOnlyWhatIsInSightChangesNoPixel) {
    std::vector<TState*> States;
    unsigned Seed = 12345;
    const auto Next = [&Seed](int Range) {
        Seed = Seed * 1103515245u + 12345u;
        return static_cast<int>((Seed >> 8) % static_cast<unsigned>(2 * Range)) - Range;
    };
    for (int i = 0; i < 60; ++i) States.push_back(PutState(Machine, Next(1500), Next(1500)));
    for (int i = 0; i < 90; ++i) {
        TTransition* Transition = PutTransition(Machine, States[i % 60], States[(i * 7 + 3) % 60], "a");
        if (i % 9 == 0) Transition = PutTransition(Machine, States[i % 60], States[i % 60], "b");
        (void)Transition;
    }
    for (double Zoom : {1.0, 2.0, 0.5}) {
        for (auto [OX, OY] : {std::pair{200, 150}, std::pair{-700, 900}, std::pair{1200, -300}}) {
            QImage Culled(400, 300, QImage::Format_RGB32), Whole(400, 300, QImage::Format_RGB32);
            Culled.fill(White);
            Whole.fill(White);
            {
                QPainter Canvas(&Culled);
                Draw(Canvas, Machine, TViewMapping(OX, OY, Zoom));
            }
            {
                QPainter Canvas(&Whole);
                // Two pixels, so that labels keep the parity they are laid out by.
                Canvas.translate(2, 0);
                Draw(Canvas, Machine, TViewMapping(OX - 2, OY, Zoom));
            }
            EXPECT_EQ(Culled, Whole) << Zoom << " " << OX << " " << OY;
        }
    }
}

}  // namespace
