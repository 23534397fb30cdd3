#include "model/language_words.h"

#include <algorithm>
#include <atomic>
#include <limits>

#include "model/machine.h"
#include "model/run_table.h"

namespace {

constexpr std::int32_t Unreached = std::numeric_limits<std::int32_t>::max();

// The table's states (both sinks included) seen from the sentences wanted:
// which end a wanted sentence, and how far each state is from one.
class TLanguageGraph {
public:
    TLanguageGraph(const TRunTable& Table, bool Accepted)
        : Table(Table), S(Table.StateCount()), K(Table.SymbolCount()), Distance(S, Unreached) {
        // Edges reversed, in one flat array grouped by target.
        std::vector<std::int32_t> First(S + 1, 0);
        for (std::int32_t T : Table.Targets()) ++First[T + 1];
        for (int s = 0; s < S; ++s) First[s + 1] += First[s];
        std::vector<std::int32_t> From(Table.Targets().size());
        std::vector<std::int32_t> Fill(First.begin(), First.end() - 1);
        for (int s = 0; s < S; ++s)
            for (int j = 0; j < K; ++j) From[Fill[Table.Next(s, j)]++] = s;

        for (int s = 0; s < S; ++s)
            if (Wanted(s, Accepted)) {
                Distance[s] = 0;
                Queue.push_back(s);
            }
        for (std::size_t Head = 0; Head < Queue.size(); ++Head) {
            const int T = Queue[Head];
            for (std::int32_t e = First[T]; e < First[T + 1]; ++e)
                if (Distance[From[e]] == Unreached) {
                    Distance[From[e]] = Distance[T] + 1;
                    Queue.push_back(From[e]);
                }
        }
    }

    bool Wanted(int State, bool Accepted) const { return Table.IsAccepting(State) == Accepted; }
    bool IsUseful(int State) const { return Distance[State] != Unreached; }
    bool EndsSentence(int State) const { return Distance[State] == 0; }
    std::int32_t DistanceOf(int State) const { return Distance[State]; }
    // The useful states, nearest to a wanted end first.
    const std::vector<std::int32_t>& NearestFirst() const { return Queue; }

    const TRunTable& Table;
    const int S;
    const int K;

private:
    std::vector<std::int32_t> Distance;  // fewest symbols to a state ending a wanted sentence
    std::vector<std::int32_t> Queue;     // the useful states by distance
};

// Which states can end a wanted sentence after exactly a given number of
// symbols. A state s at distance d (fewest symbols to a wanted end) has a
// continuation of d symbols; of d + k symbols (slack k) maybe or not. A step
// s -> t keeps the slack when it is on a shortest way (d(t) = d(s) - 1) and
// spends d(t) + 1 - d(s) of it otherwise, so the states with slack k follow
// from those with less slack and, at equal slack, from states nearer the
// end. Slack 0 holds every useful state; each further level keeps only the
// states it holds, sorted. Nothing grows with the sentences' length.
class TSlackLevels {
public:
    explicit TSlackLevels(const TLanguageGraph& Graph) : Graph(Graph), Current(Graph.S, 0) {}

    std::uint64_t Count() const { return Levels.size() + 1; }

    // Whether State has a continuation of its distance plus Slack symbols.
    bool Ok(int State, std::uint64_t Slack) const {
        if (!Graph.IsUseful(State)) return false;
        if (Slack == 0) return true;
        const std::vector<std::int32_t>& Level = Levels[Slack - 1];
        return std::binary_search(Level.begin(), Level.end(), State);
    }

    // The slack a step from From to To spends, or none when To ends nothing.
    bool Spend(int From, int To, std::uint64_t Slack, std::uint64_t& Left) const {
        if (!Graph.IsUseful(To)) return false;
        const std::uint64_t Cost =
            static_cast<std::uint64_t>(Graph.DistanceOf(To)) + 1 - static_cast<std::uint64_t>(Graph.DistanceOf(From));
        if (Cost > Slack || !Ok(To, Slack - Cost)) return false;
        Left = Slack - Cost;
        return true;
    }

