// The look and the state numbers through the controller: remembered, applied
// to the machine on screen at once, and the pick radius following the look.
#include <gtest/gtest.h>

#include "app/file_feature.h"
#include "app/editing_feature.h"
#include "app/appcontrol.h"
#include "app_test_support.h"
#include "model/machine.h"

namespace {

class LookTest : public TControlFixture {};

TEST_F(LookTest, PickRadiusFollowsTheLook)
{
    ASSERT_TRUE(Control->Files().NewMachine(TSymbolSet::FromText("ab")));
    AddState(0, 0);
    // 20 units from the centre: outside the classic state, inside the larger one.
    Press(20, 0);
    EXPECT_FALSE(Control->Editing().IsStateSelected());
    Control->ViewFeature().SetLook(1);
    Press(20, 0);
    EXPECT_TRUE(Control->Editing().IsStateSelected());
    Control->ViewFeature().SetLook(2);
    Press(0, 24);
    EXPECT_FALSE(Control->Editing().IsStateSelected());
    Press(0, 21);
    EXPECT_TRUE(Control->Editing().IsStateSelected());
}

TEST_F(LookTest, ChoicesAreRememberedAndUnknownLooksReadAsClassic)
{
    Control->ViewFeature().SetLook(2);
    Control->ViewFeature().SetStateNumbers(true);
    Control.reset();
    Control = std::make_unique<TApplicationControl>(&Surface, RuntimePath(), &Ui);
    EXPECT_EQ(Control->ViewFeature().Look(), 2);
    EXPECT_TRUE(Control->ViewFeature().StateNumbers());
    Control->ViewFeature().SetLook(9);
    EXPECT_EQ(Control->ViewFeature().Look(), 0);
}

TEST_F(LookTest, StateNumbersShowOnTheSurfaceAndFollowTheList)
{
    ASSERT_TRUE(Control->Files().NewMachine(TSymbolSet::FromText("ab")));
    AddState(-100, 0);
    AddState(100, 0);
    Control->ViewFeature().SetLook(1);
    Control->ViewFeature().Draw();
    const QImage Plain = Surface.copy();
    Control->ViewFeature().SetStateNumbers(true);
    Control->ViewFeature().Draw();
    const auto ChangedAround = [&](int MX) {
        int Changed = 0;
        for (int Y = SY(0) - 8; Y <= SY(0) + 8; ++Y)
            for (int X = SX(MX) - 12; X <= SX(MX) + 12; ++X) Changed += Plain.pixel(X, Y) != Surface.pixel(X, Y);
        return Changed;
    };
    EXPECT_GT(ChangedAround(-100), 15);
    EXPECT_GT(ChangedAround(100), 15);
    // Deleting the first state renumbers: what was q1 now reads q0, as the
    // first state did.
    const QImage Both = Surface.copy();
    Press(-100, 0);
    Control->Editing().DeleteSelected();
    Control->ViewFeature().Draw();
    Control->ViewFeature().SetStateNumbers(false);
    int Same = 0, Total = 0;
    for (int Y = SY(0) - 8; Y <= SY(0) + 8; ++Y)
        for (int X = -12; X <= 12; ++X, ++Total)
            Same += Both.pixel(SX(-100) + X, Y) == Surface.pixel(SX(100) + X, Y);
    EXPECT_GT(Same, Total * 9 / 10);
}

}  // namespace
