// Small machines the companion's commands are tried on, over {a, b}.
#pragma once

#include "tests/model/random_machines.h"

// Accepted when the sentence holds an a.
inline const TSketch ContainsA{"ab",
                               {{0, 0, skNormal, {{1, "a", false}, {0, "b", false}}},
                                {200, 0, skAccept, {{1, "", true}}}}};
// The same language with a duplicated state and no else transition.
inline const TSketch ContainsAToo{"ab",
                                  {{0, 0, skNormal, {{2, "b", false}, {1, "a", false}}},
                                   {200, 0, skAcceptAndEnd, {{1, "ab", false}}},
                                   {0, 200, skNormal, {{2, "b", false}, {1, "a", false}}}}};
// Accepted when it holds a b: no single edit turns ContainsA into it.
inline const TSketch ContainsB{"ab",
                               {{0, 0, skNormal, {{1, "b", false}, {0, "a", false}}},
                                {200, 0, skAccept, {{1, "", true}}}}};
// P has no transition on b.
inline const TSketch Incomplete{"ab", {{0, 0, skNormal, {{0, "a", false}}}}};
