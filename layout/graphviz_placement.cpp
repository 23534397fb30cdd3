#include "layout/graphviz_placement.h"

#include <graphviz/cgraph.h>
#include <graphviz/gvc.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <set>
#include <utility>

namespace {

std::mutex& GraphvizLock()
{
    static std::mutex Lock;
    return Lock;
}

// Messages of the library while one layout runs; the lock above guards it.
std::string CollectedMessages;

int CollectMessage(char* Text)
{
    if (CollectedMessages.size() < 4096) CollectedMessages += Text;
    return 0;
}

struct TContextRelease {
    void operator()(GVC_t* Context) const { gvFreeContext(Context); }
};

// One context for the program: it loads the layout plugins once.
GVC_t* Context()
{
    static std::unique_ptr<GVC_t, TContextRelease> Shared([] {
        agseterr(AGMAX);  // nothing printed; errors still reach the handler
        agseterrf(CollectMessage);
        return gvContext();
    }());
    return Shared.get();
}

struct TGraphRelease {
    void operator()(Agraph_t* Graph) const { agclose(Graph); }
};

void Set(void* Object, const char* Name, const char* Value)
{
    agsafeset(Object, const_cast<char*>(Name), const_cast<char*>(Value), const_cast<char*>(""));
}

const char* EngineName(TLayoutEngine Engine)
{
    switch (Engine) {
    case TLayoutEngine::Neato: return "neato";
    case TLayoutEngine::Sfdp: return "sfdp";
    default: return "dot";
    }
}

// States are circles of 0.75 in; lines are not routed (the editor draws its
// own straight lines), which is most of dot's time on large machines.
void SetAttributes(Agraph_t* Graph, TLayoutEngine Engine, int StateCount)
{
    Set(Graph, "splines", "false");
    Set(Graph, "overlap", Engine == TLayoutEngine::Dot ? "true" : (StateCount <= 2000 ? "prism" : "true"));
    if (Engine == TLayoutEngine::Dot) {
        Set(Graph, "rankdir", "LR");
        Set(Graph, "nodesep", "0.55");
        Set(Graph, "ranksep", "0.9");
        // Fewer crossing-reduction passes on big machines keeps dot in seconds.
        if (StateCount > 100) Set(Graph, "mclimit", "0.3");
        if (StateCount > 100) Set(Graph, "nslimit", "2");
    } else {
        Set(Graph, "sep", "+20");
    }
    agattr(Graph, AGNODE, const_cast<char*>("shape"), const_cast<char*>("circle"));
    agattr(Graph, AGNODE, const_cast<char*>("fixedsize"), const_cast<char*>("true"));
    agattr(Graph, AGNODE, const_cast<char*>("width"), const_cast<char*>("0.75"));
    agattr(Graph, AGNODE, const_cast<char*>("label"), const_cast<char*>(""));
}

// The states no line from the first state reaches, directly or not.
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

void AddStatesAndLines(Agraph_t* Graph, const TLayoutInput& Input, TLayoutEngine Engine, std::vector<Agnode_t*>& Nodes)
{
    Nodes.resize(Input.StateCount);
    for (int i = 0; i < Input.StateCount; ++i) {
        const std::string Name = std::to_string(i);
        Nodes[i] = agnode(Graph, const_cast<char*>(Name.c_str()), 1);
    }
    // One Graphviz edge per ordered pair of states; loops place nothing.
    std::set<std::pair<int, int>> Seen;
    for (const auto& Line : Input.Transitions)
        if (Line.Source != Line.Target && Seen.emplace(Line.Source, Line.Target).second)
            agedge(Graph, Nodes[Line.Source], Nodes[Line.Target], nullptr, 1);
    if (Engine != TLayoutEngine::Dot || Input.StateCount == 0) return;
    // The first state alone on the leftmost rank; what it does not reach is
    // hung after it by lines nobody sees, so nothing else starts a rank 0.
    Agraph_t* Start = agsubg(Graph, const_cast<char*>("start"), 1);
    Set(Start, "rank", "source");
    agsubnode(Start, Nodes[0], 1);
    const std::vector<bool> Reached = ReachedFromFirst(Input);
    for (int i = 1; i < Input.StateCount; ++i)
        if (!Reached[i]) {
            Agedge_t* Hidden = agedge(Graph, Nodes[0], Nodes[i], nullptr, 1);
            Set(Hidden, "weight", "0");
        }
}

}  // namespace

TRawPlacement PlaceWithGraphviz(const TLayoutInput& Input, TLayoutEngine Engine)
{
    TRawPlacement Result;
    std::lock_guard Guard(GraphvizLock());
    CollectedMessages.clear();
    GVC_t* Gvc = Context();
    if (!Gvc) {
        Result.Problem = "the layout library could not be started";
        return Result;
    }
    std::unique_ptr<Agraph_t, TGraphRelease> Graph(agopen(const_cast<char*>("machine"), Agdirected, nullptr));
    if (!Graph) {
        Result.Problem = "the layout library could not make a graph";
        return Result;
    }
    SetAttributes(Graph.get(), Engine, Input.StateCount);
    std::vector<Agnode_t*> Nodes;
    AddStatesAndLines(Graph.get(), Input, Engine, Nodes);
    if (gvLayout(Gvc, Graph.get(), EngineName(Engine)) != 0) {
        Result.Problem = CollectedMessages.empty() ? std::string("the layout engine ") + EngineName(Engine) + " failed"
                                                   : CollectedMessages;
        return Result;
    }
    Result.X.resize(Nodes.size());
    Result.Y.resize(Nodes.size());
    for (std::size_t i = 0; i < Nodes.size(); ++i) {
        Result.X[i] = ND_coord(Nodes[i]).x;
        Result.Y[i] = ND_coord(Nodes[i]).y;
    }
    gvFreeLayout(Gvc, Graph.get());
    Result.Placed = true;
    return Result;
}
