/*
 * Checks zooming and label display, from the plain step arithmetic up to a running controller. The
 * first tests call the zoom functions and TViewMapping directly, with no controller. The fixture
 * tests drive Control: they set the zoom and view, act through the editing or file features, then
 * take a fresh Mapping() to turn model positions into surface pixels. A mapping is a snapshot for
 * one zoom and origin, so it has to be fetched again after a call that moves the view. The label
 * test covers a display choice that outlives the controller.
 */
#include "app/file_feature.h"
#include "app/editing_feature.h"
#include "app/zoom.h"

#include <cstdlib>
#include <filesystem>
#include <vector>

#include <QTemporaryDir>

#include "app_test_support.h"

namespace {

TEST(ZoomSteps, StepInAndOutWalkTheListAndStopAtItsEnds) {
    for (std::size_t i = 0; i < ZoomSteps.size(); ++i) {
        // At the last step the expected value is MaxZoom and at the first it is MinZoom, so
        // stepping past an end must stay at the limit instead of wrapping or leaving the list.
        const double Up = i + 1 < ZoomSteps.size() ? ZoomSteps[i + 1] : MaxZoom;
        const double Down = i > 0 ? ZoomSteps[i - 1] : MinZoom;
        EXPECT_DOUBLE_EQ(ZoomStepIn(ZoomSteps[i]), Up) << i;
        EXPECT_DOUBLE_EQ(ZoomStepOut(ZoomSteps[i]), Down) << i;
    }
    // Between steps (a fitted zoom) the next step either way.
    EXPECT_DOUBLE_EQ(ZoomStepIn(0.9), 1.0);
    EXPECT_DOUBLE_EQ(ZoomStepOut(0.9), 0.8);
    EXPECT_DOUBLE_EQ(ClampZoom(10.0), 4.0);
    EXPECT_DOUBLE_EQ(ClampZoom(0.01), 0.25);
    // Needs one entry per zoom step in the same order, because the loop below indexes both lists
    // with the same i.
    const int Percents[] = {25, 33, 50, 67, 80, 100, 125, 150, 200, 300, 400};
    for (std::size_t i = 0; i < ZoomSteps.size(); ++i) EXPECT_EQ(ZoomPercent(ZoomSteps[i]), Percents[i]);
}

TEST(ViewMappingZoom, RoundTripsAtEveryStep) {
    for (double Zoom : ZoomSteps) {
        const TViewMapping View = TViewMapping::ForView(1001, 700, -37, 12, Zoom);
        // Both signs and large magnitudes are covered. At zoom 4.0, -(1 << 21) lands about 8.4
        // million pixels out, so the exact round trip also needs SurfaceLimit to lie beyond that.
        for (int Model : {0, 7, -13, 400, -12345, 1 << 20, -(1 << 21)}) {
            // Model -> surface -> model is exact when a model unit is at
            // least a pixel, and within the pixel's width of model units below.
            const int Slack = Zoom >= 1.0 ? 0 : static_cast<int>(1.0 / Zoom);
            EXPECT_LE(std::abs(View.ModelX(View.SurfaceX(Model)) - Model), Slack) << Zoom << " " << Model;
            EXPECT_LE(std::abs(View.ModelY(View.SurfaceY(Model)) - Model), Slack) << Zoom << " " << Model;
        }
        // Surface -> model -> surface is exact when a pixel is at least a
        // model unit.
        if (Zoom <= 1.0) {
            for (int Pixel : {0, 1, 500, 999}) EXPECT_EQ(View.SurfaceX(View.ModelX(Pixel)), Pixel) << Zoom;
        }
        // The extreme integers must saturate at the surface limit; scaled without a clamp they
        // would not fit an int at the larger zooms.
        EXPECT_EQ(View.SurfaceX(INT32_MIN), -SurfaceLimit);
        EXPECT_EQ(View.SurfaceY(INT32_MAX), SurfaceLimit);
    }
}

class ZoomControl : public TControlFixture {};

TEST_F(ZoomControl, ZoomingAboutThePointerKeepsItsModelPointUnderIt) {
    const int AX = 123, AY = 457;
    for (double Zoom : ZoomSteps) {
        for (double From : {1.0, 0.25, 4.0}) {
            // SetView comes after SetZoom so that each pair of zooms starts from the same origin,
            // whatever the previous round left behind.
            Control->ViewFeature().SetZoom(From, 0, 0);
            Control->ViewFeature().SetView(Width, Height, 31, -17);
            const TViewMapping Before = Control->ViewFeature().Mapping();
            Control->ViewFeature().SetZoom(Zoom, AX, AY);
            const TViewMapping After = Control->ViewFeature().Mapping();
            EXPECT_DOUBLE_EQ(After.Scale(), Zoom);
            // Within a pixel's worth of model units at the coarser zoom.
            const double Slack = 1.0 / std::min(From, Zoom) + 1;
            // Going from 0.25 to 4.0, for example, the slack is 1 / 0.25 + 1 = 5 model units,
            // since one pixel at 0.25 covers four of them.
            EXPECT_LE(std::abs(After.ModelX(AX) - Before.ModelX(AX)), Slack) << From << " -> " << Zoom;
            EXPECT_LE(std::abs(After.ModelY(AY) - Before.ModelY(AY)), Slack) << From << " -> " << Zoom;
        }
    }
}

TEST_F(ZoomControl, AClickAtThreeHundredPercentSelectsTheStateUnderIt) {
    ASSERT_TRUE(Control->Files().NewMachine(TSymbolSet::FromText("01")));
    AddState(100, 60);
    AddState(-200, 0);
    Control->ViewFeature().SetZoom(3.0, Width / 2, Height / 2);
    const TViewMapping View = Control->ViewFeature().Mapping();
    const int X = View.SurfaceX(100), Y = View.SurfaceY(60);
    // Offsets are in surface pixels. At zoom 3.0, 30 pixels are 10 model units and still hit,
    // while 60 pixels are 20 units and miss.
    const struct {
        int DX;
        bool Hit;
    } Clicks[] = {{0, true}, {30, true}, {-40, true}, {60, false}, {-90, false}};
    for (const auto& C : Clicks) {
        Control->Editing().SelectAt(X + C.DX, Y);
        // A click that misses must not create a state; the check also guards the States[0] access
        // below.
        ASSERT_EQ(Control->Document().Machine->States.size(), 2u);
        EXPECT_EQ(Control->Editing().Selection().Has(Control->Document().Machine->States[0].get()), C.Hit) << C.DX;
    }
    // A new state lands where the click is, in model units.
    Control->Editing().AddStateAt(View.SurfaceX(400), View.SurfaceY(-300));
    ASSERT_EQ(Control->Document().Machine->States.size(), 3u);
    EXPECT_NEAR(Control->Document().Machine->States[2]->X, 400, 1);
    EXPECT_NEAR(Control->Document().Machine->States[2]->Y, -300, 1);
}

TEST_F(ZoomControl, FitShowsEveryStateAndEnlargesASmallMachineUpToTwice) {
    ASSERT_TRUE(Control->Files().NewMachine(TSymbolSet::FromText("01")));
    AddState(0, 0);
    AddState(60, 40);
    // Starts at a zoom other than the expected one, so the 2.0 below can only come from the fit.
    Control->ViewFeature().SetZoom(3.0, 0, 0);
    Control->ViewFeature().FitMachine();
    EXPECT_DOUBLE_EQ(Control->ViewFeature().Zoom(), 2.0);

    // Far apart: every state on the surface, with room around it.
    Control->ViewFeature().SetView(Width, Height, 0, 0);
    // With the two states already there, the machine now spans 2500 by 1400 model units, which has
    // to bring the zoom below 1.0.
    for (auto [X, Y] : {std::pair{-1000, 600}, std::pair{1500, -500}, std::pair{300, 900}}) AddState(X, Y);
    Control->ViewFeature().FitMachine();
    EXPECT_LT(Control->ViewFeature().Zoom(), 1.0);
    const TViewMapping View = Control->ViewFeature().Mapping();
    for (const auto& State : Control->Document().Machine->States) {
        EXPECT_GE(View.SurfaceX(State->X), 10);
        EXPECT_LT(View.SurfaceX(State->X), Width - 10);
        EXPECT_GE(View.SurfaceY(State->Y), 10);
        EXPECT_LT(View.SurfaceY(State->Y), Height - 10);
    }
}

// A machine just opened is shown: fitted into the view when it does not fit
// at 100 %, never enlarged, otherwise centred at 100 %.
TEST_F(ZoomControl, OpenShowsTheMachineInTheView) {
    QTemporaryDir Folder;
    const std::string Name = Folder.path().toStdString() + "/m.mch";
    const struct {
        std::vector<std::pair<int, int>> Places;
        // The first case spans only 100 by 50 units but lies far from the origin, so it needs
        // moving, not shrinking. The second spans 2500 by 1400 and must shrink.
        bool Fits;  // at 100 %
    } Cases[] = {{{{3000, 3000}, {3100, 3050}}, true}, {{{-1000, 600}, {1500, -500}, {300, 900}}, false}};
    for (const auto& Case : Cases) {
        Ui.Answers = {TModalResult::Yes};
        ASSERT_TRUE(Control->Files().NewMachine(TSymbolSet::FromText("01")));
        for (auto [X, Y] : Case.Places) Control->Document().Machine->States.push_back(std::make_unique<TState>(X, Y, nullptr));
        // Clears the file saved by the previous case, so that each save goes to an unused path; on
        // the first pass there is nothing to remove and the call just returns false.
        std::filesystem::remove(Name);
        TFileDialog Dialog;
        Ui.Files = {Name};
        ASSERT_TRUE(Control->Files().SaveMachineAs(Dialog));
        // Leaves the view at a zoom and origin that suit neither case, so the checks below pass
        // only if opening the file sets both.
        Control->ViewFeature().SetZoom(3.0, 0, 0);
        Control->ViewFeature().SetView(Width, Height, 0, 0);
        ASSERT_TRUE(Control->Files().OpenMachineFile(Name));
        const TViewMapping View = Control->ViewFeature().Mapping();
        if (Case.Fits) {
            EXPECT_DOUBLE_EQ(Control->ViewFeature().Zoom(), 1.0);
            // The centre of the first case is (3000 + 3100) / 2 = 3050 across and (3000 + 3050) /
            // 2 = 3025 down; one pixel is allowed for rounding.
            EXPECT_NEAR(View.SurfaceX(3050), Width / 2, 1);
            EXPECT_NEAR(View.SurfaceY(3025), Height / 2, 1);
        } else {
            EXPECT_LT(Control->ViewFeature().Zoom(), 1.0);
        }
        for (const auto& State : Control->Document().Machine->States) {
            EXPECT_GE(View.SurfaceX(State->X), 10);
            EXPECT_LT(View.SurfaceX(State->X), Width - 10);
            EXPECT_GE(View.SurfaceY(State->Y), 10);
            EXPECT_LT(View.SurfaceY(State->Y), Height - 10);
        }
    }
}

}  // namespace

