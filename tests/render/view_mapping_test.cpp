/*
 * Checks the mapping between model and surface coordinates: it undoes itself exactly at ordinary
 * sizes, is held to the limits for extreme input, and takes its origin from the view's size and
 * offset.
 */
#include "render/view_mapping.h"

#include <climits>

#include <gtest/gtest.h>

namespace {

TEST(ViewMapping, SurfaceAndModelAreInverseWithinTheSurfaceLimit) {
    const TViewMapping Views[] = {TViewMapping{}, TViewMapping(320, 240), TViewMapping(-5000, 77),
                                  TViewMapping::ForView(641, 481, 7, -33)};
    for (const TViewMapping& View : Views) {
        for (int Model : {0, 1, -1, 20, -399, 123456, -1000000}) {
            EXPECT_EQ(View.ModelX(View.SurfaceX(Model)), Model);
            EXPECT_EQ(View.ModelY(View.SurfaceY(Model)), Model);
        }
    }
}

TEST(ViewMapping, ExtremeCoordinatesSaturateInsteadOfOverflowing) {
    const TViewMapping View(SurfaceLimit, -SurfaceLimit);
    EXPECT_EQ(View.SurfaceX(INT_MAX), SurfaceLimit);
    EXPECT_EQ(View.SurfaceX(INT_MIN), -SurfaceLimit);
    EXPECT_EQ(View.SurfaceY(INT_MIN), -SurfaceLimit);
    // Model coordinates are held to the range of int, not to SurfaceLimit as the surface ones are.
    const TViewMapping Far(INT_MIN, INT_MAX);
    EXPECT_EQ(Far.ModelX(INT_MAX), INT_MAX);
    EXPECT_EQ(Far.ModelY(INT_MIN), INT_MIN);
}

TEST(ViewMapping, TheOriginIsTheCentrePlusTheOffsetWithHalvesToEven) {
    // The offset is added before rounding: 101 / 2 + 1 = 51.5 gives 52, where rounding 50.5 first
    // would give 51.
    const struct {
        int Size, Offset, Origin;
    } Cases[] = {{100, 0, 50}, {101, 0, 50}, {103, 0, 52}, {101, 1, 52}, {100, -7, 43}, {0, 0, 0}};
    for (const auto& C : Cases) {
        EXPECT_EQ(TViewMapping::ForView(C.Size, C.Size, C.Offset, C.Offset).OriginX(), C.Origin) << C.Size;
        EXPECT_EQ(TViewMapping::ForView(C.Size, C.Size, C.Offset, C.Offset).OriginY(), C.Origin) << C.Size;
    }
}

}  // namespace
