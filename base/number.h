// Whole numbers typed by the user or given in the environment.
#pragma once

#include <string_view>

// The 32-bit integer Text holds: an optional sign ("+" or "-") and digits,
// with blanks and tabs around them. Anything else, or a number outside 32
// bits, reads as 0, which every caller treats as "nothing sensible typed".
int ParseInteger(std::string_view Text);
