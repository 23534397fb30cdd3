// The conversions' commands: View > Arrange states and Equivalent states, and
// the Tools menu's expression, complement and combination items.
#pragma once

#include <functional>

#include "app/command_table.h"

struct TFeatureContext;
class TToolsFeature;

// Context and Tools are asked for when a command runs or is checked.
TCommandTable ConversionCommands(std::function<TFeatureContext()> Context, std::function<TToolsFeature&()> Tools);
