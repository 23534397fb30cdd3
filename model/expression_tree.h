// The reader's tree of a regular expression, shared by the reader and the
// construction of its machine (not for other users).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/regular_expression.h"
#include "model/symbol_set.h"

struct TExpressionNode {
    enum TKind : std::uint8_t { Nothing, Empty, Symbols, Concat, Union, Repeat };
    TKind Kind = Empty;
    TSymbolSet Set;                   // Symbols: the bytes one symbol may be
    std::vector<std::int32_t> Children;
    std::int32_t Min = 0, Max = -1;   // Repeat: -1 for no upper bound
};

struct TExpressionTree {
    std::vector<TExpressionNode> Nodes;
    std::int32_t Root = -1;
    TSymbolSet Named;                 // every symbol the expression names
    bool NeedsAlphabet = false;       // "." or "[^" met
};

// Reads Expression; symbols are checked against Alphabet when one is given.
// "." and "[^" without an alphabet are errors.
std::optional<TExpressionError> ReadExpression(std::string_view Expression, bool PlusUnion,
                                               const std::optional<TSymbolSet>& Alphabet, TExpressionTree& Tree);
