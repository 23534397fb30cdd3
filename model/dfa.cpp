/*
 * Turns run tables into flat automata, complements, combines and minimises them, and writes a
 * result either as a machine object or as file bytes. DfaOfRunTable copies a table, an operation
 * flips the verdicts or builds a product, and MinimiseDfa reduces what comes out. Both output
 * functions take state order, symbol grouping and grid positions from the same helpers, so their
 * states are numbered and placed alike. The code assumes a valid Start and a full row of targets
 * per state, so a TDfa needs at least one state.
 */
#include "model/dfa.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "model/machine_records.h"

#include "model/machine.h"
#include "model/partition_refinement.h"
#include "model/run_table.h"

// An empty sentence gets the verdict of Start itself. The column is searched for by byte, so a
// sentence costs its length times the symbol count at worst.
bool TDfa::Accepts(const std::string& Sentence) const
{
    std::int32_t S = Start;
    for (char C : Sentence) {
        const std::size_t Column = Symbols.find(C);
        if (Column == std::string::npos) return false;
        S = Target(S, static_cast<int>(Column));
    }
    return Accepting[S] != 0;
}

TDfa DfaOfRunTable(const TRunTable& Table)
{
    TDfa Dfa;
    Dfa.Symbols = Table.Symbols();
    Dfa.Start = Table.Start();
    Dfa.Next = Table.Targets();
    Dfa.Accepting = Table.AcceptingFlags();
    return Dfa;
}

TDfa RenumberBreadthFirst(const TDfa& Dfa)
{
    const int K = Dfa.SymbolCount();
    std::vector<std::int32_t> NewOf(Dfa.StateCount(), -1);
    std::vector<std::int32_t> Order{Dfa.Start};
    NewOf[Dfa.Start] = 0;
    // Order is both the queue and the map from new number to old, and it grows inside the loop,
    // hence the index instead of an iterator. With two symbols, Start 2 and targets 0 and 2 from
    // it, old state 2 becomes 0 and old state 0 becomes 1; a state never met keeps -1 and is left
    // out.
    for (std::size_t i = 0; i < Order.size(); ++i)
        for (int j = 0; j < K; ++j) {
            const std::int32_t T = Dfa.Target(Order[i], j);
            if (NewOf[T] < 0) {
                NewOf[T] = static_cast<std::int32_t>(Order.size());
                Order.push_back(T);
            }
        }
    TDfa Result;
    Result.Symbols = Dfa.Symbols;
    Result.Start = 0;
    Result.Next.resize(Order.size() * K);
    Result.Accepting.resize(Order.size());
    for (std::size_t i = 0; i < Order.size(); ++i) {
        Result.Accepting[i] = Dfa.Accepting[Order[i]];
        for (int j = 0; j < K; ++j) Result.Next[i * K + j] = NewOf[Dfa.Target(Order[i], j)];
    }
    return Result;
}

TDfa MinimiseDfa(const TDfa& Dfa)
{
    TDfa Reached = RenumberBreadthFirst(Dfa);
    const int K = Reached.SymbolCount();
    const std::int32_t N = Reached.StateCount();
    std::vector<std::int32_t> BlockOf = RefineBlocks(N, K, Reached.Next, Reached.Accepting);
    std::int32_t Blocks = 0;
    for (std::int32_t B : BlockOf) Blocks = std::max(Blocks, B + 1);
    TDfa Quotient;
    Quotient.Symbols = Reached.Symbols;
    // The first renumbering put the start at 0, so its block is the quotient's start.
    Quotient.Start = BlockOf[0];
    Quotient.Next.assign(static_cast<std::size_t>(Blocks) * K, 0);
    Quotient.Accepting.assign(Blocks, 0);
    // States of one block write the same row again and again. That is harmless because they agree
    // on acceptance and their targets lie in the same blocks, so whichever state comes last leaves
    // the same values.
    for (std::int32_t s = 0; s < N; ++s) {
        const std::int32_t B = BlockOf[s];
        Quotient.Accepting[B] = Reached.Accepting[s];
        for (int j = 0; j < K; ++j) Quotient.Next[static_cast<std::size_t>(B) * K + j] = BlockOf[Reached.Target(s, j)];
    }
    // Block numbers follow the refinement, not the automaton. Numbering again from the start gives
    // equivalent inputs over the same symbols identical arrays.
    return RenumberBreadthFirst(Quotient);
}

