// Deciding whether a machine accepts a sentence.
#include "model/compiled_machine.h"
#include "model/machine.h"

namespace {

bool IsEndKind(TStateKind Kind) { return Kind == skAcceptAndEnd || Kind == skFailAndEnd; }

}  // namespace

TStateEvent* TState::FindEvent(std::string_view Sentence) const
{
    if (Sentence.empty()) return nullptr;
    return FindEventFor(static_cast<unsigned char>(Sentence.front()));
}

TStateEvent* TState::FindEventFor(unsigned char Symbol) const
{
    if (IsEndKind(Kind)) return nullptr;
    TStateEvent* Fallback = nullptr;
    for (const auto& Event : Events) {
        if (Event->Kind == ekElse)
            Fallback = Event.get();  // the last else transition wins
        else if (Event->Kind == ekNormal && Event->Symbols.Contains(Symbol))
            return Event.get();
    }
    return Fallback;
}

bool TState::Accepts(std::string_view Sentence) const
{
    const TState* Q = this;
    for (unsigned char Symbol : Sentence) {
        if (Q->Kind == skAcceptAndEnd) return true;
        if (Q->Kind == skFailAndEnd) return false;
        const TStateEvent* Event = Q->FindEventFor(Symbol);
        if (!Event || !Event->Target) return false;
        Q = Event->Target;
    }
    return Q->Kind == skAccept || Q->Kind == skAcceptAndEnd;
}

void TMachineWalk::Feed(std::string_view Chunk)
{
    for (unsigned char Symbol : Chunk) {
        if (IsDecided()) return;
        const TStateEvent* Event = Current->FindEventFor(Symbol);
        Current = Event ? Event->Target : nullptr;
    }
}

bool TMachineWalk::IsDecided() const { return !Current || IsEndKind(Current->Kind); }

bool TMachineWalk::Verdict() const
{
    return Current && (Current->Kind == skAccept || Current->Kind == skAcceptAndEnd);
}

bool TMachine::TestSentence(std::string_view Sentence)
{
    if (!IsComplete()) return false;
    ClearSelection();
    TMachineGuard Guard(MachineLock());
    if (States.empty()) return false;
    if (Sentence.size() / CompileSymbolsPerState < States.size()) return States.front()->Accepts(Sentence);
    return TCompiledMachine(*this).Run(Sentence);
}
