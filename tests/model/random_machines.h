// Random machines for the tests that compare the table-based algorithms with
// the evaluator over every short sentence.
#pragma once

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "model/machine.h"
#include "tests/model/model_test_support.h"

struct TRandomShape {
    int States = 4;
    std::string Alphabet = "ab";
    bool EndKinds = true;       // accept-and-end and fail-and-end states too
    bool Else = true;           // the most used target may get an else transition
    bool Overlaps = false;      // a later transition repeats a symbol (the first one wins)
    bool Incomplete = false;    // a symbol may be left without a transition
};

// Each state sends each symbol to a random state; the symbols going to one
// target share a transition, and transitions land in the lists in random
// order, so a machine is not written the way the minimiser writes it.
inline std::unique_ptr<TMachine> RandomMachine(std::mt19937& Rng, const TRandomShape& Shape)
{
    auto Machine = std::make_unique<TMachine>(TSymbolSet::FromText(Shape.Alphabet), nullptr);
    auto Pick = [&](int N) { return static_cast<int>(Rng() % static_cast<unsigned>(N)); };
    for (int i = 0; i < Shape.States; ++i) {
        int Kind = Pick(Shape.EndKinds ? 8 : 2);
        PutState(*Machine, i * 200, (i % 3) * 150, Kind < 2 ? TStateKind(Kind) : Kind == 7 ? skAcceptAndEnd : Kind == 6 ? skFailAndEnd : skNormal);
    }
    struct TPlanned { int Target; std::string Symbols; bool Else; };
    for (int i = 0; i < Shape.States; ++i) {
        std::map<int, std::string> ByTarget;
        for (char C : Shape.Alphabet)
            if (!(Shape.Incomplete && Pick(6) == 0)) ByTarget[Pick(Shape.States)] += C;
        std::vector<TPlanned> Plan;
        int ElseTarget = -1;
        if (Shape.Else && Pick(2) == 0) {
            std::size_t Most = 0;
            for (auto& [Target, Symbols] : ByTarget)
                if (Symbols.size() > Most) {
                    Most = Symbols.size();
                    ElseTarget = Target;
                }
            if (Most < 2) ElseTarget = -1;  // keep some single-symbol labels
        }
        for (auto& [Target, Symbols] : ByTarget) Plan.push_back({Target, Target == ElseTarget ? "" : Symbols, Target == ElseTarget});
        if (Shape.Overlaps && !Plan.empty() && Pick(3) == 0) {
            // A state of a file may hold a second transition on a used symbol.
            Plan.push_back({Pick(Shape.States), std::string(1, Shape.Alphabet[Pick(int(Shape.Alphabet.size()))]), false});
        }
        std::shuffle(Plan.begin(), Plan.end(), Rng);
        for (auto& P : Plan)
            PutTransition(*Machine, Machine->States[i].get(), Machine->States[P.Target].get(), P.Symbols,
                     P.Else ? ekElse : ekNormal);
    }
    return Machine;
}

// Calls Visit for every sentence over Symbols of length 0 to MaxLength, in
// shortlex order when Symbols is ascending.
inline void ForEachSentence(const std::string& Symbols, int MaxLength, const std::function<void(const std::string&)>& Visit)
{
    std::string Sentence;
    std::function<void(int)> Extend = [&](int Left) {
        if (Left == 0) {
            Visit(Sentence);
            return;
        }
        for (char C : Symbols) {
            Sentence.push_back(C);
            Extend(Left - 1);
            Sentence.pop_back();
        }
    };
    for (int L = 0; L <= MaxLength; ++L) Extend(L);
}

// The evaluator's verdict, with a symbol outside the alphabet refusing.
inline bool EvaluatorAccepts(const TMachine& Machine, const std::string& Sentence)
{
    for (unsigned char C : Sentence)
        if (!Machine.Alphabet.Contains(C)) return false;
    return !Machine.States.empty() && Machine.States.front()->Accepts(Sentence);
}