// Flipping the flags is enough only because the automaton is complete: a refused sentence ends in
// a refusing state, which now accepts. Bytes outside Symbols are still refused afterwards, since
// Accepts stops at them before looking at a flag.
TDfa ComplementDfa(const TDfa& Dfa)
{
    TDfa Flipped = Dfa;
    for (auto& A : Flipped.Accepting) A = !A;
    return MinimiseDfa(Flipped);
}

TDfa ComplementMachine(const TMachine& Machine)
{
    return ComplementDfa(DfaOfRunTable(TRunTable(Machine, false)));
}

TDfa CombineMachines(const TMachine& A, const TMachine& B, TSetOperation Operation)
{
    // Both tables get this same string, so column j means the same byte in each, as CombineDfas
    // requires.
    const std::string Symbols = (A.Alphabet | B.Alphabet).ToText();
    return CombineDfas(DfaOfRunTable(TRunTable(A, Symbols, false)), DfaOfRunTable(TRunTable(B, Symbols, false)), Operation);
}

TDfa CombineDfas(const TDfa& A, const TDfa& B, TSetOperation Operation)
{
    if (A.Symbols != B.Symbols) throw std::invalid_argument("machines combined over different symbols");
    const std::string& Symbols = A.Symbols;
    // Minimal first: the product of the minimal machines is the smallest.
    const TDfa First = MinimiseDfa(A);
    const TDfa Second = MinimiseDfa(B);
    const int K = static_cast<int>(Symbols.size());
    const std::int64_t M = Second.StateCount();
    // Pairs numbered as met, breadth-first from the two starts.
    std::vector<std::int32_t> NumberOf(static_cast<std::size_t>(First.StateCount()) * M, -1);
    std::vector<std::pair<std::int32_t, std::int32_t>> Pairs{{First.Start, Second.Start}};
    // A pair (P, Q) lives at P * M + Q: with M = 3, pair (2, 1) is cell 7. M is 64-bit so that the
    // product is not computed in 32 bits. The start pair is number 0, which matches the default
    // Start of Product.
    NumberOf[First.Start * M + Second.Start] = 0;
    TDfa Product;
    Product.Symbols = Symbols;
    for (std::size_t i = 0; i < Pairs.size(); ++i) {
        // Copied, not referenced, because the push_back below may move the storage of Pairs. Pairs
        // are taken in number order, so the flag and the K targets appended here land in row i.
        const auto [P, Q] = Pairs[i];
        const bool InA = First.Accepting[P], InB = Second.Accepting[Q];
        bool In = false;
        switch (Operation) {
        case TSetOperation::Union: In = InA || InB; break;
        case TSetOperation::Intersection: In = InA && InB; break;
        case TSetOperation::Difference: In = InA && !InB; break;
        case TSetOperation::SymmetricDifference: In = InA != InB; break;
        }
        Product.Accepting.push_back(In);
        for (int j = 0; j < K; ++j) {
            const std::int32_t TP = First.Target(P, j), TQ = Second.Target(Q, j);
            std::int32_t& Number = NumberOf[TP * M + TQ];
            if (Number < 0) {
                Number = static_cast<std::int32_t>(Pairs.size());
                Pairs.push_back({TP, TQ});
            }
            Product.Next.push_back(Number);
        }
    }
    // Different pairs can still have equal futures. In an intersection, once First can no longer
    // accept, the state of Second makes no difference, and such pairs merge here.
    return MinimiseDfa(Product);
}

