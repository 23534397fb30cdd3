// The conversions' commands: View > Arrange states and Equivalent states, and
// the Tools menu's expression, complement and combination items.
#pragma once

#include <functional>

#include "app/command_table.h"

class TApplicationControl;

// Control: the controller, asked for when a command runs.
TCommandTable ConversionCommands(std::function<TApplicationControl&()> Control);
