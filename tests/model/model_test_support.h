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
inline TStateEvent* PutEvent(TMachine& Machine, TState* From, TState* To, std::string_view Symbols,
                             TEventKind Kind = ekNormal)
{
    TStateEvent* Event = From->AddEvent(To);
    Event->Symbols = TSymbolSet::FromText(Symbols);
    Event->Kind = Kind;
    Machine.Events.push_back(Event);
    return Event;
}

inline TStateEvent* PutElse(TMachine& Machine, TState* From, TState* To)
{
    return PutEvent(Machine, From, To, "", ekElse);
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
