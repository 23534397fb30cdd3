/*
 * Builds terms bottom-up in one growing table, where a term is its index and equal requests return
 * the same index. Symbols, Union, Concat and Star rewrite their operands and end in Make, which
 * finds the shape in Index or appends a node measured from its children. Those lengths steer
 * simplification: UnionOf passes alternatives through Factored to Factor, which keeps a regrouping
 * that shortens the text and calls UnionOf again on the remainders. Children must exist before
 * their parent, and a reference into Nodes may dangle once Make has run.
 */
#include "model/expression_terms.h"

#include <algorithm>

TTerms::TTerms(bool Plain, bool PlusUnion, const TSymbolSet& Alphabet)
    : Plain(Plain), PlusUnion(PlusUnion), Alphabet(Alphabet)
{
    // The order matters: these two take ids 0 and 1, which Nothing and Epsilon return as
    // constants.
    Make(kNothing, {});
    Make(kEpsilon, {});
}

TTermId TTerms::Make(TKind Kind, std::vector<TTermId> Kids, const TSymbolSet& Set)
{
    // Kind and set take a fixed 33 bytes, so different shapes cannot share a key. The order of the
    // children counts too: b|a matches a|b only if the caller sorted them.
    std::string Key(1, static_cast<char>(Kind));
    for (int i = 0; i < 32; ++i) Key.push_back(static_cast<char>(Set.Byte(i)));
    Key.append(reinterpret_cast<const char*>(Kids.data()), Kids.size() * sizeof(TTermId));
    // The id is handed out before its node exists. That holds because nothing between here and
    // push_back makes another term.
    auto [Where, Added] = Index.try_emplace(std::move(Key), static_cast<TTermId>(Nodes.size()));
    if (!Added) return Where->second;
    TNode Node{Kind, Set, std::move(Kids)};
    switch (Kind) {
    case kEpsilon:
    case kStar: Node.Nullable = true; break;
    case kUnion: Node.Nullable = std::any_of(Node.Kids.begin(), Node.Kids.end(), [&](TTermId K) { return Nodes[K].Nullable; }); break;
    case kConcat: Node.Nullable = std::all_of(Node.Kids.begin(), Node.Kids.end(), [&](TTermId K) { return Nodes[K].Nullable; }); break;
    default: break;
    }
    for (TTermId K : Node.Kids) Node.Depth = std::max(Node.Depth, Nodes[K].Depth + 1);
    Node.Length = Measure(Node);
    Node.Nesting = MeasureNesting(Node);
    Nodes.push_back(std::move(Node));
    return Where->second;
}

TTermId TTerms::Symbols(const TSymbolSet& Set)
{
    if (Set.IsEmpty()) return Nothing();
    // Plain form has no classes: the set abc grows as a, then a|b, then a|b|c, as Union flattens
    // each step.
    if (!Plain || Set.Count() == 1) return Make(kSet, {}, Set);
    TTermId Result = Nothing();
    for (unsigned char C : Set.ToText()) {
        TSymbolSet One;
        One.Include(C);
        Result = Union(Result, Make(kSet, {}, One));
    }
    return Result;
}

TTermId TTerms::Union(TTermId A, TTermId B)
{
    std::vector<TTermId> Alternatives;
    for (TTermId T : {A, B}) {
        if (Nodes[T].Kind == kUnion)
            Alternatives.insert(Alternatives.end(), Nodes[T].Kids.begin(), Nodes[T].Kids.end());
        else if (T != Nothing())
            Alternatives.push_back(T);
    }
    return UnionOf(std::move(Alternatives));
}

// X X* (X a term, or a concatenation's parts before End) gives X*'s X.
TTermId TTerms::StarredBy(TTermId Star, const std::vector<TTermId>& Before, std::size_t End) const
{
    if (Nodes[Star].Kind != kStar) return -1;
    const TTermId X = Nodes[Star].Kids[0];
    if (End >= 1 && Before[End - 1] == X) return X;
    if (Nodes[X].Kind == kConcat) {
        const auto& Parts = Nodes[X].Kids;
        if (End >= Parts.size() && std::equal(Parts.begin(), Parts.end(), Before.begin() + static_cast<std::ptrdiff_t>(End - Parts.size())))
            return X;
    }
    return -1;
}

