/*
 * Get rounds the angle with Tenths, packs it with the selection into one key and looks that up; a
 * miss calls Make and stores the result. List and index change together under one lock, which is
 * still held while Make runs, so Make must not call back into the same cache.
 */
#include "render/arrow_cache.h"

#include <cmath>

std::int32_t TArrowCache::Tenths(double Angle)
{
    if (!std::isfinite(Angle)) return 0;
    // fmod first: any finite angle, however large, rounds without overflow.
    std::int32_t T = static_cast<std::int32_t>(std::lround(std::fmod(Angle, 360.0) * 10.0)) % 3600;
    return T < 0 ? T + 3600 : T;
}

TArrowPicture TArrowCache::Get(bool Selected, double Angle, const TMaker& Make)
{
    const std::int32_t T = Tenths(Angle);
    // Odd keys are selected arrows: 90.04 degrees selected gives 900 * 2 + 1 = 1801.
    const std::uint32_t Key = static_cast<std::uint32_t>(T) * 2 + (Selected ? 1 : 0);
    std::lock_guard<std::mutex> Guard(Lock);
    if (auto Found = Index.find(Key); Found != Index.end()) {
        Recent.splice(Recent.begin(), Recent, Found->second);
        return Found->second->Arrow;
    }
    TArrowPicture Arrow = Make(Selected, T / 10.0);
    if (Limit == 0) return Arrow;
    Recent.push_front(TEntry{Key, Arrow});
    Index.emplace(Key, Recent.begin());
    if (Recent.size() > Limit) {
        Index.erase(Recent.back().Key);
        Recent.pop_back();
    }
    return Arrow;
}

void TArrowCache::Clear()
{
    std::lock_guard<std::mutex> Guard(Lock);
    Index.clear();
    Recent.clear();
}

std::size_t TArrowCache::Size() const
{
    std::lock_guard<std::mutex> Guard(Lock);
    return Recent.size();
}
