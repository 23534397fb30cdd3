// A point, or an offset from one, in model coordinates (whole pixels).
#pragma once

struct TModelPoint {
    int X = 0;
    int Y = 0;

    bool operator==(const TModelPoint&) const = default;
};
