#include "app/conversion_actions.h"

#include "app/appcontrol.h"
#include "app/tools_feature.h"

namespace {

TCommand Row(const char* Id, const char* TextKey, std::function<void()> Run) {
    TCommand Command;
    Command.Id = Id;
    Command.TextKey = TextKey;
    Command.Run = [Run = std::move(Run)](bool) { Run(); };
    return Command;
}

}  // namespace

TCommandTable ConversionCommands(std::function<TApplicationControl&()> Control) {
    const auto Usable = [Control] { return Control().HasMachine() && !Control().AnimationFeature().IsRunning(); };
    TCommandTable Table{"conversions",
                        {Row("arrangeStates", "view_arrange", [Control] { Control().Tools().ArrangeStates(); }),
                         Row("equivalentStates", "view_equivalent",
                             [Control] { Control().Tools().ShowEquivalentStates(); }),
                         Row("machineFromExpression", "tools_from_expression",
                             [Control] { Control().Tools().MachineFromExpression(); }),
                         Row("expressionOfMachine", "tools_expression",
                             [Control] { Control().Tools().ShowExpression(); }),
                         Row("complement", "tools_complement", [Control] { Control().Tools().Complement(); })}};
    for (TCommand& Command : Table.Rows) Command.Enabled = Usable;
    Table.Rows[2].Enabled = [Control] { return !Control().AnimationFeature().IsRunning(); };
    // One row for the four set operations.
    static const std::pair<const char*, const char*> Names[] = {
        {"combineUnion", "tools_combine_union"},
        {"combineIntersection", "tools_combine_intersection"},
        {"combineDifference", "tools_combine_difference"},
        {"combineSymmetricDifference", "tools_combine_symmetric_difference"}};
    const TSetOperation Operations[] = {TSetOperation::Union, TSetOperation::Intersection, TSetOperation::Difference,
                                        TSetOperation::SymmetricDifference};
    for (int Index = 0; Index < 4; ++Index)
        Table.Rows.push_back(Row(Names[Index].first, Names[Index].second, [Control, Operation = Operations[Index]] {
            TFileDialog Dialog;
            Control().Tools().CombineWith(Dialog, Operation);
        }));
    return Table;
}
