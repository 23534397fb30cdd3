// A transition: its fields, setters and label text. Where it lies on the
// surface is in transition_geometry.cpp.
#include "model/machine.h"
#include "model/symbol_text.h"

TTransition::TTransition(TState* Source, TState* Target, const TPictureSource* GraphicLibrary)
    : Source(Source), Target(Target), GraphicLibrary(GraphicLibrary)
{
    // Reads the two ends, so it has to follow the initializer list that sets them.
    UpdateGeometry();
}

TTransition::~TTransition() = default;

void TTransition::UpdateGeometry()
{
    Angle = ComputeAngle();
}

void TTransition::SetAngle(int Degrees)
{
    // A line's bearing follows from its ends, so only a loop takes a set angle; ComputeAngle hands
    // that angle back unchanged.
    if (IsLoop()) Angle = Degrees;
}

void TTransition::SetRadius(int Radius)
{
    if (IsLoop()) this->Radius = Radius;
}

TSymbolSet TTransition::LabelSymbols(const TSymbolSet& Alphabet) const
{
    if (Kind != ekElse || !Source) return Symbols;
    TSymbolSet Used;
    {
        TMachineGuard Guard(MachineLock());
        for (const auto& Transition : Source->Transitions) Used |= Transition->Symbols;
    }
    // Own symbols stay in the label even when another transition shares them. With alphabet a, b,
    // c, an else transition holding b and a sibling holding a, Used shrinks from a, b to a, and
    // the label is b, c.
    Used = Used - Symbols;
    return Alphabet - Used;
}

std::string TTransition::LabelText(const TSymbolSet& Alphabet) const
{
    return LabelSymbols(Alphabet).ToText();
}

std::string TTransition::LabelText(const TSymbolSet& Alphabet, bool Compact) const
{
    return RunsText(SymbolRuns(LabelSymbols(Alphabet), Compact), RangeDash, AppendShownSymbol);
}