TTermId TTerms::PlusStar(TTermId T) const
{
    if (Nodes[T].Kind != kConcat) return -1;
    const auto& Parts = Nodes[T].Kids;
    const TTermId X = StarredBy(Parts.back(), Parts, Parts.size() - 1);
    if (X < 0) return -1;
    // X and its star must be all of T. ab(ab)* has 2 + 1 parts and qualifies; aaa* has three where
    // 1 + 1 are needed, and turning ε|aaa* into a* would wrongly add the sentence a.
    const std::size_t Size = Nodes[X].Kind == kConcat ? Nodes[X].Kids.size() : 1;
    return Parts.size() == Size + 1 ? Parts.back() : -1;
}

TTermId TTerms::UnionOf(std::vector<TTermId> Alternatives)
{
    // Plain keeps order and duplicates, so a|a stays as it is.
    if (Plain) {
        if (Alternatives.empty()) return Nothing();
        if (Alternatives.size() == 1) return Alternatives[0];
        return Make(kUnion, std::move(Alternatives));
    }
    // Symbols join one class; duplicates go; ε goes when another alternative
    // holds it already, and ε|XX* is X*.
    bool HasEpsilon = false;
    TSymbolSet Merged;
    std::vector<TTermId> Rest;
    for (TTermId T : Alternatives) {
        if (T == Epsilon()) HasEpsilon = true;
        else if (Nodes[T].Kind == kSet) Merged |= Nodes[T].Set;
        else if (T != Nothing()) Rest.push_back(T);
    }
    if (!Merged.IsEmpty()) Rest.push_back(Make(kSet, {}, Merged));
    std::sort(Rest.begin(), Rest.end());
    Rest.erase(std::unique(Rest.begin(), Rest.end()), Rest.end());
    if (HasEpsilon) {
        for (TTermId& T : Rest)
            if (const TTermId S = PlusStar(T); S >= 0) T = S;
        // Tested after the rewrite above: aa* does not hold ε but a* does, so the separate ε can
        // go.
        if (std::any_of(Rest.begin(), Rest.end(), [&](TTermId T) { return Nodes[T].Nullable; })) HasEpsilon = false;
    }
    // The key is built before Factored consumes Rest. Factored can re-enter UnionOf and grow
    // Unions, so the result is inserted afterwards with this key and not through an iterator kept
    // from the lookup.
    std::string Key(1, HasEpsilon ? '1' : '0');
    Key.append(reinterpret_cast<const char*>(Rest.data()), Rest.size() * sizeof(TTermId));
    if (const auto Known = Unions.find(Key); Known != Unions.end()) return Known->second;
    const TTermId Result = Factored(std::move(Rest), HasEpsilon);
    Unions.emplace(std::move(Key), Result);
    return Result;
}

TTermId TTerms::Factored(std::vector<TTermId> Rest, bool HasEpsilon)
{
    // Each success puts one alternative in place of two or more, so the loop ends. ε joins only
    // afterwards and is never grouped here.
    while (Rest.size() > 1 && (Factor(Rest, true) || Factor(Rest, false))) {
    }
    if (HasEpsilon) Rest.push_back(Epsilon());
    if (Rest.empty()) return Nothing();
    if (Rest.size() == 1) return Rest[0];
    // Rewriting X X* and factoring can leave equal or unordered ids. Sorting again makes equal
    // unions one node and puts ε, id 1, first, where the printing code looks for it.
    std::sort(Rest.begin(), Rest.end());
    Rest.erase(std::unique(Rest.begin(), Rest.end()), Rest.end());
    if (Rest.size() == 1) return Rest[0];
    return Make(kUnion, std::move(Rest));
}

