// The reader's tree of a regular expression, shared by the reader and the
// construction of its machine (not for other users). Flat and small (16
// bytes a node, children in one list, each distinct set once), so a long
// expression costs a few times its length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/regular_expression.h"
#include "model/symbol_set.h"

struct TExpressionNode {
    enum TKind : std::uint8_t { Nothing, Empty, Symbols, Concat, Union, Repeat };
    TKind Kind = Empty;
    std::int16_t Min = 0, Max = -1;   // Repeat: -1 for no upper bound
    // Symbols: the set's index in Sets; Concat, Union: the first child's
    // index in Children; Repeat: the repeated node.
    std::int32_t First = 0;
    std::int32_t Count = 0;           // Concat, Union: the children
};

struct TExpressionTree {
    std::vector<TExpressionNode> Nodes;
    std::vector<std::int32_t> Children;
    std::vector<TSymbolSet> Sets;     // Symbols: the bytes one symbol may be
    std::int32_t Root = -1;
    TSymbolSet Named;                 // every symbol the expression names
    bool NeedsAlphabet = false;       // "." or "[^" met
    // More nodes than the reader might keep: the expression was read to its
    // end for its faults, but the tree is empty.
    bool TooLarge = false;

    std::span<const std::int32_t> Kids(const TExpressionNode& Node) const {
        return {Children.data() + Node.First, static_cast<std::size_t>(Node.Count)};
    }
};

// Reads Expression; symbols are checked against Alphabet when one is given.
// "." and "[^" without an alphabet are errors. At most MaxNodes nodes are
// kept (none: the faults alone are looked for).
std::optional<TExpressionError> ReadExpression(std::string_view Expression, bool PlusUnion,
                                               const std::optional<TSymbolSet>& Alphabet, TExpressionTree& Tree,
                                               std::size_t MaxNodes = static_cast<std::size_t>(-1));
