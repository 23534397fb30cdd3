// A transition: its fields, setters and label text. Where it lies on the
// surface is in transition_geometry.cpp.
#include "model/machine.h"
#include "model/symbol_text.h"

TStateEvent::TStateEvent(TState* Source, TState* Target, const TPictureSource* GraphicLibrary)
    : Source(Source), Target(Target), GraphicLibrary(GraphicLibrary)
{
    UpdateGeometry();
}

TStateEvent::~TStateEvent() = default;

void TStateEvent::UpdateGeometry()
{
    Angle = ComputeAngle();
}

// Does nothing unless the transition is a loop; otherwise Angle stays as UpdateGeometry last set
// it.
void TStateEvent::SetAngle(int Degrees)
{
    if (IsLoop()) Angle = Degrees;
}

void TStateEvent::SetRadius(int Radius)
{
    if (IsLoop()) this->Radius = Radius;
}

void TStateEvent::SetSelected(bool Value)
{
    if (Value == Selected) return;
    Selected = Value;
    // The mark is drawn from the current ends.
    UpdateGeometry();
}

// An else transition shows what its siblings leave of Alphabet: for abc with one sibling on a,
// that is bc. Other kinds, and a transition without a source, show their own Symbols, not cut down
// to Alphabet.
TSymbolSet TStateEvent::LabelSymbols(const TSymbolSet& Alphabet) const
{
    if (Kind != ekElse || !Source) return Symbols;
    TSymbolSet Used;
    {
        TMachineGuard Guard(MachineLock());
        for (const auto& Event : Source->Events) Used |= Event->Symbols;
    }
    // The walk over the source's list does not skip this transition, so its own symbols are taken
    // out again here.
    Used = Used - Symbols;
    return Alphabet - Used;
}

std::string TStateEvent::LabelText(const TSymbolSet& Alphabet) const
{
    return LabelSymbols(Alphabet).ToText();
}

std::string TStateEvent::LabelText(const TSymbolSet& Alphabet, bool Compact) const
{
    return Compact ? CompactSymbolText(LabelSymbols(Alphabet)) : LabelText(Alphabet);
}