// Takes a common first (Prefix) or last part out of some alternatives when
// the text gets shorter: ab|ac -> a(b|c). True when it did.
bool TTerms::Factor(std::vector<TTermId>& Alternatives, bool Prefix)
{
    auto PartsOf = [&](TTermId T) { return Nodes[T].Kind == kConcat ? Nodes[T].Kids : std::vector<TTermId>{T}; };
    auto EndOf = [&](TTermId T) {
        const auto Parts = PartsOf(T);
        return Prefix ? Parts.front() : Parts.back();
    };
    for (std::size_t i = 0; i < Alternatives.size(); ++i) {
        const TTermId Common = EndOf(Alternatives[i]);
        std::vector<std::size_t> Group;
        // When a group of three brings no gain, the next i retries it without its first member.
        for (std::size_t j = i; j < Alternatives.size(); ++j)
            if (EndOf(Alternatives[j]) == Common) Group.push_back(j);
        if (Group.size() < 2) continue;
        std::vector<TTermId> Others;
        // For a|ab this comes to 1 + 1 + 2 = 4. The remainders ε and b give ab?, length 3, so it
        // is taken; a tie, also between two saturated lengths, changes nothing.
        std::uint64_t Before = Group.size() - 1;
        for (std::size_t j : Group) {
            Before = AddLengths(Before, Length(Alternatives[j]));
            auto Parts = PartsOf(Alternatives[j]);
            if (Prefix) Parts.erase(Parts.begin());
            else Parts.pop_back();
            Others.push_back(ConcatOf(Parts));
        }
        const TTermId Rest = UnionOf(Others);
        const TTermId Joined = Prefix ? Concat(Common, Rest) : Concat(Rest, Common);
        if (Length(Joined) >= Before) continue;
        // Erasing from the back keeps the smaller indices in Group valid.
        for (std::size_t k = Group.size(); k-- > 0;) Alternatives.erase(Alternatives.begin() + static_cast<std::ptrdiff_t>(Group[k]));
        Alternatives.push_back(Joined);
        return true;
    }
    return false;
}

// Parts are what is left of one concatenation's parts, which Concat has
// flattened and merged already: made in one step, not one node per part.
TTermId TTerms::ConcatOf(const std::vector<TTermId>& Parts)
{
    if (Parts.empty()) return Epsilon();
    if (Parts.size() == 1) return Parts[0];
    return Make(kConcat, Parts);
}

TTermId TTerms::Concat(TTermId A, TTermId B)
{
    if (A == Nothing() || B == Nothing()) return Nothing();
    if (A == Epsilon()) return B;
    if (B == Epsilon()) return A;
    // Flattening makes (ab)c and a(bc) the same node. Equal stars merge where A and B meet, while
    // aa* keeps both parts and is shortened to a+ only in print.
    std::vector<TTermId> Parts;
    for (TTermId T : {A, B}) {
        if (Nodes[T].Kind == kConcat) {
            for (TTermId P : Nodes[T].Kids)
                // X*X* is X*.
                if (Plain || Parts.empty() || P != Parts.back() || Nodes[P].Kind != kStar) Parts.push_back(P);
        } else if (Plain || Parts.empty() || T != Parts.back() || Nodes[T].Kind != kStar) {
            Parts.push_back(T);
        }
    }
    if (Parts.size() == 1) return Parts[0];
    return Make(kConcat, std::move(Parts));
}

TTermId TTerms::Star(TTermId A)
{
    if (A == Nothing() || A == Epsilon()) return Epsilon();
    if (Plain) return Make(kStar, {A});
    // Copies: making terms may move the nodes.
    const TKind Kind = Nodes[A].Kind;
    const std::vector<TTermId> Parts = Nodes[A].Kids;
    if (Kind == kStar) return A;
    if (Kind == kUnion) {
        // (ε|X|Y*)* is (X|Y)*.
        std::vector<TTermId> Inner;
        for (TTermId K : Parts) {
            if (K == Epsilon()) continue;
            Inner.push_back(Nodes[K].Kind == kStar ? Nodes[K].Kids[0] : K);
        }
        // Stripping can change the kind of term: (ε|a)* leaves just a, so the result goes through
        // Star again. An unchanged A must fall through to Make, or the recursion would not end.
        TTermId Stripped = UnionOf(Inner);
        if (Stripped != A) return Star(Stripped);
    }
    if (Kind == kConcat) {
        // (XX*)* is X*.
        if (const TTermId S = PlusStar(A); S >= 0) return S;
        // A concatenation of starred terms alone: (X*Y*)* is (X|Y)*.
        if (std::all_of(Parts.begin(), Parts.end(), [&](TTermId P) { return Nodes[P].Kind == kStar; })) {
            // This needs every part starred: (a*b*)* can pick a or b at each turn and becomes
            // [ab]*, but (a*b)* does not hold a alone.
            TTermId Inner = Nothing();
            for (TTermId P : Parts) Inner = Union(Inner, Nodes[P].Kids[0]);
            return Star(Inner);
        }
    }
    return Make(kStar, {A});
}