namespace {

class LabelControl : public TControlFixture {};

TEST_F(LabelControl, CompactLabelsAreOnAtFirstAndTheChoiceIsRemembered) {
    EXPECT_TRUE(Control->ViewFeature().CompactLabels());
    ASSERT_TRUE(Control->Files().NewMachine(TSymbolSet::FromText("01")));
    // CompactLabels() is the remembered choice, while Display() holds what the current machine is
    // drawn with; both are checked because a change has to reach the open machine too.
    EXPECT_TRUE(Control->ViewFeature().Display().CompactLabels);
    Control->ViewFeature().SetCompactLabels(false);
    EXPECT_FALSE(Control->ViewFeature().Display().CompactLabels);
    // A new controller reads the choice back, and gives it to new machines.
    Control = std::make_unique<TApplicationControl>(&Surface, RuntimePath(), &Ui);
    // Asked before any machine exists, so the answer comes from the stored choice. The new
    // controller is built before the assignment destroys the old one, so the choice cannot depend
    // on being saved in the old one's destructor.
    EXPECT_FALSE(Control->ViewFeature().CompactLabels());
    ASSERT_TRUE(Control->Files().NewMachine(TSymbolSet::FromText("01")));
    EXPECT_FALSE(Control->ViewFeature().Display().CompactLabels);
}

}  // namespace
