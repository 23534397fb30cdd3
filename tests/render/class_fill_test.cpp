// States of one class share a fill on the drawing, in the shipped pictures
// and in the vector looks; a state alone in its class keeps its own look.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cstdio>
#include <memory>
#include <string>

#include "drawing_test_support.h"
#include "model/machine.h"
#include "render/display_options.h"
#include "render/graphic_library.h"
#include "render/machine_painter.h"
#include "render/theme.h"
#include "render/view_mapping.h"

using namespace drawing_test;

namespace {

constexpr int Size = 400, Origin = Size / 2;

QImage Render(const TMachine& M, const TDisplayOptions& Display, const TGraphicLibrary& Library)
{
    QImage Surface(Size, Size, QImage::Format_ARGB32);
    Surface.fill(ThemeOf(Display.Look).Background);
    QPainter Canvas(&Surface);
    PaintMachine(Canvas, M, TViewMapping(Origin, Origin), Display, &Library);
    return Surface;
}

// A point inside the disc, off the centre, clear of the rings and marks.
QColor Inside(const QImage& Surface, const TState& State)
{
    return Surface.pixelColor(Origin + State.X + 6, Origin + State.Y - 3);
}

}  // namespace

TEST(ClassFill, EquivalentStatesShareAFillAndALoneStateHasNone)
{
    TGraphicLibrary Library(nullptr, std::string(VOSTREL_SOURCE_DIR) + "/");
    ASSERT_TRUE(Library.LoadFromFile("graphics/common.glc"));
    for (const TLook Look : {TLook::Classic, TLook::Modern, TLook::Dark}) {
        SCOPED_TRACE(static_cast<int>(Look));
        TMachine M(TSymbolSet::FromText("a"), &Library);
        TDisplayOptions Display;
        Display.Look = Look;
        const auto Render = [&] { return ::Render(M, Display, Library); };
        TState* Lone = PutState(M, -120, 0);
        TState* A = PutState(M, 0, 0, skAccept);
        TState* B = PutState(M, 120, 0, skAccept);
        PutTransition(M, Lone, A, "a");
        PutTransition(M, A, B, "a");
        PutTransition(M, B, A, "a");
        const QImage Plain = Render();

        Display.StateClassFills = {-1, 0, 0};
        const QImage Coloured = Render();
        const QColor Background = ThemeOf(Look).Background;
        EXPECT_EQ(Inside(Coloured, *A), Inside(Coloured, *B));
        EXPECT_NE(Inside(Coloured, *A), Inside(Plain, *A));
        EXPECT_NE(Inside(Coloured, *A), Background);
        EXPECT_EQ(Inside(Coloured, *Lone), Inside(Plain, *Lone));

        // Made for another machine: the list no longer fits and nothing is coloured.
        Display.StateClassFills = {0, 0};
        EXPECT_EQ(Render(), Plain);
    }
}

// The classes show as plainly in Classic as in the vector looks: the fill
// covers as much of the drawing around a state.
TEST(ClassFill, ClassicShowsTheFillAsPlainlyAsModern)
{
    TGraphicLibrary Library(nullptr, std::string(VOSTREL_SOURCE_DIR) + "/");
    ASSERT_TRUE(Library.LoadFromFile("graphics/common.glc"));
    const auto Tinted = [&Library](TLook Look) {
        TMachine M(TSymbolSet::FromText("a"), &Library);
        TDisplayOptions Display;
        Display.Look = Look;
        TState* A = PutState(M, 0, 0);
        PutTransition(M, A, A, "a");
        const QImage Plain = Render(M, Display, Library);
        Display.StateClassFills = {0};
        const QImage Coloured = Render(M, Display, Library);
        int Changed = 0;
        for (int Y = Origin - 40; Y <= Origin + 40; ++Y)
            for (int X = Origin - 40; X <= Origin + 40; ++X) Changed += Plain.pixel(X, Y) != Coloured.pixel(X, Y);
        return Changed;
    };
    const int Classic = Tinted(TLook::Classic), Modern = Tinted(TLook::Modern);
    std::printf("pixels tinted by a class: Classic %d, Modern %d\n", Classic, Modern);
    EXPECT_GE(Classic, Modern * 8 / 10);
}
