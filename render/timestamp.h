// Points in time for the render queue: milliseconds since local midnight and a
// day number, compared date first.
#pragma once

#include <cstdint>

struct TTimeStamp {
    std::int32_t Time = 0;  // milliseconds since midnight of the local clock
    std::int32_t Date = 0;  // day number (days since 1970-01-01 of the local date)

    friend bool operator==(const TTimeStamp&, const TTimeStamp&) = default;
};

constexpr std::int32_t MillisecondsPerDay = 86400000;

// Stamp + Ms. The milliseconds are not carried into the date: a stamp 5 ms
// before midnight plus 40 ms keeps its date with a Time past the day's end,
// and is due once the date changes.
TTimeStamp AddMilliseconds(TTimeStamp Stamp, int Ms);

// The current local date and time.
TTimeStamp CurrentTimeStamp();
