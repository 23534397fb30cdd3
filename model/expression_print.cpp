// The text of expression terms, and its length known in advance: both follow
// the same rules (which parts need parentheses, X? and X+, classes), so the
// writer can compare candidates and stop at the limit without printing.
#include <algorithm>

#include "model/expression_terms.h"
#include "model/symbol_text.h"

namespace {

// Bytes from 128 up are escaped along with the operators. The + is escaped whether it stands for
// union or for repetition, so one rule serves both notations.
bool IsMeta(unsigned char C) {
    return C >= 128 || std::string_view("|*+?{}()[].\\").find(static_cast<char>(C)) != std::string_view::npos;
}
// Inside brackets other characters are special: * or . print bare, while ^ and - are escaped
// wherever they stand, not just where they would negate or form a range.
bool IsClassMeta(unsigned char C) { return C >= 128 || C == ']' || C == '\\' || C == '^' || C == '-'; }

void PutSymbol(std::string& Out, unsigned char C, bool InClass) {
    if (InClass ? IsClassMeta(C) : IsMeta(C)) Out.push_back('\\');
    Out.push_back(static_cast<char>(C));
}

std::string ClassText(const TSymbolSet& Set, bool Negated) {
    std::string Out = Negated ? "[^" : "[";
    Out += RunsText(SymbolRuns(Set, true), "-", [](std::string& Text, unsigned char C) { PutSymbol(Text, C, true); });
    Out.push_back(']');
    return Out;
}


}  // namespace

// The count is tested before the dot, so a one-symbol alphabet still prints its symbol and not
// ".".
void TTerms::PrintSet(const TSymbolSet& Set, std::string& Out) const
{
    if (Set.Count() == 1) {
        PutSymbol(Out, static_cast<unsigned char>(Set.ToText()[0]), false);
        return;
    }
    if (Set == Alphabet) {
        Out.push_back('.');
        return;
    }
    std::string Text = ClassText(Set, false);
    // The negated class wins only when strictly shorter: with the alphabet aceg, the set ace gives
    // [ace], five characters, against [^g], four. An empty complement is skipped, since it would
    // print as [^].
    const TSymbolSet Others = Alphabet - Set;
    if (!Others.IsEmpty()) {
        std::string Negated = ClassText(Others, true);
        if (Negated.size() < Text.size()) Text = std::move(Negated);
    }
    Out += Text;
}

std::uint64_t TTerms::SetLength(const TSymbolSet& Set) const
{
    // Printing to a scratch string keeps the length in step with the form PrintSet picks. Make
    // asks once per new node, so the cost does not recur.
    std::string Text;
    PrintSet(Set, Text);
    return Text.size();
}

// Without parentheses a union would swallow its neighbours: (ab|cd)e would read as ab|cde. A Plain
// union prints ε as an ordinary alternative, (), and has no X? form, so it needs them even when ε
// comes first.
bool TTerms::NeedsParensInConcat(TTermId T) const
{
    const TNode& Node = Nodes[T];
    if (Node.Kind != kUnion) return false;
    return Plain || Node.Kids[0] != Epsilon();  // ε sorts first: then it prints as X?
}

// A postfix operator binds to the last item alone, so a bare ab* would star just b. A starred term
// needs no parentheses: Plain form can print a**.
bool TTerms::NeedsParensAsAtom(TTermId T) const
{
    return Nodes[T].Kind == kConcat || NeedsParensInConcat(T);
}

std::uint64_t TTerms::ItemLength(TTermId T) const { return AddLengths(Length(T), NeedsParensInConcat(T) ? 2 : 0); }
std::uint64_t TTerms::AtomLength(TTermId T) const { return AddLengths(Length(T), NeedsParensAsAtom(T) ? 2 : 0); }

// Make calls this before the node is in Nodes, so it may read the children's stored lengths but
// has no id of its own to look up.
std::uint64_t TTerms::Measure(const TNode& Node) const
{
    switch (Node.Kind) {
    case kNothing:
    case kEpsilon: return 2;
    case kSet: return SetLength(Node.Set);
    case kStar: return AddLengths(AtomLength(Node.Kids[0]), 1);
    case kUnion: {
        // Starts with the bars. For ε, ab and cd that is 2, the texts add 2 + 2, and the optional
        // form adds 2 more: the 8 characters of (ab|cd)?.
        std::uint64_t Sum = Node.Kids.size() - 1;
        const bool Optional = !Plain && Node.Kids[0] == Epsilon();
        if (Optional && Node.Kids.size() == 2) return AddLengths(AtomLength(Node.Kids[1]), 1);
        for (std::size_t i = Optional ? 1 : 0; i < Node.Kids.size(); ++i) Sum = AddLengths(Sum, Length(Node.Kids[i]));
        return Optional ? AddLengths(Sum, 2) : Sum;  // "(X|Y)?": one bar fewer, two parentheses and "?"
    }
    case kConcat: {
        std::uint64_t Sum = 0;
        const auto& Parts = Node.Kids;
        for (std::size_t i = 0; i < Parts.size();) {
            if (const std::size_t Span = PlusAt(Parts, i)) {
                // The last part of the span is the star, and its child is X even when X lies
                // flattened before it: a, b, (ab)* measures as (ab)+, which is 2 + 2 + 1 = 5.
                const TTermId X = Nodes[Parts[i + Span - 1]].Kids[0];
                Sum = AddLengths(Sum, AtomLength(X) + 1);
                i += Span;
            } else {
                Sum = AddLengths(Sum, ItemLength(Parts[i]));
                ++i;
            }
        }
        return Sum;
    }
    }
    return 0;
}

