// A task's reference given as an expression: its minimal complete machine
// over the task's alphabet, as a machine file's records.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "model/symbol_set.h"

class TMachineRecords;

struct TExpressionReference {
    std::shared_ptr<const TMachineRecords> Records;
    std::string Problem;  // when there are no records
    // For a malformed expression: the reason's translation key (also at the
    // end of Problem) and where in the expression it lies.
    std::string ErrorKey;
    std::size_t Position = static_cast<std::size_t>(-1);
    std::size_t Limit = 0;  // the limit the reason names ("#max#")
};

TExpressionReference ReferenceFromExpression(const std::string& Expression, const TSymbolSet& Alphabet,
                                             bool PlusUnion = false);