// A machine as plain data, for building variants that must keep (or must
// change) its language.
struct TSketch {
    struct TEdge {
        int Target;
        std::string Symbols;
        bool Else;
        bool operator==(const TEdge&) const = default;
    };
    struct TNode {
        int X, Y;
        TStateKind Kind;
        std::vector<TEdge> Edges;
        bool operator==(const TNode&) const = default;
    };
    std::string Alphabet;
    std::vector<TNode> Nodes;

    static TSketch Of(const TMachine& Machine)
    {
        TSketch Sketch{Machine.Alphabet.ToText(), {}};
        for (const auto& S : Machine.States) {
            TNode Node{S->X, S->Y, S->Kind, {}};
            for (const auto& E : S->Transitions)
                Node.Edges.push_back({Machine.IndexOfState(E->Target), E->Symbols.ToText(), E->Kind == ekElse});
            Sketch.Nodes.push_back(std::move(Node));
        }
        return Sketch;
    }
    std::unique_ptr<TMachine> Build() const
    {
        auto Machine = std::make_unique<TMachine>(TSymbolSet::FromText(Alphabet), nullptr);
        for (const auto& N : Nodes) PutState(*Machine, N.X, N.Y, N.Kind);
        for (std::size_t i = 0; i < Nodes.size(); ++i)
            for (const auto& E : Nodes[i].Edges)
                PutTransition(*Machine, Machine->States[i].get(), Machine->States[E.Target].get(), E.Symbols,
                         E.Else ? ekElse : ekNormal);
        return Machine;
    }
    bool operator==(const TSketch&) const = default;
};
// The same language written differently: states in another order (the first
// stays first), each list shuffled, some states duplicated with some arrivals
// moved to the copy, some else transitions spelled out symbol by symbol.
inline TSketch EquivalentVariant(std::mt19937& Rng, TSketch Sketch)
{
    auto Pick = [&](int N) { return static_cast<int>(Rng() % static_cast<unsigned>(N)); };
    for (int Copies = Pick(3); Copies > 0; --Copies) {
        int Original = Pick(static_cast<int>(Sketch.Nodes.size()));
        int Copy = static_cast<int>(Sketch.Nodes.size());
        Sketch.Nodes.push_back(Sketch.Nodes[Original]);
        for (auto& N : Sketch.Nodes)
            for (auto& E : N.Edges)
                if (E.Target == Original && Pick(2)) E.Target = Copy;
    }
    for (auto& N : Sketch.Nodes) {
        std::string Used;
        for (auto& E : N.Edges)
            if (!E.Else) Used += E.Symbols;
        for (auto& E : N.Edges)
            if (E.Else && Pick(2)) {
                E.Else = false;
                E.Symbols = (TSymbolSet::FromText(Sketch.Alphabet) - TSymbolSet::FromText(Used)).ToText();
            }
        // With a symbol on two transitions the first one wins, so such a
        // list keeps its order.
        if (static_cast<int>(Used.size()) == TSymbolSet::FromText(Used).Count())
            std::shuffle(N.Edges.begin(), N.Edges.end(), Rng);
    }
    std::vector<int> Order(Sketch.Nodes.size());
    for (std::size_t i = 0; i < Order.size(); ++i) Order[i] = static_cast<int>(i);
    std::shuffle(Order.begin() + 1, Order.end(), Rng);
    std::vector<int> NewIndex(Order.size());
    for (std::size_t i = 0; i < Order.size(); ++i) NewIndex[Order[i]] = static_cast<int>(i);
    TSketch Shuffled{Sketch.Alphabet, {}};
    for (int Old : Order) {
        Shuffled.Nodes.push_back(Sketch.Nodes[Old]);
        for (auto& E : Shuffled.Nodes.back().Edges) E.Target = NewIndex[E.Target];
    }
    return Shuffled;
}
