// Points in time for the render queue: milliseconds on the monotonic clock.
// Setting the wall clock (by hand, by time sync, at a change of daylight
// saving) never moves them, so a due job is never held back by such a step.
#pragma once

#include <compare>
#include <cstdint>

struct TTimeStamp {
    std::int64_t Ms = 0;  // milliseconds since the monotonic clock's own epoch

    friend auto operator<=>(const TTimeStamp&, const TTimeStamp&) = default;
};

// Stamp + Ms (Ms may be negative).
constexpr TTimeStamp AddMilliseconds(TTimeStamp Stamp, std::int64_t Ms)
{
    return TTimeStamp{Stamp.Ms + Ms};
}

// Now, on the monotonic clock.
TTimeStamp CurrentTimeStamp();
