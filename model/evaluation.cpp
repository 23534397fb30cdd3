// Deciding whether a machine accepts a sentence.
#include "model/compiled_machine.h"
#include "model/machine.h"
#include "model/nfa.h"

namespace {

// Runs sentences through a machine, either whole (Accepts, TestSentence) or chunk by chunk
// (TMachineWalk). Both state walks pick their way through FindTransitionFor, and an end state
// settles the verdict whatever symbols are left. TestSentence chooses between the NFA runner, the
// plain walk and a compiled table.
bool IsEndKind(TStateKind Kind) { return Kind == skAcceptAndEnd || Kind == skFailAndEnd; }

}  // namespace

TTransition* TState::FindTransition(std::string_view Sentence) const
{
    if (Sentence.empty()) return nullptr;
    return FindTransitionFor(static_cast<unsigned char>(Sentence.front()));
}

// A normal transition that holds the symbol beats an else transition wherever it stands in the
// list; among normal ones the first wins. Epsilon transitions are passed over, so this serves
// deterministic machines only.
TTransition* TState::FindTransitionFor(unsigned char Symbol) const
{
    if (IsEndKind(Kind)) return nullptr;
    TTransition* Fallback = nullptr;
    for (const auto& Transition : Transitions) {
        if (Transition->Kind == ekElse)
            Fallback = Transition.get();  // the last else transition wins
        else if (Transition->Kind == ekNormal && Transition->Symbols.Contains(Symbol))
            return Transition.get();
    }
    return Fallback;
}

bool TState::Accepts(std::string_view Sentence) const
{
    const TState* Q = this;
    for (unsigned char Symbol : Sentence) {
        if (Q->Kind == skAcceptAndEnd) return true;
        if (Q->Kind == skFailAndEnd) return false;
        const TTransition* Transition = Q->FindTransitionFor(Symbol);
        if (!Transition || !Transition->Target) return false;
        Q = Transition->Target;
    }
    // The loop looks at a state before reading the next symbol, so an end state reached by the
    // last symbol is judged here.
    return Q->Kind == skAccept || Q->Kind == skAcceptAndEnd;
}

void TMachineWalk::Feed(std::string_view Chunk)
{
    for (unsigned char Symbol : Chunk) {
        if (IsDecided()) return;
        const TTransition* Transition = Current->FindTransitionFor(Symbol);
        // Null is final: IsDecided then holds, later chunks are ignored and the verdict is
        // refusal.
        Current = Transition ? Transition->Target : nullptr;
    }
}

bool TMachineWalk::IsDecided() const { return !Current || IsEndKind(Current->Kind); }

bool TMachineWalk::Verdict() const
{
    return Current && (Current->Kind == skAccept || Current->Kind == skAcceptAndEnd);
}

bool TMachine::TestSentence(std::string_view Sentence) const
{
    if (!IsComplete()) return false;
    TMachineGuard Guard(MachineLock());
    if (States.empty()) return false;
    if (Nondeterministic) return TNfaRunner(NfaOfMachine(*this)).Run(Sentence);
    // Compiling pays only for long sentences: with 10 states, from 10 x CompileSymbolsPerState
    // symbols on.
    if (Sentence.size() / CompileSymbolsPerState < States.size()) return States.front()->Accepts(Sentence);
    return TCompiledMachine(*this).Run(Sentence);
}
