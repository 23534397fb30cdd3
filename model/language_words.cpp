#include "model/language_words.h"

#include <algorithm>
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

        std::vector<std::int32_t> Queue;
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

    const TRunTable& Table;
    const int S;
    const int K;

private:
    std::vector<std::int32_t> Distance;  // fewest symbols to a state ending a wanted sentence
};

// The sentences of one length L in lexicographic order, from the layers of
// states that prefixes of length 0 .. L reach (kept to the useful ones).
class TLengthEnumerator {
public:
    TLengthEnumerator(const TLanguageGraph& Graph, const std::vector<std::vector<std::int32_t>>& Layers)
        : Graph(Graph), Layers(Layers) {}

    // False when Visit asked to stop or Remaining ran out.
    bool Enumerate(std::uint64_t& Remaining, const std::function<bool(std::string_view)>& Visit) {
        const std::size_t L = Layers.size() - 1;
        MarkAlive(L);
        if (Alive[0].empty()) return true;

        // Depth-first over alive prefixes only: each step leads to a sentence.
        const TRunTable& Table = Graph.Table;
        std::string Prefix;
        std::vector<std::int32_t> StateAt{Layers[0].front()};
        std::vector<int> NextColumn{0};
        while (!NextColumn.empty()) {
            const std::size_t Depth = NextColumn.size() - 1;
            if (Depth == L) {
                if (!Visit(Prefix) || --Remaining == 0) return false;
                NextColumn.pop_back();
                StateAt.pop_back();
                if (!Prefix.empty()) Prefix.pop_back();
                continue;
            }
            int& j = NextColumn.back();
            const int From = StateAt.back();
            while (j < Graph.K && !IsAlive(Depth + 1, Table.Next(From, j))) ++j;
            if (j == Graph.K) {
                NextColumn.pop_back();
                StateAt.pop_back();
                if (!Prefix.empty()) Prefix.pop_back();
                continue;
            }
            const int Column = j++;
            Prefix.push_back(static_cast<char>(Table.Symbol(Column)));
            StateAt.push_back(Table.Next(From, Column));
            NextColumn.push_back(0);
        }
        return true;
    }

private:
    // Alive[i]: the states of layer i from which some continuation of exactly
    // L - i symbols ends a wanted sentence; sorted, for lookups.
    void MarkAlive(std::size_t L) {
        Alive.assign(L + 1, {});
        for (std::int32_t s : Layers[L])
            if (Graph.EndsSentence(s)) Alive[L].push_back(s);
        std::sort(Alive[L].begin(), Alive[L].end());
        for (std::size_t i = L; i-- > 0;) {
            if (Alive[i + 1].empty()) return;
            const std::int32_t Left = static_cast<std::int32_t>(L - i);
            for (std::int32_t s : Layers[i]) {
                if (Graph.DistanceOf(s) > Left) continue;
                for (int j = 0; j < Graph.K; ++j)
                    if (IsAlive(i + 1, Graph.Table.Next(s, j))) {
                        Alive[i].push_back(s);
                        break;
                    }
            }
            std::sort(Alive[i].begin(), Alive[i].end());
        }
    }
    bool IsAlive(std::size_t Layer, std::int32_t State) const {
        return std::binary_search(Alive[Layer].begin(), Alive[Layer].end(), State);
    }

    const TLanguageGraph& Graph;
    const std::vector<std::vector<std::int32_t>>& Layers;
    std::vector<std::vector<std::int32_t>> Alive;
};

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

    // The states both reachable and useful; the language is infinite exactly
    // when a cycle runs among them.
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
    std::vector<std::int32_t> Sorted;
    Sorted.reserve(Order.size());
    for (std::int32_t s : Order)
        if (InDegree[s] == 0) Sorted.push_back(s);
    for (std::size_t Head = 0; Head < Sorted.size(); ++Head)
        for (int j = 0; j < Graph.K; ++j) {
            const int T = Table.Next(Sorted[Head], j);
            if (Live[T] && --InDegree[T] == 0) Sorted.push_back(T);
        }
    if (Sorted.size() < Order.size()) {
        Size.Kind = TLanguageKind::Infinite;
        return Size;
    }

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
                        const std::function<bool(std::string_view)>& Visit) {
    if (Count == 0) return;
    const TLanguageGraph Graph(Table, Accepted);
    if (!Graph.IsUseful(Table.Start())) return;
    // Layer L: the useful states some sentence of length L reaches. Once a
    // layer is empty no longer sentence can be wanted.
    std::vector<std::vector<std::int32_t>> Layers{{Table.Start()}};
    std::vector<std::uint64_t> Seen(Graph.S, 0);
    for (std::uint64_t Length = 0;; ++Length) {
        const std::vector<std::int32_t>& Layer = Layers.back();
        const bool AnyEnds = std::any_of(Layer.begin(), Layer.end(), [&](int s) { return Graph.EndsSentence(s); });
        if (AnyEnds && !TLengthEnumerator(Graph, Layers).Enumerate(Count, Visit)) return;
        std::vector<std::int32_t> Next;
        for (std::int32_t s : Layer)
            for (int j = 0; j < Graph.K; ++j) {
                const int T = Table.Next(s, j);
                if (Graph.IsUseful(T) && Seen[T] != Length + 1) {
                    Seen[T] = Length + 1;
                    Next.push_back(T);
                }
            }
        if (Next.empty()) return;
        Layers.push_back(std::move(Next));
    }
}

std::vector<std::string> FirstSentences(const TMachine& Machine, std::size_t Count, bool Accepted) {
    std::vector<std::string> Sentences;
    EnumerateSentences(TRunTable(Machine, false), Accepted, Count, [&](std::string_view Sentence) {
        Sentences.emplace_back(Sentence);
        return true;
    });
    return Sentences;
}