    // Works out the next level; Cancelled stops half way (the level is then
    // incomplete and must not be used).
    bool AddLevel(const std::atomic<bool>* Cancelled) {
        const std::uint64_t Slack = Count();
        std::vector<std::int32_t> Level;
        std::size_t Done = 0;
        for (std::int32_t s : Graph.NearestFirst()) {
            if ((++Done & 0xFFF) == 0 && Cancelled && Cancelled->load(std::memory_order_relaxed)) return false;
            bool Any = false;
            for (int j = 0; j < Graph.K && !Any; ++j) {
                const int t = Graph.Table.Next(s, j);
                if (!Graph.IsUseful(t)) continue;
                const std::uint64_t Cost = static_cast<std::uint64_t>(Graph.DistanceOf(t)) + 1 -
                                           static_cast<std::uint64_t>(Graph.DistanceOf(s));
                if (Cost == 0) Any = Current[t] != 0;  // nearer, so already decided at this level
                else if (Cost <= Slack) Any = Ok(t, Slack - Cost);
            }
            Current[s] = Any;
            if (Any) Level.push_back(s);
        }
        for (std::int32_t s : Level) Current[s] = 0;
        std::sort(Level.begin(), Level.end());
        Levels.push_back(std::move(Level));
        return true;
    }

private:
    const TLanguageGraph& Graph;
    std::vector<std::vector<std::int32_t>> Levels;  // slack 1, 2, ...
    std::vector<std::uint8_t> Current;              // the level being worked out, by state
};

// The length of the longest wanted sentence, or -1 when there is none longest
// (the wanted sentences have no bound). The states both reachable and useful
// in an order where every step leads later (when no cycle runs among them).
struct TLiveOrder {
    std::vector<std::int32_t> Sorted;
    bool Acyclic = true;
};

TLiveOrder LiveOrder(const TLanguageGraph& Graph, int Start) {
    const TRunTable& Table = Graph.Table;
    std::vector<std::uint8_t> Live(Graph.S, 0);
    std::vector<std::int32_t> Order{Start};
    Live[Start] = 1;
    for (std::size_t Head = 0; Head < Order.size(); ++Head)
        for (int j = 0; j < Graph.K; ++j) {
            const int T = Table.Next(Order[Head], j);
            if (!Live[T] && Graph.IsUseful(T)) {
                Live[T] = 1;
                Order.push_back(T);
            }
        }
    std::vector<std::int32_t> InDegree(Graph.S, 0);
    for (std::int32_t s : Order)
        for (int j = 0; j < Graph.K; ++j)
            if (Live[Table.Next(s, j)]) ++InDegree[Table.Next(s, j)];
    TLiveOrder Result;
    Result.Sorted.reserve(Order.size());
    for (std::int32_t s : Order)
        if (InDegree[s] == 0) Result.Sorted.push_back(s);
    for (std::size_t Head = 0; Head < Result.Sorted.size(); ++Head)
        for (int j = 0; j < Graph.K; ++j) {
            const int T = Table.Next(Result.Sorted[Head], j);
            if (Live[T] && --InDegree[T] == 0) Result.Sorted.push_back(T);
        }
    Result.Acyclic = Result.Sorted.size() == Order.size();
    return Result;
}

std::int64_t LongestSentence(const TLanguageGraph& Graph, int Start, const TLiveOrder& Live) {
    if (!Live.Acyclic) return -1;
    std::vector<std::int64_t> Longest(Graph.S, -1);
    for (std::size_t i = Live.Sorted.size(); i-- > 0;) {
        const int s = Live.Sorted[i];
        std::int64_t L = Graph.EndsSentence(s) ? 0 : -1;
        for (int j = 0; j < Graph.K; ++j) {
            const std::int64_t After = Longest[Graph.Table.Next(s, j)];
            if (After >= 0) L = std::max(L, After + 1);
        }
        Longest[s] = L;
    }
    return Longest[Start];
}

// The sentences of Length symbols in lexicographic order, depth first: each
// step taken leads to one of them, so nothing is walked in vain.
bool EnumerateLength(const TLanguageGraph& Graph, const TSlackLevels& Levels, std::uint64_t Slack,
                     std::uint64_t& Remaining, const std::function<bool(std::string_view)>& Visit,
                     TWordsControl* Control) {
    struct TFrame {
        std::int32_t State;
        std::uint64_t Slack;
        int Column;
    };
    const TRunTable& Table = Graph.Table;
    std::string Prefix;
    std::vector<TFrame> Stack{{Table.Start(), Slack, 0}};
    std::uint64_t Steps = 0;
    while (!Stack.empty()) {
        TFrame& Top = Stack.back();
        if (Graph.DistanceOf(Top.State) == 0 && Top.Slack == 0) {
            if (Control) Control->Found.fetch_add(1, std::memory_order_relaxed);
            if (!Visit(Prefix)) return false;
            if (--Remaining == 0) return false;
            Stack.pop_back();
            if (!Prefix.empty()) Prefix.pop_back();
            continue;
        }
        if ((++Steps & 0xFFFF) == 0 && Control && Control->Cancel.load(std::memory_order_relaxed)) return false;
        std::uint64_t Left = 0;
        while (Top.Column < Graph.K && !Levels.Spend(Top.State, Table.Next(Top.State, Top.Column), Top.Slack, Left))
            ++Top.Column;
        if (Top.Column == Graph.K) {
            Stack.pop_back();
            if (!Prefix.empty()) Prefix.pop_back();
            continue;
        }
        const int Column = Top.Column++;
        Prefix.push_back(static_cast<char>(Table.Symbol(Column)));
        Stack.push_back({Table.Next(Top.State, Column), Left, 0});
    }
    return true;
}

std::uint64_t SaturatingAdd(std::uint64_t A, std::uint64_t B, bool& Saturated) {
    if (A > std::numeric_limits<std::uint64_t>::max() - B) {
        Saturated = true;
        return std::numeric_limits<std::uint64_t>::max();
    }
    return A + B;
}

}  // namespace

