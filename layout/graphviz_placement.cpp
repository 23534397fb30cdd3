#include "layout/graphviz_placement.h"

#include <graphviz/cgraph.h>
#include <graphviz/gvc.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <set>
#include <utility>

namespace {

// Above this many lines, or states, dot runs with fewer passes of its
// network simplex and crossing reduction: their work grows about with the
// square of the graph.
constexpr std::size_t DotLimitedLines = 200;
constexpr int DotLimitedStates = 100;
// Above this many states sfdp takes shortcuts.
constexpr int SfdpQuickStates = 2000;
// sfdp lays out every connected part apart and then packs them, which takes
// minutes for thousands of parts: beyond this many they are joined first.
constexpr std::size_t SfdpMostParts = 64;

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

// One context for the program's life: it loads the layout plugins once.
// It is never freed: the library keeps pointers into the configuration
// text it read and never frees that text, so freeing the context at exit
// would only turn the text into a leak.
GVC_t* Context()
{
    static GVC_t* const Shared = [] {
        agseterr(AGMAX);  // nothing printed; errors still reach the handler
        agseterrf(CollectMessage);
        return gvContext();
    }();
    return Shared;
}

struct TGraphRelease {
    void operator()(Agraph_t* Graph) const { agclose(Graph); }
};

// Frees what gvLayout made for a graph, whether it succeeded or not.
class TLaidOut {
public:
    TLaidOut(GVC_t* Context, Agraph_t* Graph) : Context(Context), Graph(Graph) {}
    ~TLaidOut() { gvFreeLayout(Context, Graph); }
    TLaidOut(const TLaidOut&) = delete;
    TLaidOut& operator=(const TLaidOut&) = delete;

private:
    GVC_t* Context;
    Agraph_t* Graph;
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

// The machine's lines once per ordered pair of states, in the order of
// their first transition; loops place nothing.
std::vector<TGraphvizLine> DistinctLines(const TLayoutInput& Input)
{
    std::set<std::pair<int, int>> Seen;
    std::vector<TGraphvizLine> Lines;
    for (const auto& Line : Input.Transitions)
        if (Line.Source != Line.Target && Seen.emplace(Line.Source, Line.Target).second)
            Lines.push_back({Line.Source, Line.Target});
    return Lines;
}

std::vector<std::vector<int>> OutLines(int StateCount, const std::vector<TGraphvizLine>& Lines)
{
    std::vector<std::vector<int>> Out(StateCount);
    for (std::size_t k = 0; k < Lines.size(); ++k) Out[Lines[k].Tail].push_back(static_cast<int>(k));
    return Out;
}

// The states no line from the first state reaches, directly or not.
std::vector<bool> ReachedFromFirst(int StateCount, const std::vector<TGraphvizLine>& Lines)
{
    const auto Out = OutLines(StateCount, Lines);
    std::vector<bool> Reached(StateCount, false);
    if (StateCount == 0) return Reached;
    std::vector<int> Stack{0};
    Reached[0] = true;
    while (!Stack.empty()) {
        const int State = Stack.back();
        Stack.pop_back();
        for (int k : Out[State])
            if (!Reached[Lines[k].Head]) Reached[Lines[k].Head] = true, Stack.push_back(Lines[k].Head);
    }
    return Reached;
}

// Dot's graph as dot would rank it itself: the lines turned where a depth
// first search from the first state meets a state still on its path, as
// dot's own search does, and hidden lines from the first state to what it
// does not reach. Handing dot a graph without cycles keeps it from turning
// lines itself, which loses memory in the library.
void TurnLinesAsDotWould(TGraphvizGraph& Graph)
{
    const int Count = Graph.StateCount;
    std::vector<TGraphvizLine>& Lines = Graph.Lines;
    const std::vector<bool> Reached = ReachedFromFirst(Count, Lines);
    for (int i = 1; i < Count; ++i)
        if (!Reached[i]) Lines.push_back({0, i, true, true});
    const auto Out = OutLines(Count, Lines);
    enum : std::uint8_t { Unseen, OnPath, Done };
    std::vector<std::uint8_t> Mark(Count, Unseen);
    std::vector<std::pair<int, std::size_t>> Path;  // a state and the next of its lines to follow
    for (int Root = 0; Root < Count; ++Root) {
        if (Mark[Root] != Unseen) continue;
        Mark[Root] = OnPath;
        Path.emplace_back(Root, 0);
        while (!Path.empty()) {
            auto& [State, Next] = Path.back();
            if (Next == Out[State].size()) {
                Mark[State] = Done;
                Path.pop_back();
                continue;
            }
            TGraphvizLine& Line = Lines[Out[State][Next++]];
            if (Mark[Line.Head] == OnPath)
                std::swap(Line.Tail, Line.Head);
            else if (Mark[Line.Head] == Unseen)
                Mark[Line.Head] = OnPath, Path.emplace_back(Line.Head, 0);
        }
    }
}

// The virtual nodes dot would add for the lines of a graph without cycles
// ranked by longest paths from the sources: more than its own ranking makes,
// but growing as it does.
std::size_t SpanOfLongestPathRanks(const TGraphvizGraph& Graph)
{
    const int Count = Graph.StateCount;
    std::vector<int> InDegree(Count, 0), Rank(Count, 0), Ready;
    const auto Out = OutLines(Count, Graph.Lines);
    for (const auto& Line : Graph.Lines) ++InDegree[Line.Head];
    for (int i = 0; i < Count; ++i)
        if (InDegree[i] == 0) Ready.push_back(i);
    while (!Ready.empty()) {
        const int State = Ready.back();
        Ready.pop_back();
        for (int k : Out[State]) {
            const int Head = Graph.Lines[k].Head;
            Rank[Head] = std::max(Rank[Head], Rank[State] + 1);
            if (--InDegree[Head] == 0) Ready.push_back(Head);
        }
    }
    std::size_t Span = 0;
    for (const auto& Line : Graph.Lines) Span += static_cast<std::size_t>(std::max(1, Rank[Line.Head] - Rank[Line.Tail]));
    return Span;
}

// Dot's graph for a dense machine: the ranks are the distances from the
// first state (breadth first, what it does not reach hung after it), fixed
// by the lines of the search tree, each one rank long; the other lines
// between ranks follow, cheapest first (one rank forward, then the longer
// ones back), while their virtual nodes stay within DotSpanBudget, and leave
// the ranks alone.
void RankByDistance(TGraphvizGraph& Graph)
{
    const int Count = Graph.StateCount;
    const std::vector<TGraphvizLine> All = std::move(Graph.Lines);
    Graph.Lines.clear();
    const auto Out = OutLines(Count, All);
    std::vector<int> Depth(Count, -1), Queue;
    std::vector<bool> InTree(All.size(), false);
    Queue.reserve(Count);
    auto Search = [&](std::size_t From) {
        for (std::size_t Head = From; Head < Queue.size(); ++Head)
            for (int k : Out[Queue[Head]]) {
                const int Next = All[k].Head;
                if (Depth[Next] >= 0) continue;
                Depth[Next] = Depth[Queue[Head]] + 1;
                InTree[k] = true;
                Graph.Lines.push_back(All[k]);
                Queue.push_back(Next);
            }
    };
    Depth[0] = 0;
    Queue.push_back(0);
    Search(0);
    for (int i = 1; i < Count; ++i)
        if (Depth[i] < 0) {
            Depth[i] = 1;
            Graph.Lines.push_back({0, i, true, true});
            Queue.push_back(i);
            Search(Queue.size() - 1);
        }
    // Lines within a rank are left out: dot turns some of them while it
    // orders a rank, and loses memory doing so.
    std::vector<std::pair<int, std::size_t>> Others;  // cost, line
    for (std::size_t k = 0; k < All.size(); ++k)
        if (!InTree[k] && Depth[All[k].Head] != Depth[All[k].Tail])
            Others.emplace_back(std::abs(Depth[All[k].Head] - Depth[All[k].Tail]), k);
    std::stable_sort(Others.begin(), Others.end(),
                     [](const auto& A, const auto& B) { return A.first < B.first; });
    std::size_t Spent = 0;
    for (const auto& [Cost, k] : Others) {
        if (Spent + static_cast<std::size_t>(Cost) > DotSpanBudget) break;
        Spent += static_cast<std::size_t>(Cost);
        TGraphvizLine Line = All[k];
        if (Depth[Line.Head] < Depth[Line.Tail]) std::swap(Line.Tail, Line.Head);
        Line.Ranks = Depth[Line.Head] > Depth[Line.Tail] && Cost == 1;
        Graph.Lines.push_back(Line);
    }
    Graph.RanksByDistance = true;
}

// The connected parts of the lines (taken both ways), by their first state.
std::vector<int> PartLeaders(int StateCount, const std::vector<TGraphvizLine>& Lines)
{
    std::vector<int> Parent(StateCount);
    for (int i = 0; i < StateCount; ++i) Parent[i] = i;
    auto Find = [&](int X) {
        while (Parent[X] != X) X = Parent[X] = Parent[Parent[X]];
        return X;
    };
    for (const auto& Line : Lines) {
        const int A = Find(Line.Tail), B = Find(Line.Head);
        if (A != B) Parent[std::max(A, B)] = std::min(A, B);
    }
    std::vector<int> Leaders;
    for (int i = 0; i < StateCount; ++i)
        if (Find(i) == i) Leaders.push_back(i);
    return Leaders;
}

// sfdp's graph: a spanning forest first, then the other lines up to the
// budget; many parts are joined by hidden lines into a balanced tree, so
// sfdp spreads them as one graph instead of packing thousands of pieces.
void ThinForSfdp(TGraphvizGraph& Graph)
{
    const int Count = Graph.StateCount;
    if (Graph.Lines.size() > SfdpLineBudget) {
        std::vector<int> Parent(Count);
        for (int i = 0; i < Count; ++i) Parent[i] = i;
        auto Find = [&](int X) {
            while (Parent[X] != X) X = Parent[X] = Parent[Parent[X]];
            return X;
        };
        std::vector<TGraphvizLine> Forest, Rest;
        for (const auto& Line : Graph.Lines) {
            const int A = Find(Line.Tail), B = Find(Line.Head);
            if (A != B)
                Parent[A] = B, Forest.push_back(Line);
            else
                Rest.push_back(Line);
        }
        Rest.resize(std::min(Rest.size(), SfdpLineBudget - std::min(SfdpLineBudget, Forest.size())));
        Forest.insert(Forest.end(), Rest.begin(), Rest.end());
        Graph.Lines = std::move(Forest);
    }
    const std::vector<int> Leaders = PartLeaders(Count, Graph.Lines);
    if (Leaders.size() > SfdpMostParts)
        for (std::size_t i = 1; i < Leaders.size(); ++i)
            Graph.Lines.push_back({Leaders[(i - 1) / 2], Leaders[i], true, true});
}

// States are circles of 0.75 in; lines are not routed (the editor draws its
// own straight lines), which is most of dot's time on large machines.
void SetAttributes(Agraph_t* Graph, const TGraphvizGraph& Plan)
{
    Set(Graph, "splines", "false");
    Set(Graph, "overlap", Plan.Engine == TLayoutEngine::Dot ? "true" : (Plan.StateCount <= 2000 ? "prism" : "true"));
    if (Plan.Engine == TLayoutEngine::Dot) {
        Set(Graph, "rankdir", "LR");
        Set(Graph, "nodesep", "0.55");
        Set(Graph, "ranksep", "0.9");
    } else {
        Set(Graph, "sep", "+20");
    }
    for (const auto& [Name, Value] : Plan.Limits) Set(Graph, Name.c_str(), Value.c_str());
    agattr(Graph, AGNODE, const_cast<char*>("shape"), const_cast<char*>("circle"));
    agattr(Graph, AGNODE, const_cast<char*>("fixedsize"), const_cast<char*>("true"));
    agattr(Graph, AGNODE, const_cast<char*>("width"), const_cast<char*>("0.75"));
    agattr(Graph, AGNODE, const_cast<char*>("label"), const_cast<char*>(""));
}

void AddStatesAndLines(Agraph_t* Graph, const TGraphvizGraph& Plan, std::vector<Agnode_t*>& Nodes)
{
    Nodes.resize(Plan.StateCount);
    for (int i = 0; i < Plan.StateCount; ++i) {
        const std::string Name = std::to_string(i);
        Nodes[i] = agnode(Graph, const_cast<char*>(Name.c_str()), 1);
    }
    for (const auto& Line : Plan.Lines) {
        Agedge_t* Edge = agedge(Graph, Nodes[Line.Tail], Nodes[Line.Head], nullptr, 1);
        // By distance, a hidden line holds its state one rank after the
        // first as the search tree's lines do.
        if (Line.Hidden && !Plan.RanksByDistance) Set(Edge, "weight", "0");
        if (!Line.Ranks) Set(Edge, "constraint", "false");
    }
    if (Plan.Engine != TLayoutEngine::Dot || Plan.StateCount == 0) return;
    // The first state alone on the leftmost rank.
    Agraph_t* Start = agsubg(Graph, const_cast<char*>("start"), 1);
    Set(Start, "rank", "source");
    agsubnode(Start, Nodes[0], 1);
}

}  // namespace

TGraphvizGraph PlanGraphvizLayout(const TLayoutInput& Input, TLayoutEngine Engine)
{
    TGraphvizGraph Graph;
    Graph.StateCount = Input.StateCount;
    Graph.Engine = ResolveEngine(Engine, Input.StateCount);
    Graph.Lines = DistinctLines(Input);
    if (Input.StateCount == 0) return Graph;
    if (Graph.Engine == TLayoutEngine::Dot) {
        TurnLinesAsDotWould(Graph);
        if (SpanOfLongestPathRanks(Graph) > Graph.Lines.size() + DotSpanBudget) RankByDistance(Graph);
        if (Graph.RanksByDistance || Graph.Lines.size() > DotLimitedLines || Input.StateCount > DotLimitedStates)
            Graph.Limits = {{"mclimit", "0.3"}, {"nslimit", "2"}};
    } else if (Graph.Engine == TLayoutEngine::Sfdp) {
        ThinForSfdp(Graph);
        // The approximate forces and fewer passes at the finest level halve
        // the time on big machines; their pictures are read by parts anyway.
        if (Input.StateCount > SfdpQuickStates) Graph.Limits = {{"quadtree", "fast"}, {"maxiter", "200"}};
    }
    return Graph;
}

TRawPlacement PlaceWithGraphviz(const TLayoutInput& Input, TLayoutEngine Engine)
{
    TRawPlacement Result;
    const TGraphvizGraph Plan = PlanGraphvizLayout(Input, Engine);
    Result.Engine = Plan.Engine;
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
    SetAttributes(Graph.get(), Plan);
    std::vector<Agnode_t*> Nodes;
    AddStatesAndLines(Graph.get(), Plan, Nodes);
    const int Failed = gvLayout(Gvc, Graph.get(), EngineName(Plan.Engine));
    TLaidOut Release(Gvc, Graph.get());
    if (Failed != 0) {
        Result.Problem = CollectedMessages.empty()
                             ? std::string("the layout engine ") + EngineName(Plan.Engine) + " failed"
                             : CollectedMessages;
        return Result;
    }
    Result.X.resize(Nodes.size());
    Result.Y.resize(Nodes.size());
    for (std::size_t i = 0; i < Nodes.size(); ++i) {
        Result.X[i] = ND_coord(Nodes[i]).x;
        Result.Y[i] = ND_coord(Nodes[i]).y;
    }
    Result.Placed = true;
    return Result;
}
