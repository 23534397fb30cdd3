// The coverage the last run of the tests left: which transitions it took
// and which states it visited, and the machine it was taken on. It holds as
// long as that machine decides its runs the same way, and is shown on the
// drawing while the user wants it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

class TDocument;
class TMachine;
class TViewFeature;

class TRunCoverage {
public:
    // Changed: the coverage went stale while being drawn, or is shown or
    // hidden now.
    TRunCoverage(const TDocument& Document, TViewFeature& View, std::function<void()> Changed);

    // A run's coverage of Machine (whose fingerprint is Shape).
    void Take(const TMachine& Machine, std::uint64_t Shape, std::vector<std::uint8_t> Transitions,
              std::vector<std::uint8_t> States);
    // The tests changed: the coverage belongs to the tests that were run.
    void Forget() { Valid = false; }
    // The coverage still fits the machine on screen.
    bool Has() const;
    bool IsShown() const { return Shown; }
    void SetShown(bool Value);
    // Per transition in the machine's list, and per state; empty without
    // coverage.
    std::vector<std::uint8_t> TransitionsTaken() const;
    std::vector<std::uint8_t> StatesVisited() const;
    // The same, one item, while Has() holds.
    bool TransitionTaken(std::size_t Index) const { return Taken[Index] != 0; }
    bool StateVisited(std::size_t Index) const { return Visited[Index] != 0; }
    // Hands the coverage to the view before a drawing, or takes it away once
    // it no longer fits the machine; Release takes it away for good.
    void Prepare();
    void Release();

private:
    const TDocument& Document;
    TViewFeature& View;
    std::function<void()> Changed;
    bool Valid = false;
    std::uint64_t Shape = 0;
    const TMachine* Machine = nullptr;
    std::vector<std::uint8_t> Taken, Visited;
    bool Shown = false;
};
