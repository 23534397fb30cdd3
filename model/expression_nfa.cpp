// Thompson's construction over the reader's tree.
#include "model/expression_nfa.h"

#include <utility>
#include <vector>

#include "model/dfa.h"
#include "model/expression_tree.h"
#include "model/machine.h"

namespace {

// Turns an expression into a nondeterministic machine by walking the reader's tree recursively.
// Each node becomes a part with one start and one end state, and parts are joined by epsilon
// transitions alone. The machine owns the states; a part merely points at two of them. Once the
// state limit is hit, TooLarge stays set, the recursion unwinds with placeholder states, and
// NfaOfExpression throws the machine away. Otherwise it marks the last end as accepting and puts
// the start first.
struct TPart {
    TState* Start;
    TState* End;
};

class TThompson {
public:
    TThompson(const TExpressionTree& Tree, TMachine& Machine, std::size_t MaxStates)
        : Tree(Tree), Machine(Machine), MaxStates(MaxStates) {}

    bool TooLarge = false;

    TPart Build(std::int32_t Node) {
        const TExpressionNode& N = Tree.Nodes[static_cast<std::size_t>(Node)];
        switch (N.Kind) {
            // Two states with no link between them: the end can't be reached, so nothing is
            // accepted.
            case TExpressionNode::Nothing: return {NewState(), NewState()};
            case TExpressionNode::Empty: {
                TPart P{NewState(), NewState()};
                Epsilon(P.Start, P.End);
                return P;
            }
            case TExpressionNode::Symbols: {
                TPart P{NewState(), NewState()};
                if (!TooLarge) {
                    TTransition* T = P.Start->AddTransition(P.End);
                    T->Symbols = Tree.Sets[static_cast<std::size_t>(N.First)] & Machine.Alphabet;
                    // The transition hangs on its state, but the machine keeps its own list as
                    // well; both must be filled, here and in Epsilon.
                    Machine.Transitions.push_back(T);
                }
                return P;
            }
            case TExpressionNode::Concat: {
                const auto Kids = Tree.Kids(N);
                // Needs at least one child, since front() of an empty list is undefined. The whole
                // borrows the first child's start and the last child's end, so "abc" takes 6
                // states and 2 epsilons.
                TPart Whole = Build(Kids.front());
                for (std::size_t i = 1; i < Kids.size() && !TooLarge; ++i) {
                    const TPart Next = Build(Kids[i]);
                    Epsilon(Whole.End, Next.Start);
                    Whole.End = Next.End;
                }
                return Whole;
            }
            case TExpressionNode::Union: {
                // The end is made after the children, so states are created in reading order.
                // "a|b" takes 2 + 4 states and 4 epsilons.
                TPart Whole{NewState(), nullptr};
                std::vector<TPart> Parts;
                for (std::int32_t Child : Tree.Kids(N)) {
                    if (TooLarge) break;
                    Parts.push_back(Build(Child));
                }
                Whole.End = NewState();
                for (const TPart& P : Parts) {
                    Epsilon(Whole.Start, P.Start);
                    Epsilon(P.End, Whole.End);
                }
                return Whole;
            }
            case TExpressionNode::Repeat: return Repeat(N);
        }
        return {NewState(), NewState()};
    }

private:
    // x{m,n}: m copies, then a star (no bound) or n - m optional copies.
    TPart Repeat(const TExpressionNode& N) {
        const std::int32_t Child = N.First;
        if (N.Min == 0 && N.Max == -1) return Star(Child, true);
        // Without this case x{1,} would fall through to x followed by x*, building the child twice
        // instead of once.
        if (N.Min == 1 && N.Max == -1) return Star(Child, false);
        if (N.Min == 0 && N.Max == 1) return Optional(Child);
        std::vector<TPart> Parts;
        // Every copy is built anew, because a part's states can be linked into one place only. For
        // x{2,4} this makes two plain copies and then two optional ones, four builds of the child
        // in all.
        for (std::int32_t i = 0; i < N.Min && !TooLarge; ++i) Parts.push_back(Build(Child));
        if (N.Max == -1)
            Parts.push_back(Star(Child, true));
        else
            for (std::int32_t i = N.Min; i < N.Max && !TooLarge; ++i) Parts.push_back(Optional(Child));
        // Also keeps front() and back() below from being called on an empty list.
        if (Parts.empty()) {  // x{0}: the empty sentence
            TPart P{NewState(), NewState()};
            Epsilon(P.Start, P.End);
            return P;
        }
        for (std::size_t i = 1; i < Parts.size(); ++i) Epsilon(Parts[i - 1].End, Parts[i].Start);
        return {Parts.front().Start, Parts.back().End};
    }
    // The fresh outer states keep the loop inside: nothing leads back into a part's start or out
    // of its end, so the enclosing part can add its own links without mixing with the loop.
    // Without the bypass from start to end (x+), the child must be passed at least once.
    TPart Star(std::int32_t Child, bool MayBeEmpty) {
        TPart Whole{NewState(), nullptr};
        const TPart Inner = Build(Child);
        Whole.End = NewState();
        Epsilon(Whole.Start, Inner.Start);
        Epsilon(Inner.End, Whole.End);
        Epsilon(Inner.End, Inner.Start);
        if (MayBeEmpty) Epsilon(Whole.Start, Whole.End);
        return Whole;
    }
    TPart Optional(std::int32_t Child) {
        TPart Whole{NewState(), nullptr};
        const TPart Inner = Build(Child);
        Whole.End = NewState();
        Epsilon(Whole.Start, Inner.Start);
        Epsilon(Inner.End, Whole.End);
        Epsilon(Whole.Start, Whole.End);
        return Whole;
    }
    // Never returns null. At the limit it sets TooLarge and hands out the last state again, so
    // callers can finish without checks of their own. With a limit of 4, "ab" just fits and "abc"
    // fails on its fifth state.
    TState* NewState() {
        if (Machine.States.size() >= MaxStates) {
            TooLarge = true;
            if (!Machine.States.empty()) return Machine.States.back().get();
        }
        Machine.States.push_back(std::make_unique<TState>(0, 0, Machine.GraphicLibrary));
        return Machine.States.back().get();
    }
    void Epsilon(TState* From, TState* To) {
        // After TooLarge both ends may be the same placeholder state, so no more links are made.
        if (TooLarge || !From || !To) return;
        TTransition* T = From->AddTransition(To);
        T->Kind = ekEpsilon;
        Machine.Transitions.push_back(T);
    }

