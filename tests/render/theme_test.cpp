// The looks: their colours as data (contrast of every text), and the machine
// drawn in each, read back pixel by pixel where kinds, selection and the
// state numbers must show.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cmath>
#include <cstdio>

#include "drawing_test_support.h"
#include "model/machine.h"
#include "model/selection.h"
#include "render/display_options.h"
#include "render/machine_painter.h"
#include "render/theme.h"
#include "render/view_mapping.h"

using namespace drawing_test;

namespace {

const TLook Looks[] = {TLook::Classic, TLook::Modern, TLook::Dark};
const TLook VectorLooks[] = {TLook::Modern, TLook::Dark};

TEST(ThemeTest, EveryTextIsReadableOnItsBackground)
{
    for (TLook Look : VectorLooks) {
        const TTheme& T = ThemeOf(Look);
        const double Label = ContrastRatio(T.Label, T.Background);
        const double Badge = ContrastRatio(T.BadgeText, T.BadgeFill);
        const double Number = ContrastRatio(T.Label, T.StateFill);
        std::printf("look %d: label %.1f:1, badge %.1f:1, state number %.1f:1, selected label %.1f:1\n",
                    static_cast<int>(Look), Label, Badge, Number, ContrastRatio(T.Accent, T.Background));
        EXPECT_GE(Label, 4.5);
        EXPECT_GE(Badge, 4.5);
        EXPECT_GE(Number, 4.5);
        EXPECT_GE(ContrastRatio(T.Accent, T.Background), 4.5);
        EXPECT_GE(ContrastRatio(T.Ink, T.Background), 3.0);  // lines and rings: non-text contrast
        EXPECT_EQ(T.PickRadius, 22);
    }
    EXPECT_NEAR(ContrastRatio(Qt::black, Qt::white), 21.0, 1e-9);
    EXPECT_EQ(LookFromNumber(7), TLook::Classic);
    EXPECT_EQ(LookFromNumber(2), TLook::Dark);
}

class ThemeDrawingTest : public testing::TestWithParam<TLook> {
protected:
    void SetUp() override { ASSERT_TRUE(Pictures.Loaded); }
    QImage Draw()
    {
        const TTheme& T = ThemeOf(GetParam());
        QImage Surface(500, 200, QImage::Format_ARGB32);
        Surface.fill(T.Background);
        QPainter Canvas(&Surface);
        Display.Look = GetParam();
        PaintMachine(Canvas, Machine, TViewMapping(0, 0), Display, Pictures.Library.get(), &Selection);
        return Surface;
    }
    // One state of each kind in a row at y = 100, the second selected.
    void AddKinds()
    {
        for (int Kind = 0; Kind < 4; ++Kind) {
            Machine.AddState(60 + 120 * Kind, 100, false);
            PickAt(60 + 120 * Kind, 100);
            Selection.State->Kind = static_cast<TStateKind>(Kind);
        }
        PickAt(180, 100);
    }
    void PickAt(int X, int Y) { Selection.PickAt(Machine, X, Y, Display.PickRadius); }
    static double Distance(const QColor& A, const QColor& B)
    {
        return std::abs(A.red() - B.red()) + std::abs(A.green() - B.green()) + std::abs(A.blue() - B.blue());
    }
    TTestLibrary Pictures;
    TMachine Machine{TSymbolSet::FromText("a"), Pictures.Library.get()};
    TSelection Selection;
    TDisplayOptions Display;
};

TEST_P(ThemeDrawingTest, KindsAndSelectionAreToldApartByShape)
{
    AddKinds();
    const QImage Surface = Draw();
    const TTheme& T = ThemeOf(GetParam());
    if (GetParam() == TLook::Classic) {
        // The pictures of the library: each kind's own colour, frame 1 when selected.
        EXPECT_EQ(Surface.pixelColor(60, 100), StateColour(0, 2));  // a free symbol: the warning frame
        EXPECT_EQ(Surface.pixelColor(180, 100), StateColour(1, 1));
        return;
    }
    const int R = static_cast<int>(T.StateRadius);
    // The outer ring: warning colour where a symbol leads nowhere, accent when selected.
    EXPECT_LT(Distance(Surface.pixelColor(60 + R, 100), T.Warn), 60);
    EXPECT_LT(Distance(Surface.pixelColor(180 + R, 100), T.Accent), 60);
    // The inner ring of accepting states; none in the normal one.
    const int Inner = R - 4;
    EXPECT_LT(Distance(Surface.pixelColor(60 + Inner, 100), T.StateFill), 30);
    EXPECT_GT(Distance(Surface.pixelColor(180 + Inner, 100), T.AccentFill), 100);
    // Accept-and-end: filled inside; fail-and-end: a cross through the middle.
    EXPECT_GT(Distance(Surface.pixelColor(300, 100), T.StateFill), 20);
    EXPECT_GT(Distance(Surface.pixelColor(420, 100), T.StateFill), 100);
    EXPECT_LT(Distance(Surface.pixelColor(420 + 8, 100), T.StateFill), 30);
}

TEST_P(ThemeDrawingTest, StateNumbersAreDrawnOnlyWhenAsked)
{
    AddKinds();
    const QImage Plain = Draw();
    Display.StateNumbers = true;
    const QImage Numbered = Draw();
    // q0 sits in the normal state's middle, left of the centre line.
    int Changed = 0;
    for (int Y = 92; Y <= 108; ++Y)
        for (int X = 48; X <= 72; ++X) Changed += Plain.pixel(X, Y) != Numbered.pixel(X, Y);
    EXPECT_GT(Changed, 20);
    int Elsewhere = 0;
    for (int Y = 0; Y < 60; ++Y)
        for (int X = 0; X < 500; ++X) Elsewhere += Plain.pixel(X, Y) != Numbered.pixel(X, Y);
    EXPECT_EQ(Elsewhere, 0);
}

// A state a hint or a counterexample names is ringed and numbered with the
// numbers off; the others stay as they were.
TEST_P(ThemeDrawingTest, NamedStatesAreRingedAndNumberedWithoutStateNumbers)
{
    AddKinds();
    Selection.ClearState();
    const QImage Plain = Draw();
    Display.NamedStates = {0, 0, 1, 0};
    const QImage Named = Draw();
    const auto ChangedIn = [&](int Left, int Right, int Top, int Bottom) {
        int Changed = 0;
        for (int Y = Top; Y <= Bottom; ++Y)
            for (int X = Left; X <= Right; ++X) Changed += Plain.pixel(X, Y) != Named.pixel(X, Y);
        return Changed;
    };
    EXPECT_GT(ChangedIn(290, 310, 92, 108), 20);   // q2 in its middle
    const int Ring = static_cast<int>(ThemeOf(GetParam()).StateRadius) + 9;
    EXPECT_GT(ChangedIn(300 - 2, 300 + 2, 100 - Ring - 3, 100 - Ring + 3), 3);  // the ring above it
    EXPECT_EQ(ChangedIn(0, 235, 0, 199), 0);     // q0 and q1 untouched
    EXPECT_EQ(ChangedIn(365, 499, 0, 199), 0);   // q3 untouched
    // A list for another machine is not drawn.
    Display.NamedStates = {1};
    EXPECT_EQ(Draw(), Plain);
}

TEST_P(ThemeDrawingTest, TransitionsEndInOneHeadInTheVectorLooks)
{
    Machine.AddState(60, 100, false);
    Machine.AddState(360, 100, false);
    PickAt(60, 100);
    PickAt(360, 100);
    ASSERT_NE(Machine.AddTransition(Selection.Previous, Selection.State, "a", false), nullptr);
    Selection.ClearState();
    PickAt(200, 0);
    const QImage Surface = Draw();
    const TTheme& T = ThemeOf(GetParam());
    if (GetParam() == TLook::Classic) return;  // three heads along the line, as ever
    // The head just outside the target's ring is wider than the line.
    const int Tip = 360 - static_cast<int>(T.StateRadius) - 8;
    EXPECT_LT(Distance(Surface.pixelColor(Tip, 100 - 2), T.Ink), 90);
    EXPECT_LT(Distance(Surface.pixelColor(210, 100 - 2), T.Background), 40);
    // No head midway (the label sits a third of the way along).
    EXPECT_LT(Distance(Surface.pixelColor(260, 100 - 3), T.Background), 40);
}

INSTANTIATE_TEST_SUITE_P(Looks, ThemeDrawingTest, testing::ValuesIn(Looks));

}  // namespace
