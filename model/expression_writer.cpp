// Machine -> expression: state elimination over a DAG of shared, simplified
// expression nodes. Each state is eliminated when it creates the fewest new
// paths (ties: the least text copied), and every union, concatenation and
// star is simplified as it is made, so equal parts are one node and
// r|r, εr, (r*)*, (ε|r)*, ε|rr*, common prefixes and suffixes and merged
// symbol classes never reach the text.
#include <algorithm>
#include <map>
#include <unordered_map>

#include "model/expression_terms.h"
#include "model/regular_expression.h"

namespace {

struct TGraph {
    // Out[s][t] and In[t][s]: the term on the edge s -> t.
    std::vector<std::map<std::int32_t, TTermId>> Out, In;
    void Put(TTerms& Terms, std::int32_t S, std::int32_t T, TTermId E) {
        auto Found = Out[S].find(T);
        if (Found != Out[S].end()) E = Terms.Union(Found->second, E);
        Out[S][T] = E;
        In[T][S] = E;
    }
    void Remove(std::int32_t K) {
        for (auto& [T, E] : Out[K]) In[T].erase(K);
        for (auto& [S, E] : In[K]) Out[S].erase(K);
        Out[K].clear();
        In[K].clear();
    }
};

// States reached from the start that can still reach an accepting state.
std::vector<std::uint8_t> UsefulStates(const TDfa& Dfa) {
    const int N = Dfa.StateCount(), K = Dfa.SymbolCount();
    std::vector<std::uint8_t> Reached(N, 0), Useful(N, 0);
    std::vector<std::int32_t> Stack{Dfa.Start};
    Reached[Dfa.Start] = 1;
    std::vector<std::vector<std::int32_t>> Back(N);
    while (!Stack.empty()) {
        const std::int32_t S = Stack.back();
        Stack.pop_back();
        for (int j = 0; j < K; ++j) {
            const std::int32_t T = Dfa.Target(S, j);
            Back[T].push_back(S);
            if (!Reached[T]) Reached[T] = 1, Stack.push_back(T);
        }
    }
    for (std::int32_t S = 0; S < N; ++S)
        if (Reached[S] && Dfa.Accepting[S]) Useful[S] = 1, Stack.push_back(S);
    while (!Stack.empty()) {
        const std::int32_t S = Stack.back();
        Stack.pop_back();
        for (std::int32_t P : Back[S])
            if (!Useful[P]) Useful[P] = 1, Stack.push_back(P);
    }
    return Useful;
}

// The next state to eliminate: the fewest paths through it, then the least
// text the paths copy.
std::int32_t ChooseState(const TTerms& Terms, const TGraph& G, const std::vector<std::uint8_t>& Left) {
    std::int32_t Best = -1;
    std::uint64_t BestPaths = 0, BestWeight = 0;
    for (std::int32_t K = 0; K < static_cast<std::int32_t>(Left.size()); ++K) {
        if (!Left[K]) continue;
        const auto Loop = G.Out[K].find(K);
        const std::uint64_t Ins = G.In[K].size() - (Loop != G.Out[K].end());
        const std::uint64_t Outs = G.Out[K].size() - (Loop != G.Out[K].end());
        const std::uint64_t Paths = Ins * Outs;
        std::uint64_t Weight = 0;
        for (const auto& [S, E] : G.In[K])
            if (S != K) Weight += Terms.Length(E) * (Outs ? Outs - 1 : 0);
        for (const auto& [T, E] : G.Out[K])
            if (T != K) Weight += Terms.Length(E) * (Ins ? Ins - 1 : 0);
        if (Loop != G.Out[K].end()) Weight += (Terms.Length(Loop->second) + 1) * (Paths ? Paths - 1 : 0);
        if (Best < 0 || Paths < BestPaths || (Paths == BestPaths && Weight < BestWeight)) {
            Best = K;
            BestPaths = Paths;
            BestWeight = Weight;
        }
    }
    return Best;
}

}  // namespace

std::optional<std::string> ExpressionOfDfa(const TDfa& Dfa, const TWriteOptions& Options)
{
    TTerms Terms(Options.Plain, Options.PlusUnion, TSymbolSet::FromText(Dfa.Symbols));
    const std::int32_t N = Dfa.StateCount();
    const std::vector<std::uint8_t> Useful = UsefulStates(Dfa);
    // Two more nodes: the entry N and the exit N + 1.
    TGraph G;
    G.Out.resize(N + 2);
    G.In.resize(N + 2);
    if (!Useful[Dfa.Start]) return std::string("[]");
    G.Put(Terms, N, Dfa.Start, Terms.Epsilon());
    for (std::int32_t S = 0; S < N; ++S) {
        if (!Useful[S]) continue;
        if (Dfa.Accepting[S]) G.Put(Terms, S, N + 1, Terms.Epsilon());
        // One term per target: its symbols together.
        std::map<std::int32_t, TSymbolSet> ToTarget;
        for (int j = 0; j < Dfa.SymbolCount(); ++j) {
            const std::int32_t T = Dfa.Target(S, j);
            if (Useful[T]) ToTarget[T].Include(static_cast<unsigned char>(Dfa.Symbols[j]));
        }
        for (const auto& [T, Set] : ToTarget) G.Put(Terms, S, T, Terms.Symbols(Set));
    }

    std::vector<std::uint8_t> Left(Useful);
    for (std::int32_t Step = 0;; ++Step) {
        std::int32_t K = -1;
        if (Options.Plain) {
            for (std::int32_t S = 0; S < N && K < 0; ++S)
                if (Left[S]) K = S;
        } else {
            K = ChooseState(Terms, G, Left);
        }
        if (K < 0) break;
        Left[K] = 0;
        const auto LoopAt = G.Out[K].find(K);
        const TTermId Loop = LoopAt == G.Out[K].end() ? Terms.Epsilon() : Terms.Star(LoopAt->second);
        std::vector<std::pair<std::int32_t, TTermId>> Ins, Outs;
        for (const auto& [S, E] : G.In[K])
            if (S != K) Ins.push_back({S, E});
        for (const auto& [T, E] : G.Out[K])
            if (T != K) Outs.push_back({T, E});
        G.Remove(K);
        for (const auto& [S, A] : Ins)
            for (const auto& [T, B] : Outs) {
                const TTermId Path = Terms.Concat(Terms.Concat(A, Loop), B);
                G.Put(Terms, S, T, Path);
                const TTermId Edge = G.Out[S][T];
                // Each group nests a few terms at most, so a term deeper than
                // this cannot print within MaxDepth groups; the recursion of
                // printing stays bounded too.
                if (Terms.Length(Edge) > Options.MaxLength || Terms.Depth(Edge) > 4 * Options.MaxDepth + 8)
                    return std::nullopt;
            }
    }
    const auto Whole = G.Out[N].find(N + 1);
    if (Whole == G.Out[N].end()) return std::string("[]");
    if (Terms.Nesting(Whole->second) > Options.MaxDepth) return std::nullopt;
    std::string Text = Terms.Print(Whole->second);
    if (Text.size() > Options.MaxLength) return std::nullopt;
    return Text;
}