    const TExpressionTree& Tree;
    TMachine& Machine;
    std::size_t MaxStates;
};

}  // namespace

TExpressionNfaResult NfaOfExpression(std::string_view Expression, const TExpressionOptions& Options,
                                     const TPictureSource* GraphicLibrary)
{
    TExpressionTree Tree;
    std::optional<TSymbolSet> Alphabet;
    if (Options.Alphabet) Alphabet = TSymbolSet::FromText(*Options.Alphabet);
    if (auto Error = ReadExpression(Expression, Options.PlusUnion, Alphabet, Tree)) return *Error;
    const TSymbolSet Symbols = Alphabet ? *Alphabet : Tree.Named;
    if (Symbols.IsEmpty()) {
        TExpressionError Error;
        Error.What = "regex_error_no_symbols";
        return Error;
    }
    auto Machine = std::make_unique<TMachine>(Symbols, GraphicLibrary);
    // TestSentence goes by this flag; the plain walk would pass over the epsilon transitions.
    Machine->Nondeterministic = true;
    TThompson Builder(Tree, *Machine, Options.MaxStates);
    const TPart Whole = Builder.Build(Tree.Root);
    // Must come before the parts are used: past the limit, Whole may point at placeholders in a
    // half-built machine.
    if (Builder.TooLarge) {
        TExpressionError Error;
        Error.What = "regex_error_state_limit";
        Error.Limit = Options.MaxStates;
        return Error;
    }
    Whole.End->Kind = skAccept;
    // The start first; the state it changes places with keeps its transitions.
    Machine->MakeStateFirst(Whole.Start);
    // NewState gives each state the same 0, 0, so they are spread out once all exist.
    PlaceOnGrid(*Machine);
    return Machine;
}
