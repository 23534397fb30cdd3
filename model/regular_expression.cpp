// The reader of regular expressions: recursive descent into a small tree.
#include <algorithm>
#include <charconv>
#include <unordered_map>

#include "model/expression_tree.h"

namespace {

// Deeper nesting than this is refused rather than risking the stack.
constexpr int MaxDepth = 400;
// The limit also keeps a bound within the std::int16_t that Repeat stores it in.
constexpr std::int32_t MaxRepeat = 1000;

constexpr std::string_view Epsilon = "\xCE\xB5";
constexpr std::string_view EmptySet = "\xE2\x88\x85";

// Mixes the four words of a set in order; the closing shift folds high bits into the low ones,
// which the multiplication leaves weakest.
struct TSetHash {
    std::size_t operator()(const TSymbolSet& Set) const {
        std::uint64_t H = 0;
        for (int i = 0; i < 4; ++i) H = (H ^ Set.Word(i)) * 0x9E3779B97F4A7C15ull;
        return static_cast<std::size_t>(H ^ (H >> 29));
    }
};

class TReader {
public:
    TReader(std::string_view Text, bool PlusUnion, const std::optional<TSymbolSet>& Alphabet, TExpressionTree& Tree,
            std::size_t MaxNodes)
        : Text(Text), PlusUnion(PlusUnion), Alphabet(Alphabet), Tree(Tree), MaxNodes(MaxNodes), Store(MaxNodes > 0) {}

    // On an error the tree may still hold the nodes read before it, so the result has to be looked
    // at before the tree.
    std::optional<TExpressionError> Read() {
        Tree.Root = ReadUnion(0);
        if (!Error && Pos < Text.size()) Fail(Pos, "regex_error_unexpected_close");  // only ")" stops a top union
        if (!Store) {
            // Nothing kept, or not all: no tree at all.
            Tree.TooLarge = MaxNodes > 0;
            // Named and NeedsAlphabet stay as read; ExpressionSymbols relies on that with MaxNodes
            // 0.
            Tree.Nodes = {};
            Tree.Children = {};
            Tree.Sets = {};
            Tree.Root = -1;
        }
        return Error;
    }

private:
    std::string_view Text;
    bool PlusUnion;
    // A reference, as Tree is: both belong to the caller and must outlive the reader.
    const std::optional<TSymbolSet>& Alphabet;
    TExpressionTree& Tree;
    std::size_t MaxNodes;
    // Nodes are kept while they fit; past MaxNodes the rest is only read.
    bool Store;
    std::size_t Pos = 0;
    std::optional<TExpressionError> Error;
    // The parts of the unions and concatenations being read, innermost last.
    std::vector<std::int32_t> Pending;
    // Where each distinct set stands in Tree.Sets, so that equal sets share one entry.
    std::unordered_map<TSymbolSet, std::int32_t, TSetHash> SetIndex;

    // The first error wins. Name lets reading go on after failing, so in "[xa" with x outside the
    // alphabet the missing bracket comes second and is dropped.
    void Fail(std::size_t At, const char* What) {
        if (!Error) Error = TExpressionError{At, What};
    }
    // Gives the index of the new node. The first node past MaxNodes turns Store off for good; from
    // then on the 0 returned is only a placeholder and must not be used to reach into Tree.Nodes.
    std::int32_t AddKind(TExpressionNode::TKind Kind) {
        if (Store && Tree.Nodes.size() >= MaxNodes) Store = false;
        if (!Store) return 0;
        TExpressionNode Node;
        Node.Kind = Kind;
        Tree.Nodes.push_back(Node);
        return static_cast<std::int32_t>(Tree.Nodes.size() - 1);
    }
    // A union or concatenation of the parts pending from Base on.
    std::int32_t AddParent(TExpressionNode::TKind Kind, std::size_t Base) {
        const std::int32_t Node = AddKind(Kind);
        if (Store) {
            // The parts end up side by side in Children, since inner groups have already added
            // theirs. For "ab|c" the nodes are a 0, b 1, concatenation 2, c 3, union 4; Children
            // becomes 0 1 2 3, and the union has First 2 and Count 2.
            Tree.Nodes[Node].First = static_cast<std::int32_t>(Tree.Children.size());
            Tree.Nodes[Node].Count = static_cast<std::int32_t>(Pending.size() - Base);
            Tree.Children.insert(Tree.Children.end(), Pending.begin() + static_cast<std::ptrdiff_t>(Base), Pending.end());
        }
        Pending.resize(Base);
        return Node;
    }
    void Push(std::int32_t Node) {
        if (Store) Pending.push_back(Node);
    }
    bool AtUnionBar() const { return Pos < Text.size() && (Text[Pos] == '|' || (PlusUnion && Text[Pos] == '+')); }