namespace {

// The start first, the other states in their order: a machine's order.
std::vector<std::int32_t> MachineOrder(const TDfa& Dfa, std::vector<std::int32_t>& Place)
{
    const std::int32_t N = Dfa.StateCount();
    std::vector<std::int32_t> Order{Dfa.Start};
    Place.assign(N, 0);
    for (std::int32_t s = 0; s < N; ++s)
        if (s != Dfa.Start) Order.push_back(s);
    // Place is the inverse of Order. For four states with Start 2, Order is 2, 0, 1, 3 and Place
    // is 1, 2, 0, 3.
    for (std::int32_t i = 0; i < N; ++i) Place[Order[i]] = i;
    return Order;
}

// For each state in machine order, its targets (in machine order) with the
// symbols leading there, targets in the order their first symbol comes.
template <class TVisit>
void ForEachGroup(const TDfa& Dfa, const std::vector<std::int32_t>& Order, const std::vector<std::int32_t>& Place,
                  TVisit Visit)
{
    const std::int32_t N = Dfa.StateCount();
    const int K = Dfa.SymbolCount();
    std::vector<TSymbolSet> ToTarget(N);
    std::vector<std::int32_t> Targets;
    for (std::int32_t i = 0; i < N; ++i) {
        Targets.clear();
        for (int j = 0; j < K; ++j) {
            const std::int32_t T = Place[Dfa.Target(Order[i], j)];
            // An empty set marks a target not yet met from this state. If three columns a, b, c
            // lead to 3, 1, 3, the visits are 3 with a and c, then 1 with b.
            if (ToTarget[T].IsEmpty()) Targets.push_back(T);
            ToTarget[T].Include(static_cast<unsigned char>(Dfa.Symbols[j]));
        }
        for (std::int32_t T : Targets) {
            Visit(i, T, ToTarget[T]);
            // Only the sets used are cleared, so the next state starts clean without a pass over
            // all N. Visit must copy the set if it keeps it.
            ToTarget[T].Clear();
        }
    }
}

void GridPlace(std::size_t Index, std::size_t Count, int& X, int& Y)
{
    // At least 1, so the divisions below hold for a count of zero. Ten states give a width of 4,
    // and index 6 falls in column 2, row 1, at (340, 220).
    const std::size_t Width = std::max<std::size_t>(1, static_cast<std::size_t>(std::ceil(std::sqrt(static_cast<double>(Count)))));
    X = 100 + 120 * static_cast<int>(Index % Width);
    Y = 100 + 120 * static_cast<int>(Index / Width);
}

}  // namespace

void PlaceOnGrid(TMachine& Machine)
{
    const std::size_t N = Machine.States.size();
    for (std::size_t s = 0; s < N; ++s) {
        int X = 0, Y = 0;
        GridPlace(s, N, X, Y);
        Machine.States[s]->SetPosition(X, Y);
    }
    // Runs once all states have moved, so no transition is updated while one of its ends still has
    // an old position.
    for (TTransition* E : Machine.Transitions) E->UpdateGeometry();
}

std::string MachineFileOfDfa(const TDfa& Dfa)
{
    std::vector<std::int32_t> Place;
    const std::vector<std::int32_t> Order = MachineOrder(Dfa, Place);
    const std::size_t N = Order.size();
    TMachineFileWriter Writer(N, N * 2);
    Writer.BeginStates();
    std::vector<std::int32_t> Xs(N), Ys(N);
    for (std::size_t i = 0; i < N; ++i) {
        GridPlace(i, N, Xs[i], Ys[i]);
        Writer.State(Xs[i], Ys[i], false, Dfa.Accepting[Order[i]] ? skAccept : skNormal);
    }
    Writer.BeginTransitions();
    ForEachGroup(Dfa, Order, Place, [&](std::int32_t S, std::int32_t T, const TSymbolSet& Symbols) {
        // S and T are places in machine order, the same indices under which the states were
        // written and their coordinates stored. A loop has no direction between two centres, so it
        // gets a fixed angle.
        const double Angle = S == T ? 0.0 : LineBearing(Xs[S], Ys[S], Xs[T], Ys[T]);
        Writer.Transition(S, T, Symbols, Angle, false, NewLoopRadius, true, ekNormal);
    });
    return Writer.Finish(TSymbolSet::FromText(Dfa.Symbols), 0.0);
}

std::unique_ptr<TMachine> MachineOfDfa(const TDfa& Dfa, const TPictureSource* GraphicLibrary)
{
    auto Machine = std::make_unique<TMachine>(TSymbolSet::FromText(Dfa.Symbols), GraphicLibrary);
    std::vector<std::int32_t> Place;
    const std::vector<std::int32_t> Order = MachineOrder(Dfa, Place);
    // All states are created before any transition, since a transition may point to a state later
    // in the order.
    for (std::int32_t s : Order) {
        Machine->States.push_back(std::make_unique<TState>(0, 0, GraphicLibrary));
        Machine->States.back()->Kind = Dfa.Accepting[s] ? skAccept : skNormal;
    }
    ForEachGroup(Dfa, Order, Place, [&](std::int32_t S, std::int32_t T, const TSymbolSet& Symbols) {
        TTransition* E = Machine->States[S]->AddTransition(Machine->States[T].get());
        E->Symbols = Symbols;
        Machine->Transitions.push_back(E);
    });
    // Comes last because it updates the geometry of the transitions listed in the machine, and the
    // states stand at (0, 0) until then.
    PlaceOnGrid(*Machine);
    return Machine;
}
