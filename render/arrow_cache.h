// Arrow heads shared by angle. Transitions whose lines point the same way to
// a tenth of a degree draw one picture, made the first time such a line is
// drawn. Only the pictures of the angles drawn lately are kept, the least
// recently drawn given up first, so what a machine's arrows cost is bounded
// however many transitions it has.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <unordered_map>

#include "model/picture_source.h"

class TArrowCache {
public:
    // Turns the arrow frame of the selection state by Angle (degrees).
    using TMaker = std::function<TArrowPicture(bool Selected, double Angle)>;

    explicit TArrowCache(std::size_t Capacity) : Limit(Capacity) {}
    TArrowCache(const TArrowCache&) = delete;
    TArrowCache& operator=(const TArrowCache&) = delete;

    // The picture for Selected and Angle rounded to a tenth of a degree. On a
    // miss Make turns the arrow by the rounded angle, so a picture depends on
    // its key alone and never on which transition asked first.
    TArrowPicture Get(bool Selected, double Angle, const TMaker& Make);
    void Clear();
    std::size_t Size() const;
    std::size_t Capacity() const { return Limit; }

    // Angle in tenths of a degree, 0 .. 3599 (360 is 0, -90 is 270); 0 for
    // an angle that is not a number or infinite.
    static std::int32_t Tenths(double Angle);

private:
    struct TEntry {
        std::uint32_t Key;
        TArrowPicture Arrow;
    };
    std::size_t Limit;
    mutable std::mutex Lock;  // drawing is on the main thread; the lock only makes that not matter
    std::list<TEntry> Recent;  // most recently drawn first
    std::unordered_map<std::uint32_t, std::list<TEntry>::iterator> Index;
};
