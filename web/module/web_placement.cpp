// The Graphviz step of a layout in the page: the same graph, with the same
// attributes, as DOT text for the page's Graphviz (a WebAssembly build from
// the npm registry), which answers with the state centres. The editor's rules
// that follow are layout/'s own code, as on the desktop.
#include "layout/graphviz_placement.h"

#include <cstdlib>
#include <memory>
#include <set>
#include <sstream>
#include <utility>

extern "C" {
// layout_library.js: "x y" per node in order, or "!" and the problem.
char* vostrel_place_graph(const char* Dot, const char* Engine);
}

namespace {

const char* EngineName(TLayoutEngine Engine)
{
    switch (Engine) {
    case TLayoutEngine::Neato: return "neato";
    case TLayoutEngine::Sfdp: return "sfdp";
    default: return "dot";
    }
}

std::vector<bool> ReachedFromFirst(const TLayoutInput& Input)
{
    std::vector<std::vector<int>> Out(Input.StateCount);
    for (const auto& Line : Input.Transitions) Out[Line.Source].push_back(Line.Target);
    std::vector<bool> Reached(Input.StateCount, false);
    if (Input.StateCount == 0) return Reached;
    std::vector<int> Stack{0};
    Reached[0] = true;
    while (!Stack.empty()) {
        const int State = Stack.back();
        Stack.pop_back();
        for (int Next : Out[State])
            if (!Reached[Next]) Reached[Next] = true, Stack.push_back(Next);
    }
    return Reached;
}

// The graph layout/graphviz_placement.cpp builds through the library's calls.
std::string DotOf(const TLayoutInput& Input, TLayoutEngine Engine)
{
    std::ostringstream Dot;
    const bool IsDot = Engine == TLayoutEngine::Dot;
    Dot << "digraph machine {\ngraph [splines=false, overlap="
        << (IsDot ? "true" : (Input.StateCount <= 2000 ? "prism" : "true"));
    if (IsDot) {
        Dot << ", rankdir=LR, nodesep=0.55, ranksep=0.9";
        if (Input.StateCount > 100) Dot << ", mclimit=0.3, nslimit=2";
    } else {
        Dot << ", sep=\"+20\"";
    }
    Dot << "];\nnode [shape=circle, fixedsize=true, width=0.75, label=\"\"];\n";
    for (int i = 0; i < Input.StateCount; ++i) Dot << i << ";\n";
    std::set<std::pair<int, int>> Seen;
    for (const auto& Line : Input.Transitions)
        if (Line.Source != Line.Target && Seen.emplace(Line.Source, Line.Target).second)
            Dot << Line.Source << " -> " << Line.Target << ";\n";
    if (IsDot && Input.StateCount > 0) {
        Dot << "subgraph start { rank=source; 0; }\n";
        const std::vector<bool> Reached = ReachedFromFirst(Input);
        for (int i = 1; i < Input.StateCount; ++i)
            if (!Reached[i]) Dot << "0 -> " << i << " [weight=0];\n";
    }
    Dot << "}\n";
    return Dot.str();
}

struct TFree {
    void operator()(char* Text) const { std::free(Text); }
};

}  // namespace

TRawPlacement PlaceWithGraphviz(const TLayoutInput& Input, TLayoutEngine Engine)
{
    TRawPlacement Result;
    const std::string Dot = DotOf(Input, Engine);
    std::unique_ptr<char, TFree> Answer(vostrel_place_graph(Dot.c_str(), EngineName(Engine)));
    const std::string Text = Answer ? Answer.get() : "!the layout library did not answer";
    if (Text.starts_with("!")) {
        Result.Problem = Text.substr(1);
        return Result;
    }
    std::istringstream In(Text);
    Result.X.resize(Input.StateCount);
    Result.Y.resize(Input.StateCount);
    for (int i = 0; i < Input.StateCount; ++i)
        if (!(In >> Result.X[i] >> Result.Y[i])) {
            Result.Problem = "the layout library placed too few states";
            return Result;
        }
    Result.Placed = true;
    return Result;
}
