// Small helpers that build machines directly, without the selection dance.
#pragma once

#include <memory>
#include <string_view>

#include "model/machine.h"

// Places a state anywhere (no spacing check) and returns it.
inline TState* PutState(TMachine& Machine, int X, int Y, TStateKind Kind = skNormal)
{
    Machine.States.push_back(std::make_unique<TState>(X, Y, Machine.GraphicLibrary));
    Machine.States.back()->Kind = Kind;
    return Machine.States.back().get();
}

// Adds a transition to both lists, as the editor does.
inline TTransition* PutTransition(TMachine& Machine, TState* From, TState* To, std::string_view Symbols,
                             TTransitionKind Kind = ekNormal)
{
    TTransition* Transition = From->AddTransition(To);
    Transition->Symbols = TSymbolSet::FromText(Symbols);
    Transition->Kind = Kind;
    Machine.Transitions.push_back(Transition);
    return Transition;
}

inline TTransition* PutElse(TMachine& Machine, TState* From, TState* To)
{
    return PutTransition(Machine, From, To, "", ekElse);
}

// A picture source that counts the arrows it was asked for.
class TCountingPictures : public TPictureSource {
public:
    mutable int Calls = 0;
    mutable bool LastSelected = false;
    mutable double LastAngle = -1;
    TArrowPicture SharedArrow(bool Selected, double Angle) const override
    {
        ++Calls;
        LastSelected = Selected;
        LastAngle = Angle;
        TArrowPicture Arrow;
        Arrow.OriginX = Selected ? 7 : 5;
        Arrow.OriginY = 3;
        return Arrow;
    }
};
