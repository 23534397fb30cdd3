// Renders a sample machine with the shipped pictures into PNG files in the
// build folder, for a person to look at, and checks that the sample kept in
// tests/data draws the same as the one built here.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <memory>
#include <string>

#include "drawing_test_support.h"
#include "model/machine.h"
#include "model/selection.h"
#include "render/animation.h"
#include "render/display_options.h"
#include "render/graphic_library.h"
#include "render/machine_painter.h"
#include "render/view_mapping.h"

using namespace drawing_test;

namespace {

constexpr int SurfaceWidth = 760;
constexpr int SurfaceHeight = 460;
constexpr int OriginX = SurfaceWidth / 2;
constexpr int OriginY = SurfaceHeight / 2;

class TNoReport : public TFileReport {
public:
    std::string Last;
    void ShowError(const std::string&, const std::string& MessageKey) override { Last = MessageKey; }
};

std::unique_ptr<TGraphicLibrary> ShippedPictures()
{
    auto Library = std::make_unique<TGraphicLibrary>(nullptr, std::string(VOSTREL_SOURCE_DIR) + "/");
    if (!Library->LoadFromFile("graphics/common.glc")) return nullptr;
    return Library;
}

// Every state kind, a selected and an incomplete state, a pair of opposite
// lines, loops, an else transition (one of them selected) and a hidden label.
// Returns what is selected.
TSelection BuildSample(TMachine& M)
{
    TState* Start = PutState(M, -260, -100);
    TState* Accept = PutState(M, 0, -100, skAccept);
    TState* AcceptEnd = PutState(M, 240, -100, skAcceptAndEnd);
    TState* Fail = PutState(M, -260, 120, skFailAndEnd);
    TState* Incomplete = PutState(M, 240, 120);
    M.FirstStateArrowAngle = 270;

    PutTransition(M, Start, Accept, "ab");
    PutTransition(M, Accept, Start, "c");
    PutTransition(M, Start, Fail, "", ekElse);
    PutTransition(M, Accept, Accept, "b")->SetAngle(0);
    PutTransition(M, Accept, AcceptEnd, "a");
    TTransition* Hidden = PutTransition(M, AcceptEnd, Incomplete, "abc");
    Hidden->ShowLabel = false;
    PutTransition(M, Incomplete, Accept, "a");
    TTransition* FailLoop = PutTransition(M, Fail, Fail, "", ekElse);
    FailLoop->SetAngle(180);
    FailLoop->SetRadius(36);
    TSelection Selection;
    Selection.Transition = FailLoop;
    Selection.State = AcceptEnd;
    return Selection;
}

QImage Render(const TMachine& M, const TGraphicLibrary& Library, const TSelection* Selection = nullptr,
              const TAnimationMarker* Marker = nullptr)
{
    QImage Surface(SurfaceWidth, SurfaceHeight, QImage::Format_ARGB32);
    Surface.fill(Qt::white);
    QPainter Canvas(&Surface);
    PaintMachine(Canvas, M, TViewMapping(OriginX, OriginY), TDisplayOptions{}, &Library, Selection, Marker);
    return Surface;
}

}  // namespace

TEST(SampleRender, DrawsTheSampleMachineToPng)
{
    auto Library = ShippedPictures();
    ASSERT_NE(Library, nullptr);
    TMachine Sample(TSymbolSet::FromText("abc"), Library.get());
    const TSelection Selection = BuildSample(Sample);
    const QImage Picture = Render(Sample, *Library, &Selection);
    EXPECT_TRUE(Picture.save(QStringLiteral(VOSTREL_RUNTIME_DIR "/../sample_machine.png")));

    // The same machine during an animation: the marker on a line and on a state.
    TAnimationMarker Marker;
    Marker.Transition = Sample.Transitions.front();
    Marker.TransitionStep = 5;
    Marker.TransitionFrame = 2;
    QImage Animated = Render(Sample, *Library, &Selection, &Marker);
    Marker.Transition = nullptr;
    Marker.State = Sample.States[1].get();
    Marker.StateFrame = 3;
    Marker.StateAngle = 135;
    {
        QPainter Canvas(&Animated);
        QImage Second = Render(Sample, *Library, &Selection, &Marker);
        // Left half shows the line marker, right half the state marker.
        Canvas.drawImage(QRect(SurfaceWidth / 2, 0, SurfaceWidth / 2, SurfaceHeight), Second,
                         QRect(SurfaceWidth / 2, 0, SurfaceWidth / 2, SurfaceHeight));
    }
    EXPECT_TRUE(Animated.save(QStringLiteral(VOSTREL_RUNTIME_DIR "/../sample_machine_animation.png")));

    // Saved for tests/data when the sample changes.
    TNoReport Report;
    EXPECT_TRUE(Sample.SaveToFile(VOSTREL_RUNTIME_DIR "/../sample_machine.mch", Report, &Selection)) << Report.Last;
}

TEST(SampleRender, KeptSampleFileDrawsLikeTheBuiltOne)
{
    auto Library = ShippedPictures();
    ASSERT_NE(Library, nullptr);
    TMachine Built(TSymbolSet::FromText("abc"), Library.get());
    BuildSample(Built);  // its selection is not restored by loading: drawn without

    TNoReport Report;
    TMachineFileLoad Loaded = LoadMachineFile(VOSTREL_TEST_DATA "/sample_machine.mch", Library.get(), Report);
    ASSERT_NE(Loaded.Machine, nullptr) << Report.Last;
    EXPECT_TRUE(Render(Built, *Library) == Render(*Loaded.Machine, *Library));
}