    // Depth is the number of open parentheses: 400 nested groups are read, the 401st is refused.
    // Without an error it returns only at ")" or at the end of the text, on which Read and
    // ReadAtom rely.
    std::int32_t ReadUnion(int Depth) {
        if (Depth > MaxDepth) {
            Fail(Pos, "regex_error_too_deep");
            return -1;
        }
        const std::size_t Base = Pending.size();
        std::size_t Count = 1;
        Push(ReadConcat(Depth));
        while (!Error && AtUnionBar()) {
            ++Pos;
            Push(ReadConcat(Depth));
            ++Count;
        }
        // Store never comes back on, so if it is on here each part was pushed and Pending[Base]
        // exists. A lone part is passed up without a union around it.
        if (Count == 1 || !Store) {
            const std::int32_t Only = Store ? Pending[Base] : 0;
            Pending.resize(std::min(Pending.size(), Base));
            return Only;
        }
        return AddParent(TExpressionNode::Union, Base);
    }

    // Reads parts up to ")", a union sign or the end, leaving that byte to the caller. No part at
    // all gives an Empty node, which is how "()" and the right side of "a|" become the empty
    // sentence.
    std::int32_t ReadConcat(int Depth) {
        const std::size_t Base = Pending.size();
        std::size_t Count = 0;
        while (!Error && Pos < Text.size() && Text[Pos] != ')' && !AtUnionBar()) {
            Push(ReadPostfix(Depth));
            ++Count;
        }
        if (!Store) {
            Pending.resize(std::min(Pending.size(), Base));
            return 0;
        }
        if (Count == 1) {
            const std::int32_t Only = Pending[Base];
            Pending.resize(Base);
            return Only;
        }
        return AddParent(Count == 0 ? TExpressionNode::Empty : TExpressionNode::Concat, Base);
    }

    // Puts a repetition around Child, or widens Child itself; Max -1 means no upper bound.
    std::int32_t Repeat(std::int32_t Child, std::int32_t Min, std::int32_t Max) {
        if (!Store) return 0;
        // Stars, pluses and question marks on each other are one of them
        // (X** is X*, X+? is X*, X?? is X?), so "a****..." stays one node.
        TExpressionNode& Inner = Tree.Nodes[Child];
        // True for the bounds of "*", "+" and "?", however written: {0,1} counts as "?". {2} does
        // not, so X{2}* stays two nodes; merged, it would lose that only even counts of X fit.
        const auto Simple = [](std::int32_t Lo, std::int32_t Hi) { return Lo <= 1 && (Hi < 0 || (Lo == 0 && Hi == 1)); };
        if (Inner.Kind == TExpressionNode::Repeat && Simple(Inner.Min, Inner.Max) && Simple(Min, Max)) {
            // The lower minimum wins, and one open end makes the result open: X+? merges (1,-1)
            // with (0,1) into (0,-1), a star. Changing the node in place is possible because no
            // parent refers to it yet.
            Inner.Min = static_cast<std::int16_t>(std::min<std::int32_t>(Inner.Min, Min));
            Inner.Max = Inner.Max < 0 || Max < 0 ? -1 : 1;
            return Child;
        }
        // Adding a node may move Tree.Nodes, so Inner must not be used from here on.
        std::int32_t Node = AddKind(TExpressionNode::Repeat);
        if (!Store) return 0;
        Tree.Nodes[Node].First = Child;
        Tree.Nodes[Node].Min = static_cast<std::int16_t>(Min);
        Tree.Nodes[Node].Max = static_cast<std::int16_t>(Max);
        return Node;
    }

    std::int32_t ReadPostfix(int Depth) {
        // A failed atom comes back as -1; the loop tests Error first, so Repeat never gets that as
        // an index.
        std::int32_t Node = ReadAtom(Depth);
        // Counted repetitions nest: as deep as parentheses may.
        for (int Counted = 0; !Error && Pos < Text.size();) {
            const char C = Text[Pos];
            // Each "{" adds to the parenthesis depth: inside 399 groups the first is accepted
            // (400) and a second refused (401).
            if (C == '{' && ++Counted + Depth > MaxDepth) {
                Fail(Pos, "regex_error_too_deep");
                return -1;
            }
            if (C == '*') {
                Node = Repeat(Node, 0, -1);
            } else if (C == '+' && !PlusUnion) {
                Node = Repeat(Node, 1, -1);
            } else if (C == '?') {
                Node = Repeat(Node, 0, 1);
            } else if (C == '{') {
                std::int32_t Min = 0, Max = 0;
                if (!ReadBounds(Min, Max)) return Node;
                Node = Repeat(Node, Min, Max);
                continue;  // ReadBounds moved past "}"
            } else {
                // With PlusUnion a "+" ends up here too, and ReadUnion takes it as its sign.
                break;
            }
            ++Pos;
        }
        return Node;
    }

