/*
 * Builds the table of conversion commands, with a small helper that fills in a row and lambdas
 * that fetch the context or the tools feature anew at each call. The first five rows share one
 * enabled test, then the third gets its own, and the four set operations are appended last.
 * Nothing runs while the table is built.
 */
#include "app/conversion_actions.h"

#include "app/feature.h"
#include "app/user_interface.h"
#include "app/tools_feature.h"

namespace {

TCommand Row(const char* Id, const char* TextKey, std::function<void()> Run) {
    TCommand Command;
    Command.Id = Id;
    Command.TextKey = TextKey;
    // Run is given the check mark's state, which a plain command has no use for, so the wrapper
    // drops it.
    Command.Run = [Run = std::move(Run)](bool) { Run(); };
    return Command;
}

}  // namespace

TCommandTable ConversionCommands(std::function<TFeatureContext()> Context, std::function<TToolsFeature&()> Tools) {
    const auto Usable = [Context] { return Context().Editable(); };
    TCommandTable Table{"conversions",
                        {Row("arrangeStates", "view_arrange", [Tools] { Tools().ArrangeStates(); }),
                         Row("equivalentStates", "view_equivalent",
                             [Tools] { Tools().ShowEquivalentStates(); }),
                         Row("machineFromExpression", "tools_from_expression",
                             [Tools] { Tools().MachineFromExpression(); }),
                         Row("expressionOfMachine", "tools_expression",
                             [Tools] { Tools().ShowExpression(); }),
                         Row("complement", "tools_complement", [Tools] { Tools().Complement(); })}};
    for (TCommand& Command : Table.Rows) Command.Enabled = Usable;
    // Index 2 is machineFromExpression, so this line depends on the order of the rows above. It is
    // refused only while busy and does not ask for an editable machine.
    Table.Rows[2].Enabled = [Context] { return !Context().Busy(); };
    // One row for the four set operations.
    static const std::pair<const char*, const char*> Names[] = {
        {"combineUnion", "tools_combine_union"},
        {"combineIntersection", "tools_combine_intersection"},
        {"combineDifference", "tools_combine_difference"},
        {"combineSymmetricDifference", "tools_combine_symmetric_difference"}};
    const TSetOperation Operations[] = {TSetOperation::Union, TSetOperation::Intersection, TSetOperation::Difference,
                                        TSetOperation::SymmetricDifference};
    // These rows come after the loop that sets Enabled, so theirs stays empty. Operation is
    // captured by value because the local array is gone once the table is returned.
    for (int Index = 0; Index < 4; ++Index)
        Table.Rows.push_back(Row(Names[Index].first, Names[Index].second, [Tools, Operation = Operations[Index]] {
            TFileDialog Dialog;
            Tools().CombineWith(Dialog, Operation);
        }));
    return Table;
}
