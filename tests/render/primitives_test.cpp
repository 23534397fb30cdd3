// The drawing primitives: point and picture rotation, placing pictures and
// library items, text labels and text bitmaps.
#include "render/primitives.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QTemporaryDir>

#include "model/rotation.h"
#include "render/graphic_library.h"

namespace {

// Checks the drawing primitives by painting small pictures in memory and comparing single pixels,
// so a shift of one pixel fails a test. Point rotation is checked first against fixed numbers, and
// its inverse then serves as the reference for bitmap rotation at odd angles. Placing pictures and
// library items builds on the same idea of an origin that lands on a given point. The label tests
// check the box arithmetic alone, then use that box to find where frame, fill and text must appear
// on a painted canvas.
constexpr QRgb WhitePixel = 0xFFFFFFFF;

TPicture WhiteCanvas(int Width, int Height) {
    TPicture Canvas(Width, Height);
    Canvas.fill(WhitePixel);
    return Canvas;
}

// 3 x 2 source with a distinct pixel in each place; one is half transparent.
QImage ThreeByTwo() {
    QImage Source(3, 2, QImage::Format_ARGB32);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) Source.setPixel(x, y, qRgba(10 * x, 100 + y, 50, 255));
    // Pixels are compared by exact value, so this one shows that partial alpha passes through
    // rotation without blending or rounding.
    Source.setPixel(2, 1, qRgba(1, 2, 3, 128));
    return Source;
}

// Screen y grows downwards, so (0, -30) is straight up and a clockwise quarter turn takes it to
// (30, 0). Results are whole pixels: at 45 degrees 30 * 0.707 = 21.2 becomes 21.
TEST(PrimitivesTest, RotatesPointsClockwiseOnScreen) {
    struct TCase {
        int X, Y;
        double Angle;
        int RX, RY;
    } Cases[] = {{0, -30, 90, 30, 0}, {10, 0, 180, -10, 0}, {0, -30, 45, 21, -21}, {0, -20, 135, 14, 14}};
    for (const auto& C : Cases) {
        int RX = 0, RY = 0;
        RotatePoint(C.X, C.Y, RX, RY, C.Angle);
        EXPECT_EQ(std::make_pair(RX, RY), std::make_pair(C.RX, C.RY)) << C.Angle;
        int BX = 0, BY = 0;
        RotatePoint(C.X, C.Y, RX, RY, -C.Angle);
        // Turning back by an angle must equal turning forward by its negative, rounding included,
        // which is why the two results are compared with each other and not with the starting
        // point.
        RotatePointBack(C.X, C.Y, BX, BY, C.Angle);
        EXPECT_EQ(std::make_pair(BX, BY), std::make_pair(RX, RY)) << C.Angle;
    }
}

// The result is the turned size plus two in both directions, 5 x 4 or, at 90 degrees, 4 x 5. A
// target is the origin plus the turned offset: at 90 degrees source (2, 1) turns to (-1, 2), and
// from origin (3, 1) that gives (2, 3).
TEST(PrimitivesTest, RotateBitmapPlacesTheThreeByTwoExample) {
    const QImage Source = ThreeByTwo();
    struct TCase {
        double Angle;
        QSize Size;
        int OriginX, OriginY;
        // source pixel -> target pixel
        std::vector<std::pair<QPoint, QPoint>> Moves;
    } Cases[] = {
        {0, QSize(5, 4), 1, 1, {{{0, 0}, {1, 1}}, {{2, 1}, {3, 2}}, {{1, 0}, {2, 1}}}},
        {90, QSize(4, 5), 3, 1, {{{0, 0}, {3, 1}}, {{1, 0}, {3, 2}}, {{0, 1}, {2, 1}}, {{2, 1}, {2, 3}}}},
        {180, QSize(5, 4), 4, 3, {{{0, 0}, {4, 3}}, {{2, 0}, {2, 3}}, {{2, 1}, {2, 2}}}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Angle);
        // Starting at -1, which is no expected origin, makes an output that is never written show
        // up.
        int OX = -1, OY = -1;
        const TPicture Result = RotateBitmap(Source, 0, 0, C.Angle, OX, OY);
        EXPECT_EQ(Result.format(), QImage::Format_ARGB32);
        EXPECT_EQ(Result.size(), C.Size);
        EXPECT_EQ(std::make_pair(OX, OY), std::make_pair(C.OriginX, C.OriginY));
        for (const auto& [From, To] : C.Moves) EXPECT_EQ(Result.pixel(To), Source.pixel(From)) << To.x() << To.y();
        // Exactly six pixels carry the source; the rest is transparent.
        int Covered = 0;
        for (int y = 0; y < Result.height(); ++y)
            for (int x = 0; x < Result.width(); ++x) Covered += Result.pixel(x, y) != 0;
        EXPECT_EQ(Covered, 6);
    }
}

