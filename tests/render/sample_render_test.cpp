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
#include "render/graphic_library.h"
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
void BuildSample(TMachine& M)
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
    FailLoop->SetSelected(true);
    AcceptEnd->SetSelected(true);
}

QImage Render(const TMachine& M)
{
    QImage Surface(SurfaceWidth, SurfaceHeight, QImage::Format_ARGB32);
    Surface.fill(Qt::white);
    QPainter Canvas(&Surface);
    M.Draw(Canvas, TViewMapping(OriginX, OriginY));
    return Surface;
}

void ClearMarks(TMachine& M)
{
    for (auto& State : M.States) State->SetSelected(false);
    for (TTransition* Transition : M.Transitions) Transition->SetSelected(false);
}

}  // namespace

TEST(SampleRender, DrawsTheSampleMachineToPng)
{
    auto Library = ShippedPictures();
    ASSERT_NE(Library, nullptr);
    TMachine Sample(TSymbolSet::FromText("abc"), Library.get());
    BuildSample(Sample);
    const QImage Picture = Render(Sample);
    EXPECT_TRUE(Picture.save(QStringLiteral(VOSTREL_RUNTIME_DIR "/../sample_machine.png")));

    // The same machine during an animation: the marker on a line and on a state.
    Sample.Animating = true;
    Sample.AnimationCurrent.Set(Sample.Transitions.front());
    Sample.Anim.TransitionStep = 5;
    Sample.Anim.TransitionFrame = 2;
    QImage Animated = Render(Sample);
    Sample.AnimationCurrent.Set(Sample.States[1].get());
    Sample.Anim.StateFrame = 3;
    Sample.Anim.StateAngle = 135;
    {
        QPainter Canvas(&Animated);
        QImage Second = Render(Sample);
        // Left half shows the line marker, right half the state marker.
        Canvas.drawImage(QRect(SurfaceWidth / 2, 0, SurfaceWidth / 2, SurfaceHeight), Second,
                         QRect(SurfaceWidth / 2, 0, SurfaceWidth / 2, SurfaceHeight));
    }
    Sample.Animating = false;
    EXPECT_TRUE(Animated.save(QStringLiteral(VOSTREL_RUNTIME_DIR "/../sample_machine_animation.png")));

    // Saved for tests/data when the sample changes.
    TNoReport Report;
    EXPECT_TRUE(Sample.SaveToFile(VOSTREL_RUNTIME_DIR "/../sample_machine.mch", Report)) << Report.Last;
}

TEST(SampleRender, KeptSampleFileDrawsLikeTheBuiltOne)
{
    auto Library = ShippedPictures();
    ASSERT_NE(Library, nullptr);
    TMachine Built(TSymbolSet::FromText("abc"), Library.get());
    BuildSample(Built);
    ClearMarks(Built);  // selection is not restored by loading

    TNoReport Report;
    TMachineFileLoad Loaded = LoadMachineFile(VOSTREL_TEST_DATA "/sample_machine.mch", Library.get(), Report);
    ASSERT_NE(Loaded.Machine, nullptr) << Report.Last;
    ClearMarks(*Loaded.Machine);
    EXPECT_TRUE(Render(Built) == Render(*Loaded.Machine));
}
