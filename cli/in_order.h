// Results that workers finish in any order, taken in the order of their
// indices. Only results not yet taken are held, so memory does not grow with
// the number of submissions.
#pragma once

#include <cstddef>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

template <typename T>
class TInOrder {
public:
    void Put(std::size_t Index, T Result) {
        std::lock_guard<std::mutex> Lock(Mutex);
        Ready.emplace(Index, std::move(Result));
    }
    // The results from the next untaken one on that are ready.
    std::vector<T> TakeReady() {
        std::vector<T> Taken;
        std::lock_guard<std::mutex> Lock(Mutex);
        for (auto It = Ready.begin(); It != Ready.end() && It->first == Next; It = Ready.erase(It), ++Next)
            Taken.push_back(std::move(It->second));
        return Taken;
    }

private:
    std::mutex Mutex;
    std::map<std::size_t, T> Ready;
    std::size_t Next = 0;
};
