/*
 * Runs a sentence through a machine from its first state, noting each step by state index. The run
 * stops early at an end state, whose kind then gives the verdict, or where no transition leads on,
 * which refuses.
 */
#include "model/run_trace.h"

#include <unordered_map>

#include "model/machine.h"

TRunTrace TraceRun(const TMachine& Machine, std::string_view Sentence, std::size_t MaxSteps)
{
    TRunTrace Trace;
    if (Machine.States.empty()) return Trace;
    // Indexes by address: a long sentence must not search the list per symbol.
    std::unordered_map<const TState*, std::size_t> Index;
    Index.reserve(Machine.States.size());
    for (std::size_t I = 0; I < Machine.States.size(); ++I) Index.emplace(Machine.States[I].get(), I);

    const TState* Q = Machine.States.front().get();
    std::size_t Current = 0;
    for (unsigned char Symbol : Sentence) {
        if (Q->Kind == skAcceptAndEnd || Q->Kind == skFailAndEnd) break;
        const TTransition* Transition = Q->FindTransitionFor(Symbol);
        // A transition whose target is not in the machine's list counts as no transition at all.
        const auto Found = Transition ? Index.find(Transition->Target) : Index.end();
        if (Found == Index.end()) {
            Trace.Final = Current;
            return Trace;  // refused: the machine cannot go on
        }
        // Past MaxSteps only the recording stops: with MaxSteps 2 and five symbols read, Steps
        // holds 2 and Read is 5.
        if (Trace.Steps.size() < MaxSteps) Trace.Steps.push_back({Current, Symbol, Found->second});
        ++Trace.Read;
        Q = Transition->Target;
        Current = Found->second;
    }
    Trace.Final = Current;
    Trace.Accepted = Q->Kind == skAccept || Q->Kind == skAcceptAndEnd;
    return Trace;
}
