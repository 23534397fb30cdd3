#include "model/task_reference.h"

#include "model/machine_records.h"

TExpressionReference ReferenceFromExpression(const std::string&, const TSymbolSet&) {
    TExpressionReference Result;
    Result.Problem = "expressions are not read yet";
    return Result;
}