    // Moves Pos only on success. Overflow and values above MaxRepeat are refused alike; from_chars
    // would take a minus sign, hence the callers' check for a digit first.
    bool ReadNumber(std::int32_t& Value) {
        const char* Begin = Text.data() + Pos;
        auto [End, Problem] = std::from_chars(Begin, Text.data() + Text.size(), Value);
        if (Problem != std::errc() || End == Begin || Value > MaxRepeat) return false;
        Pos += static_cast<std::size_t>(End - Begin);
        return true;
    }

    // "{m}", "{m,}" or "{m,n}" at Pos.
    bool ReadBounds(std::int32_t& Min, std::int32_t& Max) {
        // Errors point at the "{", wherever inside the braces the fault is.
        const std::size_t Open = Pos++;
        bool Good = Pos < Text.size() && Text[Pos] >= '0' && Text[Pos] <= '9' && ReadNumber(Min);
        // "{3}" keeps this Max of 3, "{3,}" turns it into -1, and "{3,2}" fails the comparison
        // with Min.
        Max = Min;
        if (Good && Pos < Text.size() && Text[Pos] == ',') {
            ++Pos;
            if (Pos < Text.size() && Text[Pos] == '}')
                Max = -1;
            else
                Good = Pos < Text.size() && Text[Pos] >= '0' && Text[Pos] <= '9' && ReadNumber(Max) && Min <= Max;
        }
        Good = Good && Pos < Text.size() && Text[Pos] == '}';
        if (!Good) {
            Fail(Open, "regex_error_bad_repeat");
            return false;
        }
        ++Pos;
        return true;
    }

    // Names symbol C at position At: outside a given alphabet it is an error.
    void Name(unsigned char C, std::size_t At) {
        if (Alphabet && !Alphabet->Contains(C)) Fail(At, "regex_error_outside_alphabet");
        // Recorded even when outside the alphabet, so Named tells what the expression says, not
        // what is allowed.
        Tree.Named.Include(C);
    }

    std::int32_t SymbolNode(const TSymbolSet& Set) {
        // The node comes first: when it no longer fits, no set is added for it either.
        std::int32_t Node = AddKind(TExpressionNode::Symbols);
        if (!Store) return 0;
        // The index is the size of Sets before the push, so the push has to follow at once when
        // the set is new.
        auto [Where, Added] = SetIndex.try_emplace(Set, static_cast<std::int32_t>(Tree.Sets.size()));
        if (Added) Tree.Sets.push_back(Set);
        Tree.Nodes[Node].First = Where->second;
        return Node;
    }

    std::int32_t WholeAlphabet(std::size_t At, const TSymbolSet& Except = {}) {
        // Set before the check, so the caller learns of the need even when reading fails for lack
        // of an alphabet.
        Tree.NeedsAlphabet = true;
        if (!Alphabet) {
            Fail(At, "regex_error_needs_alphabet");
            return -1;
        }
        return SymbolNode(*Alphabet - Except);
    }

    // Needs Pos inside the text, which the loop in ReadConcat ensures.
    std::int32_t ReadAtom(int Depth) {
        const std::size_t At = Pos;
        const std::string_view Rest = Text.substr(Pos);
        const char C = Text[Pos];
        if (C == '*' || C == '?' || C == '{' || (C == '+' && !PlusUnion)) {
            Fail(At, "regex_error_nothing_to_repeat");
            return -1;
        }
        // Tested before single bytes, or the two bytes would be read as two symbols. After a
        // backslash they are: the escape takes only the first byte.
        if (Rest.starts_with(Epsilon)) {
            Pos += Epsilon.size();
            return AddKind(TExpressionNode::Empty);
        }
        if (Rest.starts_with(EmptySet)) {
            Pos += EmptySet.size();
            return AddKind(TExpressionNode::Nothing);
        }
        ++Pos;
        if (C == '(') {
            std::int32_t Inner = ReadUnion(Depth + 1);
            if (Error) return -1;
            // No error and not at the end, so the byte at Pos is the ")" skipped below.
            if (Pos >= Text.size()) {
                Fail(Pos, "regex_error_expected_close");
                return -1;
            }
            ++Pos;
            return Inner;
        }
        if (C == '[') return ReadClass(At);
        if (C == '.') return WholeAlphabet(At);
        unsigned char Symbol = static_cast<unsigned char>(C);
        if (C == '\\') {
            if (Pos >= Text.size()) {
                Fail(Pos, "regex_error_escape_at_end");
                return -1;
            }
            // An escape has no special meanings: "\n" is the letter n.
            Symbol = static_cast<unsigned char>(Text[Pos++]);
        }
        Name(Symbol, At);
        TSymbolSet Set;
        Set.Include(Symbol);
        return SymbolNode(Set);
    }

