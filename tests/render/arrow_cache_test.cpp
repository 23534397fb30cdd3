// The cache of arrow pictures shared by angle: its keys, sharing and bound.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "render/arrow_cache.h"
#include "render/picture.h"

namespace {

// Makes a distinct one-pixel picture per call and records what it was asked.
struct TMakerLog {
    // Grows only when the cache calls the maker, so its size tells a new picture from a shared
    // one.
    std::vector<std::pair<bool, double>> Calls;
    // The returned maker points back to this log, which must outlive it. Makers from one log share
    // its count.
    TArrowCache::TMaker Maker()
    {
        return [this](bool Selected, double Angle) {
            Calls.emplace_back(Selected, Angle);
            TArrowPicture Arrow;
            Arrow.Bitmap = std::make_shared<const TPicture>(1, 1);
            // The number of the call, so a test can see that the origin is kept along with the
            // bitmap.
            Arrow.OriginX = static_cast<int>(Calls.size());
            return Arrow;
        };
    }
};

TEST(ArrowCacheTest, AnglesRoundToATenthOfADegreeOnOneTurn)
{
    const double Inf = std::numeric_limits<double>::infinity();
    // Rounding comes before the wrap: 359.96 rounds to 3600 tenths, which is 0 again, and -0.06
    // becomes 3599. Values that are not finite get 0.
    const std::pair<double, int> Cases[] = {
        {0.0, 0},      {0.04, 0},   {0.06, 1},     {45.04, 450},  {44.96, 450},   {359.94, 3599},
        {359.96, 0},   {360.0, 0},  {720.1, 1},    {-90.0, 2700}, {-0.04, 0},     {-0.06, 3599},
        {Inf, 0},      {-Inf, 0},   {std::nan(""), 0}};
    for (const auto& [Angle, Tenths] : Cases) EXPECT_EQ(TArrowCache::Tenths(Angle), Tenths) << Angle;
    // 1e300 does not fit an int, so it has to be brought into one turn before the conversion.
    const int Huge = TArrowCache::Tenths(1e300);  // any finite angle has a key
    EXPECT_GE(Huge, 0);
    EXPECT_LT(Huge, 3600);
}

TEST(ArrowCacheTest, OnePictureMadeByTheRoundedAnglePerAngleAndMark)
{
    TArrowCache Cache(16);
    TMakerLog Log;
    const TArrowPicture First = Cache.Get(false, 45.04, Log.Maker());
    const TArrowPicture Same = Cache.Get(false, 44.97, Log.Maker());
    EXPECT_EQ(First.Bitmap, Same.Bitmap);
    EXPECT_EQ(Same.OriginX, First.OriginX);
    ASSERT_EQ(Log.Calls.size(), 1u);
    // The maker gets the rounded angle, not 45.04, so the picture does not depend on which angle
    // asked first.
    EXPECT_EQ(Log.Calls[0], std::make_pair(false, 45.0));

    const TArrowPicture Selected = Cache.Get(true, 45.0, Log.Maker());
    EXPECT_NE(Selected.Bitmap, First.Bitmap);
    const TArrowPicture Next = Cache.Get(false, 45.1, Log.Maker());
    EXPECT_NE(Next.Bitmap, First.Bitmap);
    ASSERT_EQ(Log.Calls.size(), 3u);
    EXPECT_EQ(Log.Calls[1], std::make_pair(true, 45.0));
    EXPECT_EQ(Log.Calls[2], std::make_pair(false, 45.1));
    EXPECT_EQ(Cache.Size(), 3u);

    Cache.Clear();
    EXPECT_EQ(Cache.Size(), 0u);
    // First still holds the old picture, so a new one cannot have the same address by chance.
    EXPECT_NE(Cache.Get(false, 45.0, Log.Maker()).Bitmap, First.Bitmap);
}

TEST(ArrowCacheTest, TheLeastRecentlyDrawnAngleGoesFirst)
{
    TArrowCache Cache(2);
    TMakerLog Log;
    Cache.Get(false, 10.0, Log.Maker());
    Cache.Get(false, 20.0, Log.Maker());
    Cache.Get(false, 10.0, Log.Maker());  // 20 is now the older one
    Cache.Get(false, 30.0, Log.Maker());
    EXPECT_EQ(Cache.Size(), 2u);
    // Three calls for four requests: the second request for 10 was answered from the cache and
    // made 10 the newer one.
    EXPECT_EQ(Log.Calls.size(), 3u);
    Cache.Get(false, 10.0, Log.Maker());
    EXPECT_EQ(Log.Calls.size(), 3u) << "10 was kept";
    Cache.Get(false, 20.0, Log.Maker());
    EXPECT_EQ(Log.Calls.size(), 4u) << "20 was given up";
    EXPECT_EQ(Cache.Size(), 2u);

    TArrowCache None(0);  // keeps nothing, still answers
    EXPECT_TRUE(None.Get(false, 10.0, Log.Maker()).Bitmap);
    EXPECT_EQ(None.Size(), 0u);
}

}  // namespace