// Walks the target instead of the source: a target pixel is taken relative to the returned origin,
// turned back and shifted by the source origin (2, 3). The target pixel at (OX, OY) must therefore
// hold source pixel (2, 3), and positions that fall outside the 7 x 5 source must be fully
// transparent.
TEST(PrimitivesTest, RotateBitmapSamplesLikeRotatePointBackAtAnyAngle) {
    QImage Source(7, 5, QImage::Format_ARGB32);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) Source.setPixel(x, y, qRgba(x * 30, y * 40, 200, 255 - x));
    for (double Angle : {17.0, 33.7, 123.0, 271.5, -45.0, 359.9}) {
        int OX = 0, OY = 0;
        const TPicture Result = RotateBitmap(Source, 2, 3, Angle, OX, OY);
        for (int i = 0; i < Result.height(); ++i)
            for (int j = 0; j < Result.width(); ++j) {
                int SX = 0, SY = 0;
                RotatePointBack(j - OX, i - OY, SX, SY, Angle);
                SX += 2;
                SY += 3;
                const QRgb Expected = (SX >= 0 && SX < 7 && SY >= 0 && SY < 5) ? Source.pixel(SX, SY) : 0;
                ASSERT_EQ(Result.pixel(j, i), Expected) << Angle << " at " << j << "," << i;
            }
    }
}

TEST(PrimitivesTest, RotateBitmapGivesOpaqueAlphaToPicturesWithout) {
    QImage Source(2, 2, QImage::Format_RGB888);
    Source.fill(QColor(10, 20, 30));
    int OX = 0, OY = 0;
    // With no turn the source starts at (1, 1) of the result, so (0, 0) lies in the margin and
    // stays transparent although the source has no alpha channel.
    const TPicture Result = RotateBitmap(Source, 1, 1, 0.0, OX, OY);
    EXPECT_EQ(Result.pixel(1, 1), qRgba(10, 20, 30, 255));
    EXPECT_EQ(Result.pixel(0, 0), 0u);
}

TEST(PrimitivesTest, DrawBitmapPutsTheOriginOnThePoint) {
    TPicture Canvas = WhiteCanvas(10, 10);
    QImage Dot(3, 3, QImage::Format_ARGB32);
    Dot.fill(Qt::transparent);
    Dot.setPixel(2, 1, qRgba(255, 0, 0, 255));
    {
        QPainter Painter(&Canvas);
        // The top left corner goes to (5 - 2, 5 - 1) = (3, 4), which puts the only opaque pixel,
        // (2, 1), on (5, 5).
        DrawBitmap(Painter, &Dot, 5, 5, 2, 1);
        // A null picture must be accepted and leave the canvas as it is.
        DrawBitmap(Painter, nullptr, 5, 5, 0, 0);
    }
    EXPECT_EQ(Canvas.pixel(5, 5), qRgba(255, 0, 0, 255));
    EXPECT_EQ(Canvas.pixel(4, 5), WhitePixel);  // transparent pixels leave the canvas
}

class DrawGraphicItemTest : public testing::Test {
protected:
    // Declared before the library, so the directory with its files is removed only after the
    // library is destroyed.
    QTemporaryDir Dir;
    std::unique_ptr<TGraphicLibrary> Library;
    QImage Frame1;

    void SetUp() override {
        const std::string Root = Dir.path().toStdString() + "/";
        // Two frames of 4 x 3 side by side. Frame 0 is plain blue and frame 1 has a different
        // colour in each pixel, so a wrong frame or a shifted one is noticed.
        QImage Strip(8, 3, QImage::Format_ARGB32);
        Strip.fill(qRgba(0, 0, 255, 255));
        for (int y = 0; y < 3; ++y)
            for (int x = 4; x < 8; ++x) Strip.setPixel(x, y, qRgba(x * 20, y * 50, 0, 255));
        Frame1 = Strip.copy(4, 0, 4, 3);
        ASSERT_TRUE(Strip.save(QString::fromStdString(Root + "strip.png"), "PNG"));
        std::ofstream(Root + "lib.glc") << "path: .\nitems:\n item:\n  name: Strip\n  type: png\n"
                                           "  filename: strip.png\n  width: 4\n  height: 3\n  originx: 1\n"
                                           "  originy: 2\n";
        Library = std::make_unique<TGraphicLibrary>(nullptr, Root);
        ASSERT_TRUE(Library->LoadFromFile("lib.glc"));
    }