// The same walk as PrintTo, counting the groups instead of writing them.
std::int32_t TTerms::MeasureNesting(const TNode& Node) const
{
    const auto Item = [&](TTermId T) { return Nesting(T) + (NeedsParensInConcat(T) ? 1 : 0); };
    const auto Atom = [&](TTermId T) { return Nesting(T) + (NeedsParensAsAtom(T) ? 1 : 0); };
    switch (Node.Kind) {
    case kNothing:
    case kSet: return 0;
    case kEpsilon: return 1;
    case kStar: return Atom(Node.Kids[0]);
    case kUnion: {
        const bool Optional = !Plain && Node.Kids[0] == Epsilon();
        if (Optional && Node.Kids.size() == 2) return Atom(Node.Kids[1]);
        std::int32_t Most = 0;
        for (std::size_t i = Optional ? 1 : 0; i < Node.Kids.size(); ++i) Most = std::max(Most, Nesting(Node.Kids[i]));
        return Most + (Optional ? 1 : 0);
    }
    case kConcat: {
        // Neighbours do not nest in each other, so the deepest part counts, not the sum:
        // (ab)+c(de)* is one group deep.
        std::int32_t Most = 0;
        const auto& Parts = Node.Kids;
        for (std::size_t i = 0; i < Parts.size();) {
            if (const std::size_t Span = PlusAt(Parts, i)) {
                Most = std::max(Most, Atom(Nodes[Parts[i + Span - 1]].Kids[0]));
                i += Span;
            } else {
                Most = std::max(Most, Item(Parts[i]));
                ++i;
            }
        }
        return Most;
    }
    }
    return 0;
}

// The parts from Parts[i] that print as X+ (X X*), or 0.
std::size_t TTerms::PlusAt(const std::vector<TTermId>& Parts, std::size_t i) const
{
    // Where + means union, X+ would be misread, so X X* is written out in full.
    if (Plain || PlusUnion) return 0;
    if (i + 1 < Parts.size() && Nodes[Parts[i + 1]].Kind == kStar && Nodes[Parts[i + 1]].Kids[0] == Parts[i]) return 2;
    // Here X is itself a concatenation, whose parts were flattened into this one. The size test
    // comes first, so the comparison stays inside Parts; the count returned includes the star.
    for (std::size_t j = i + 1; j < Parts.size(); ++j) {
        if (Nodes[Parts[j]].Kind != kStar) continue;
        const TTermId X = Nodes[Parts[j]].Kids[0];
        if (Nodes[X].Kind != kConcat || Nodes[X].Kids.size() != j - i) continue;
        if (std::equal(Nodes[X].Kids.begin(), Nodes[X].Kids.end(), Parts.begin() + static_cast<std::ptrdiff_t>(i)))
            return j - i + 1;
    }
    return 0;
}

// A shared node is printed again at every place it is used, so the text can be far longer than the
// node table. Check Length and Depth first: one bounds the output, the other the recursion.
std::string TTerms::Print(TTermId T) const
{
    std::string Out;
    PrintTo(T, Out);
    return Out;
}

void TTerms::PrintItem(TTermId T, std::string& Out) const
{
    const bool Parens = NeedsParensInConcat(T);
    if (Parens) Out.push_back('(');
    PrintTo(T, Out);
    if (Parens) Out.push_back(')');
}

void TTerms::PrintAtom(TTermId T, std::string& Out) const
{
    const bool Parens = NeedsParensAsAtom(T);
    if (Parens) Out.push_back('(');
    PrintTo(T, Out);
    if (Parens) Out.push_back(')');
}

// Measure and MeasureNesting repeat each choice made here. Change all three together, or the
// limits tested before printing no longer match the text.
void TTerms::PrintTo(TTermId T, std::string& Out) const
{
    const TNode& Node = Nodes[T];
    switch (Node.Kind) {
    case kNothing: Out += "[]"; break;
    case kEpsilon: Out += "()"; break;
    case kSet: PrintSet(Node.Set, Out); break;
    case kStar:
        PrintAtom(Node.Kids[0], Out);
        Out.push_back('*');
        break;
    case kUnion: {
        const bool Optional = !Plain && Node.Kids[0] == Epsilon();
        if (Optional && Node.Kids.size() == 2) {
            PrintAtom(Node.Kids[1], Out);
            Out.push_back('?');
            break;
        }
        if (Optional) Out.push_back('(');
        for (std::size_t i = Optional ? 1 : 0; i < Node.Kids.size(); ++i) {
            // The first printed alternative is 1 when ε is left to the "?", so comparing with 0
            // would put a stray bar after the parenthesis.
            if (i > (Optional ? 1u : 0u)) Out.push_back(PlusUnion ? '+' : '|');
            PrintTo(Node.Kids[i], Out);
        }
        if (Optional) Out += ")?";
        break;
    }
    case kConcat: {
        const auto& Parts = Node.Kids;
        for (std::size_t i = 0; i < Parts.size();) {
            if (const std::size_t Span = PlusAt(Parts, i)) {
                PrintAtom(Nodes[Parts[i + Span - 1]].Kids[0], Out);
                Out.push_back('+');
                i += Span;
            } else {
                PrintItem(Parts[i], Out);
                ++i;
            }
        }
        break;
    }
    }
}
