// The reader of regular expressions: recursive descent into a small tree.
#include <charconv>

#include "model/expression_tree.h"

namespace {

// Deeper nesting than this is refused rather than risking the stack.
constexpr int MaxDepth = 400;
constexpr std::int32_t MaxRepeat = 1000;

constexpr std::string_view Epsilon = "\xCE\xB5";
constexpr std::string_view EmptySet = "\xE2\x88\x85";

class TReader {
public:
    TReader(std::string_view Text, bool PlusUnion, const std::optional<TSymbolSet>& Alphabet, TExpressionTree& Tree)
        : Text(Text), PlusUnion(PlusUnion), Alphabet(Alphabet), Tree(Tree) {}

    std::optional<TExpressionError> Read() {
        Tree.Root = ReadUnion(0);
        if (!Error && Pos < Text.size()) Fail(Pos, "regex_error_unexpected_close");  // only ")" stops a top union
        return Error;
    }

private:
    std::string_view Text;
    bool PlusUnion;
    const std::optional<TSymbolSet>& Alphabet;
    TExpressionTree& Tree;
    std::size_t Pos = 0;
    std::optional<TExpressionError> Error;

    void Fail(std::size_t At, const char* What) {
        if (!Error) Error = TExpressionError{At, What};
    }
    std::int32_t Add(TExpressionNode Node) {
        Tree.Nodes.push_back(std::move(Node));
        return static_cast<std::int32_t>(Tree.Nodes.size() - 1);
    }
    std::int32_t AddKind(TExpressionNode::TKind Kind) {
        TExpressionNode Node;
        Node.Kind = Kind;
        return Add(std::move(Node));
    }
    bool AtUnionBar() const { return Pos < Text.size() && (Text[Pos] == '|' || (PlusUnion && Text[Pos] == '+')); }

    std::int32_t ReadUnion(int Depth) {
        if (Depth > MaxDepth) {
            Fail(Pos, "regex_error_too_deep");
            return -1;
        }
        std::vector<std::int32_t> Alternatives{ReadConcat(Depth)};
        while (!Error && AtUnionBar()) {
            ++Pos;
            Alternatives.push_back(ReadConcat(Depth));
        }
        if (Alternatives.size() == 1) return Alternatives[0];
        std::int32_t Node = AddKind(TExpressionNode::Union);
        Tree.Nodes[Node].Children = std::move(Alternatives);
        return Node;
    }

    std::int32_t ReadConcat(int Depth) {
        std::vector<std::int32_t> Parts;
        while (!Error && Pos < Text.size() && Text[Pos] != ')' && !AtUnionBar()) Parts.push_back(ReadPostfix(Depth));
        if (Parts.size() == 1) return Parts[0];
        std::int32_t Node = AddKind(Parts.empty() ? TExpressionNode::Empty : TExpressionNode::Concat);
        Tree.Nodes[Node].Children = std::move(Parts);
        return Node;
    }

    std::int32_t Repeat(std::int32_t Child, std::int32_t Min, std::int32_t Max) {
        std::int32_t Node = AddKind(TExpressionNode::Repeat);
        Tree.Nodes[Node].Children = {Child};
        Tree.Nodes[Node].Min = Min;
        Tree.Nodes[Node].Max = Max;
        return Node;
    }

    std::int32_t ReadPostfix(int Depth) {
        std::int32_t Node = ReadAtom(Depth);
        while (!Error && Pos < Text.size()) {
            const char C = Text[Pos];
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
                break;
            }
            ++Pos;
        }
        return Node;
    }

    bool ReadNumber(std::int32_t& Value) {
        const char* Begin = Text.data() + Pos;
        auto [End, Problem] = std::from_chars(Begin, Text.data() + Text.size(), Value);
        if (Problem != std::errc() || End == Begin || Value > MaxRepeat) return false;
        Pos += static_cast<std::size_t>(End - Begin);
        return true;
    }

    // "{m}", "{m,}" or "{m,n}" at Pos.
    bool ReadBounds(std::int32_t& Min, std::int32_t& Max) {
        const std::size_t Open = Pos++;
        bool Good = Pos < Text.size() && Text[Pos] >= '0' && Text[Pos] <= '9' && ReadNumber(Min);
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
        Tree.Named.Include(C);
    }

    std::int32_t SymbolNode(const TSymbolSet& Set) {
        std::int32_t Node = AddKind(TExpressionNode::Symbols);
        Tree.Nodes[Node].Set = Set;
        return Node;
    }

    std::int32_t WholeAlphabet(std::size_t At) {
        Tree.NeedsAlphabet = true;
        if (!Alphabet) {
            Fail(At, "regex_error_needs_alphabet");
            return -1;
        }
        return SymbolNode(*Alphabet);
    }

    std::int32_t ReadAtom(int Depth) {
        const std::size_t At = Pos;
        const std::string_view Rest = Text.substr(Pos);
        const char C = Text[Pos];
        if (C == '*' || C == '?' || C == '{' || (C == '+' && !PlusUnion)) {
            Fail(At, "regex_error_nothing_to_repeat");
            return -1;
        }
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
            if (++Pos >= Text.size()) return false;
        }
        Symbol = static_cast<unsigned char>(Text[Pos++]);
        return true;
    }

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
            if (Pos + 1 < Text.size() && Text[Pos] == '-' && Text[Pos + 1] != ']') {
                ++Pos;
                if (!ReadMember(Last)) break;
                if (Last < First) {
                    Fail(At, "regex_error_bad_range");
                    return -1;
                }
            }
            for (unsigned S = First; S <= Last; ++S) Name(static_cast<unsigned char>(S), At);
            Set |= TSymbolSet::Range(First, Last);
        }
        if (Pos >= Text.size()) {
            Fail(Text.size(), "regex_error_expected_bracket");
            return -1;
        }
        ++Pos;
        if (!Negated) return Set.IsEmpty() ? AddKind(TExpressionNode::Nothing) : SymbolNode(Set);
        std::int32_t All = WholeAlphabet(Open);
        if (All < 0) return -1;
        Tree.Nodes[All].Set = *Alphabet - Set;
        return All;
    }
};

}  // namespace

std::optional<TExpressionError> ReadExpression(std::string_view Expression, bool PlusUnion,
                                               const std::optional<TSymbolSet>& Alphabet, TExpressionTree& Tree)
{
    Tree = TExpressionTree();
    return TReader(Expression, PlusUnion, Alphabet, Tree).Read();
}

std::optional<TExpressionError> CheckExpression(std::string_view Expression, const TExpressionOptions& Options)
{
    std::optional<TSymbolSet> Alphabet;
    if (Options.Alphabet) Alphabet = TSymbolSet::FromText(*Options.Alphabet);
    TExpressionTree Tree;
    return ReadExpression(Expression, Options.PlusUnion, Alphabet, Tree);
}

std::string ExpressionSymbols(std::string_view Expression, bool PlusUnion)
{
    TExpressionTree Tree;
    ReadExpression(Expression, PlusUnion, std::nullopt, Tree);
    return Tree.Named.ToText();
}

std::optional<std::string> SymbolsOfRangeText(std::string_view Text)
{
    TSymbolSet Set;
    for (std::size_t i = 0; i < Text.size(); ++i) {
        const auto First = static_cast<unsigned char>(Text[i]);
        if (i + 2 < Text.size() && Text[i + 1] == '-') {
            const auto Last = static_cast<unsigned char>(Text[i + 2]);
            if (Last < First) return std::nullopt;
            Set |= TSymbolSet::Range(First, Last);
            i += 2;
        } else {
            Set.Include(First);
        }
    }
    return Set.ToText();
}
