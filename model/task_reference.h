// A task's reference given as an expression: its minimal complete machine
// over the task's alphabet, as a machine file's records.
#pragma once

#include <memory>
#include <string>

#include "model/symbol_set.h"

class TMachineRecords;

struct TExpressionReference {
    std::shared_ptr<const TMachineRecords> Records;
    std::string Problem;  // when there are no records
};

TExpressionReference ReferenceFromExpression(const std::string& Expression, const TSymbolSet& Alphabet);