    // One member byte of a class at Pos ("\" escapes); false at the end.
    bool ReadMember(unsigned char& Symbol) {
        if (Pos >= Text.size()) return false;
        if (Text[Pos] == '\\') {
            // A backslash with nothing after it counts as the end.
            if (++Pos >= Text.size()) return false;
        }
        Symbol = static_cast<unsigned char>(Text[Pos++]);
        return true;
    }

    // Reads from just after "[", whose position Open serves for the error of a missing alphabet. A
    // "]" closes even as the first member, so "[^]" is the whole alphabet.
    std::int32_t ReadClass(std::size_t Open) {
        bool Negated = false;
        if (Pos < Text.size() && Text[Pos] == '^') {
            Negated = true;
            ++Pos;
        }
        TSymbolSet Set;
        while (Pos < Text.size() && Text[Pos] != ']') {
            const std::size_t At = Pos;
            unsigned char First = 0, Last = 0;
            if (!ReadMember(First)) break;
            Last = First;
            // A "-" makes a range only between two members: in "[a-]" and "[-a]" it is itself, as
            // it is when escaped in "[a\-c]".
            if (Pos + 1 < Text.size() && Text[Pos] == '-' && Text[Pos + 1] != ']') {
                ++Pos;
                // Failure leaves Pos at the end of the text, so the missing bracket is reported
                // below.
                if (!ReadMember(Last)) break;
                if (Last < First) {
                    Fail(At, "regex_error_bad_range");
                    return -1;
                }
            }
            // What a negated class lists is left out of the alphabet, so a
            // symbol the alphabet lacks is harmless there.
            if (!Negated)
                for (unsigned S = First; S <= Last; ++S) Name(static_cast<unsigned char>(S), At);
            Set |= TSymbolSet::Range(First, Last);
        }
        if (Pos >= Text.size()) {
            Fail(Text.size(), "regex_error_expected_bracket");
            return -1;
        }
        ++Pos;
        // Only "[]" leaves the set empty here, and it stands for the empty language.
        if (!Negated) return Set.IsEmpty() ? AddKind(TExpressionNode::Nothing) : SymbolNode(Set);
        return WholeAlphabet(Open, Set);
    }
};

}  // namespace

std::optional<TExpressionError> ReadExpression(std::string_view Expression, bool PlusUnion,
                                               const std::optional<TSymbolSet>& Alphabet, TExpressionTree& Tree,
                                               std::size_t MaxNodes)
{
    // Starts afresh, so nothing from an earlier expression remains in Named or the node lists.
    Tree = TExpressionTree();
    return TReader(Expression, PlusUnion, Alphabet, Tree, MaxNodes).Read();
}

std::optional<TExpressionError> CheckExpression(std::string_view Expression, const TExpressionOptions& Options)
{
    std::optional<TSymbolSet> Alphabet;
    if (Options.Alphabet) Alphabet = TSymbolSet::FromText(*Options.Alphabet);
    TExpressionTree Tree;
    // With MaxNodes 0 nothing is stored and only the error matters.
    return ReadExpression(Expression, Options.PlusUnion, Alphabet, Tree, 0);
}

std::string ExpressionSymbols(std::string_view Expression, bool PlusUnion)
{
    TExpressionTree Tree;
    // The error is dropped, and Named holds what was read before it: "a.b" gives just "a", as "."
    // fails without an alphabet.
    ReadExpression(Expression, PlusUnion, std::nullopt, Tree, 0);
    return Tree.Named.ToText();
}

std::optional<std::string> SymbolsOfRangeText(std::string_view Text)
{
    TSymbolSet Set;
    for (std::size_t i = 0; i < Text.size(); ++i) {
        const auto First = static_cast<unsigned char>(Text[i]);
        // Needs a byte after the "-", so a last one is itself. "a-c-e" is the range a to c, then
        // "-" and "e", since a range's end does not start another.
        if (i + 2 < Text.size() && Text[i + 1] == '-') {
            const auto Last = static_cast<unsigned char>(Text[i + 2]);
            if (Last < First) return std::nullopt;
            Set |= TSymbolSet::Range(First, Last);
            // Together with the loop's own step this passes the three bytes of the range.
            i += 2;
        } else {
            Set.Include(First);
        }
    }
    return Set.ToText();
}
