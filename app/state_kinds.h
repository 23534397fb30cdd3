// The four kinds of a state, one row each, as the state menu's commands and
// the drawing's accessible actions name them.
#pragma once

#include "model/machine.h"

struct TStateKindName {
    TStateKind Kind;
    const char* CommandId;
    const char* TextKey;
    const char* AccessibleAction;
    int Frame;  // of the state menu's icon strip
};

inline constexpr TStateKindName StateKinds[] = {
    {skNormal, "stateNormal", "statepum_normal_state", "normal", 0},
    {skAccept, "stateAccepting", "statepum_accept_state", "accepting", 1},
    {skAcceptAndEnd, "stateAcceptingEnd", "statepum_accept_end_state", "accepting-end", 2},
    {skFailAndEnd, "stateRejectingEnd", "statepum_fail_end_state", "rejecting-end", 3},
};
