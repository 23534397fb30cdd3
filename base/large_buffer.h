// Room for the large arrays of machines with millions of states.
#pragma once

#include <cstddef>
#include <vector>

#include "base/platform.h"

// Reserves room for Count elements in an empty container about to be filled
// (assign, resize and push_back then stay within it), in huge pages when it
// is large: filling tens of megabytes 4 KiB at a time costs more in page
// faults than the work done on them.
template <class TContainer>
void ReserveLarge(TContainer& Container, std::size_t Count)
{
    constexpr std::size_t Large = std::size_t{4} << 20;
    Container.reserve(Count);
    const std::size_t Bytes = Container.capacity() * sizeof(typename TContainer::value_type);
    if (Bytes >= Large) Platform::AdviseHugePages(Container.data(), Bytes);
}

// A vector of Count copies of Value, reserved as above.
template <class T>
std::vector<T> LargeVector(std::size_t Count, const T& Value = T())
{
    std::vector<T> Vector;
    ReserveLarge(Vector, Count);
    Vector.assign(Count, Value);
    return Vector;
}
