#include "model/state_classes.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <unordered_map>
#include <utility>

#include "model/run_table.h"

std::vector<int> StateClasses(const TRunTable& Table)
{
    // Moore's refinement: split by acceptance, then by the classes of the
    // targets, until no class splits.
    const int N = Table.StateCount(), K = Table.SymbolCount();
    std::vector<int> Class(N);
    for (int S = 0; S < N; ++S) Class[S] = Table.IsAccepting(S) ? 1 : 0;
    for (int Count = 0;;) {
        std::map<std::vector<int>, int> Signatures;
        std::vector<int> Next(N);
        for (int S = 0; S < N; ++S) {
            std::vector<int> Signature{Class[S]};
            for (int C = 0; C < K; ++C) Signature.push_back(Class[Table.Next(S, C)]);
            Next[S] = Signatures.emplace(std::move(Signature), static_cast<int>(Signatures.size())).first->second;
        }
        Class = std::move(Next);
        if (static_cast<int>(Signatures.size()) == Count) return Class;
        Count = static_cast<int>(Signatures.size());
    }
}

std::optional<std::string> TellingSentence(const TRunTable& Table, int A, int B)
{
    // Breadth first over the pairs reached, each noted with the pair and
    // column it was reached from: the first pair with one accepting state
    // ends the shortest sentence.
    const int K = Table.SymbolCount();
    auto Key = [](int X, int Y) { return (static_cast<std::uint64_t>(X) << 32) | static_cast<std::uint32_t>(Y); };
    struct TStep {
        std::uint64_t Parent;
        int Column;
    };
    std::unordered_map<std::uint64_t, TStep> Reached{{Key(A, B), {Key(A, B), -1}}};
    std::vector<std::pair<int, int>> Queue{{A, B}};
    for (std::size_t I = 0; I < Queue.size(); ++I) {
        const auto [X, Y] = Queue[I];
        if (Table.IsAccepting(X) != Table.IsAccepting(Y)) {
            std::string Sentence;
            for (std::uint64_t P = Key(X, Y); Reached.at(P).Column >= 0; P = Reached.at(P).Parent)
                Sentence += static_cast<char>(Table.Symbol(Reached.at(P).Column));
            std::reverse(Sentence.begin(), Sentence.end());
            return Sentence;
        }
        for (int C = 0; C < K; ++C) {
            const int TX = Table.Next(X, C), TY = Table.Next(Y, C);
            if (Reached.emplace(Key(TX, TY), TStep{Key(X, Y), C}).second) Queue.emplace_back(TX, TY);
        }
    }
    return std::nullopt;
}
