/*
 * Builds an expression's DFA over the task's alphabet, turns it into a machine, serializes that to
 * bytes in memory and loads the bytes back as records. The result carries either records or a
 * problem text, so the pointer tells which.
 */
#include "model/task_reference.h"

#include <variant>

#include "model/dfa.h"
#include "model/machine.h"
#include "model/machine_records.h"
#include "model/quiet_report.h"
#include "model/regular_expression.h"

TExpressionReference ReferenceFromExpression(const std::string& Expression, const TSymbolSet& Alphabet,
                                             bool PlusUnion) {
    TExpressionReference Result;
    TExpressionOptions Options;
    Options.Alphabet = Alphabet.ToText();
    Options.PlusUnion = PlusUnion;
    TExpressionResult Built = DfaOfExpression(Expression, Options);
    if (const auto* Error = std::get_if<TExpressionError>(&Built)) {
        Result.ErrorKey = Error->What;
        Result.Position = Error->Position;
        Result.Limit = Error->Limit;
        // Only an error that has a position names it: at position 3 the text begins "the
        // expression: position 3: ".
        Result.Problem = (Error->Position != TExpressionError::NoPosition
                              ? "the expression: position " + std::to_string(Error->Position) + ": "
                              : std::string("the expression: ")) +
                         Error->What;
        return Result;
    }
    // The machine file's records, as an embedded reference gives them.
    TQuietReport Quiet;
    const std::string Bytes = SerializeMachine(*MachineOfDfa(std::get<TDfa>(Built), nullptr));
    Result.Records = std::shared_ptr<const TMachineRecords>(LoadMachineRecordsFromBytes(Bytes, Quiet).Records);
    // A failed load leaves a null pointer; ErrorKey stays empty, as the expression itself was well
    // formed.
    if (!Result.Records) Result.Problem = "the expression's machine could not be made";
    return Result;
}
