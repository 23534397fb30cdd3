// The name a state goes by in the window and the companion's messages: "q"
// and its index in the machine's list, q0 being the first state. Nothing of
// it is stored in the file; it follows the list as states come and go.
#pragma once

#include <cstddef>
#include <string>

inline std::string StateNumberName(std::size_t Index) { return "q" + std::to_string(Index); }