    TPicture Draw(const std::string& Name, int Frame, double Angle) {
        TPicture Canvas = WhiteCanvas(20, 20);
        QPainter Painter(&Canvas);
        DrawGraphicItem(Painter, Library.get(), Name, Frame, 10, 10, Angle);
        return Canvas;
    }
};

TEST_F(DrawGraphicItemTest, UnknownItemOrFrameDrawsNothing) {
    const TPicture Blank = WhiteCanvas(20, 20);
    EXPECT_EQ(Draw("Nothing", 0, 0.0), Blank);
    // The strip holds frames 0 and 1, so 2 is the first number past the end. The next call tries a
    // negative frame together with a turn.
    EXPECT_EQ(Draw("Strip", 2, 0.0), Blank);
    EXPECT_EQ(Draw("Strip", -1, 45.0), Blank);
    TPicture Canvas = WhiteCanvas(20, 20);
    QPainter Painter(&Canvas);
    // Draw passes the fixture's library, so the case of a null library needs its own canvas and
    // painter.
    DrawGraphicItem(Painter, static_cast<const TGraphicLibrary*>(nullptr), "Strip", 0, 10, 10, 0.0);
    Painter.end();
    EXPECT_EQ(Canvas, Blank);
}

TEST_F(DrawGraphicItemTest, AngleZeroDrawsTheStoredFrameAtItsOrigin) {
    const TPicture Canvas = Draw("Strip", 1, 0.0);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            const bool Inside = x >= 9 && x < 13 && y >= 8 && y < 11;  // origin (1, 2) on (10, 10)
            ASSERT_EQ(Canvas.pixel(x, y), Inside ? Frame1.pixel(x - 9, y - 8) : WhitePixel) << x << "," << y;
        }
}

TEST_F(DrawGraphicItemTest, OtherAnglesDrawTheFrameTurnedAboutItsOrigin) {
    const TPicture Canvas = Draw("Strip", 1, 180.0);
    // Turned half round, the pixel one right of the origin lies one left of it.
    EXPECT_EQ(Canvas.pixel(9, 10), Frame1.pixel(2, 2));
    // Frame pixel (1, 0) lies two above the origin (1, 2), so after a half turn it lies two below
    // the point (10, 10).
    EXPECT_EQ(Canvas.pixel(10, 12), Frame1.pixel(1, 0));
    // An unturned frame would cover this pixel with its (3, 2), so white here shows that only the
    // turned one was drawn.
    EXPECT_EQ(Canvas.pixel(12, 10), WhitePixel);
}

// The margin on each side is 2 + h with h = Pen / 2 in whole numbers. For width 20 and pen 3 the
// box is 20 + 2 * 3 = 26 wide, from 87 to 113, with the text at 87 + 3 = 90. Halves round to the
// even neighbour, and right and text positions follow from the rounded left edge.
TEST(PrimitivesTest, LabelBoxArithmetic) {
    struct TCase {
        int TW, TH, Pen, X, Y;
        TLabelBox Box;
    } Cases[] = {
        {20, 16, 3, 100, 100, {87, 89, 113, 111, 90, 92}},
        {15, 16, 1, 100, 100, {90, 90, 109, 110, 92, 92}},  // round(90.5) = 90
        {17, 15, 1, 100, 100, {90, 90, 111, 109, 92, 92}},  // round(89.5) = 90 and round(90.5) = 90
        {0, 0, 4, 50, 60, {46, 56, 54, 64, 50, 60}},        // empty text: a box 4 + 2h square
    };
    for (const auto& C : Cases) {
        const TLabelBox Box = LabelBox(C.TW, C.TH, C.Pen, C.X, C.Y);
        EXPECT_EQ((std::vector<int>{Box.Left, Box.Top, Box.Right, Box.Bottom, Box.TextX, Box.TextY}),
                  (std::vector<int>{C.Box.Left, C.Box.Top, C.Box.Right, C.Box.Bottom, C.Box.TextX, C.Box.TextY}))
            << C.TW << "x" << C.TH << " pen " << C.Pen;
    }
}

