// "vostrel-cli layout": a machine file laid out afresh, positions, angles
// and loop radii only.
#pragma once

#include <string>
#include <string_view>

#include "cli/console.h"
#include "layout/machine_layout.h"

// The engine an --engine value names; false for anything else.
bool ParseLayoutEngine(std::string_view Name, TLayoutEngine& Engine);
int RunLayout(const TConsole& Console, const std::string& In, const std::string& Out, TLayoutEngine Engine);