TLanguageSize LanguageSize(const TRunTable& Table, bool Accepted) {
    const TLanguageGraph Graph(Table, Accepted);
    TLanguageSize Size;
    const int Start = Table.Start();
    if (!Graph.IsUseful(Start)) return Size;

    // The language is infinite exactly when a cycle runs among the states
    // both reachable and useful.
    const TLiveOrder Live = LiveOrder(Graph, Start);
    if (!Live.Acyclic) {
        Size.Kind = TLanguageKind::Infinite;
        return Size;
    }
    const std::vector<std::int32_t>& Sorted = Live.Sorted;

    // Sentences from each state, latest in the order first.
    std::vector<std::uint64_t> Count(Graph.S, 0);
    for (std::size_t i = Sorted.size(); i-- > 0;) {
        const int s = Sorted[i];
        std::uint64_t N = Graph.EndsSentence(s) ? 1 : 0;
        for (int j = 0; j < Graph.K; ++j) N = SaturatingAdd(N, Count[Table.Next(s, j)], Size.CountSaturated);
        Count[s] = N;
    }
    Size.Kind = TLanguageKind::Finite;
    Size.Count = Count[Start];
    return Size;
}

TLanguageSize LanguageSize(const TMachine& Machine, bool Accepted) {
    return LanguageSize(TRunTable(Machine, false), Accepted);
}

void EnumerateSentences(const TRunTable& Table, bool Accepted, std::uint64_t Count,
                        const std::function<bool(std::string_view)>& Visit, TWordsControl* Control) {
    if (Count == 0) return;
    const TLanguageGraph Graph(Table, Accepted);
    const int Start = Table.Start();
    if (!Graph.IsUseful(Start)) return;
    const std::int64_t Longest = LongestSentence(Graph, Start, LiveOrder(Graph, Start));
    const auto Shortest = static_cast<std::uint64_t>(Graph.DistanceOf(Start));
    TSlackLevels Levels(Graph);
    for (std::uint64_t Slack = 0;; ++Slack) {
        if (Control && Control->Cancel.load(std::memory_order_relaxed)) return;
        if (Longest >= 0 && Shortest + Slack > static_cast<std::uint64_t>(Longest)) return;
        if (Control) Control->Length.store(Shortest + Slack, std::memory_order_relaxed);
        while (Levels.Count() <= Slack)
            if (!Levels.AddLevel(Control ? &Control->Cancel : nullptr)) return;
        if (Levels.Ok(Start, Slack) && !EnumerateLength(Graph, Levels, Slack, Count, Visit, Control)) return;
    }
}

std::vector<std::string> FirstSentences(const TMachine& Machine, std::size_t Count, bool Accepted,
                                        TWordsControl* Control) {
    std::vector<std::string> Sentences;
    EnumerateSentences(TRunTable(Machine, false), Accepted, Count, [&](std::string_view Sentence) {
        Sentences.emplace_back(Sentence);
        return true;
    }, Control);
    return Sentences;
}