TEST(PrimitivesTest, DrawTextLabelFramesTheTextAndRestoresThePainter) {
    const QColor Frame(200, 0, 0), Fill(0, 200, 0);
    for (int Pen : {1, 2, 3}) {
        SCOPED_TRACE(Pen);
        TPicture Canvas = WhiteCanvas(200, 100);
        QPainter Painter(&Canvas);
        QFont Font("Courier New");
        Font.setPixelSize(16);
        Painter.setFont(Font);
        const QSize Extent = TextExtent(Painter.fontMetrics(), "ab1");
        // Font and pen are set to values the label does not use, so a painter left unrestored
        // would differ in the checks after the call.
        Painter.setFont(QFont());
        Painter.setPen(QPen(Qt::blue, 7));
        DrawTextLabel("ab1", Font, Qt::black, Fill, Pen, Frame, 100, 50, Painter);
        EXPECT_EQ(Painter.pen(), QPen(Qt::blue, 7));
        EXPECT_EQ(Painter.font(), QFont());
        Painter.end();

        ASSERT_GT(Extent.width(), 0);
        const TLabelBox Box = LabelBox(Extent.width(), Extent.height(), Pen, 100, 50);
        // The box's right and bottom are exclusive, so the frame runs along Right - 1 and Bottom -
        // 1. Out + 1 + In equals the pen width: pen 2 gives 1 + 1 + 0, pen 3 gives 1 + 1 + 1.
        const int Out = Pen / 2;                 // pen pixels outside the box's outermost pixels
        const int In = Pen - 1 - Pen / 2;        // and inside them
        const int Y = Box.Top + 1 + In;          // a row below the top frame, above the text
        for (int x = Box.Left - Out; x <= Box.Left + In; ++x) EXPECT_EQ(Canvas.pixelColor(x, 50), Frame) << x;
        for (int x = Box.Right - 1 - In; x <= Box.Right - 1 + Out; ++x) EXPECT_EQ(Canvas.pixelColor(x, 50), Frame) << x;
        for (int y = Box.Top - Out; y <= Box.Top + In; ++y) EXPECT_EQ(Canvas.pixelColor(100, y), Frame) << y;
        for (int y = Box.Bottom - 1 - In; y <= Box.Bottom - 1 + Out; ++y) EXPECT_EQ(Canvas.pixelColor(100, y), Frame) << y;
        EXPECT_EQ(Canvas.pixel(Box.Left - Out - 1, 50), WhitePixel);
        EXPECT_EQ(Canvas.pixel(Box.Right + Out, 50), WhitePixel);
        EXPECT_EQ(Canvas.pixel(100, Box.Top - Out - 1), WhitePixel);
        EXPECT_EQ(Canvas.pixel(100, Box.Bottom + Out), WhitePixel);
        ASSERT_LT(Y, Box.TextY);
        EXPECT_EQ(Canvas.pixelColor(Box.Left + In + 1, Y), Fill);
        // Some text is drawn inside.
        int Dark = 0;
        // The fill has green 200 and the text 0, so a limit of 100 tells them apart even where
        // smoothed glyph edges blend the two.
        for (int y = Box.TextY; y < Box.TextY + Extent.height(); ++y)
            for (int x = Box.TextX; x < Box.TextX + Extent.width(); ++x) Dark += qGreen(Canvas.pixel(x, y)) < 100;
        EXPECT_GT(Dark, 5);
    }
}

TEST(PrimitivesTest, CreateTextBitmapLeavesAOnePixelMarginAndTwoPixelsMore) {
    // The expected size holds only if the bitmap uses the application's font with the same pixel
    // size and weight.
    QFont Font = QGuiApplication::font();
    Font.setPixelSize(26);
    Font.setBold(true);
    TPicture Probe(1, 1);
    const QSize Extent = TextExtent(QFontMetrics(Font, &Probe), "Hello");
    const TPicture Bitmap = CreateTextBitmap("Hello", 255, 0, 0, 0, 0, 255, 26, fsBold);
    EXPECT_EQ(Bitmap.size(), Extent + QSize(3, 3));
    EXPECT_EQ(Bitmap.pixel(0, 0), qRgba(0, 0, 255, 255));
    // Only exact red counts, so blended pixels at glyph edges are left out.
    int Red = 0;
    for (int y = 0; y < Bitmap.height(); ++y)
        for (int x = 0; x < Bitmap.width(); ++x) Red += Bitmap.pixel(x, y) == qRgba(255, 0, 0, 255);
    EXPECT_GT(Red, 10);
    // Empty text still gives a picture, made of the three extra pixels in each direction.
    EXPECT_EQ(CreateTextBitmap("", 0, 0, 0, 9, 9, 9, 26, 0).size(), QSize(3, 3));
}

}  // namespace
