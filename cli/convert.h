// vostrel-cli convert: a machine file (.mch or .jff) into another format,
// chosen by the file endings. The output is written whole or not at all.
#pragma once

#include <string>

#include "cli/console.h"

struct TConvertOptions {
    int Scale = 1;             // PNG: 1, 2 or 4 pixels per unit
    bool Transparent = false;  // pictures without the white background
    int Look = 0;              // pictures: 0 classic, 1 modern, 2 dark
    bool StateNumbers = false; // pictures: q0, q1, ... inside the states
};

int RunConvert(const TConsole& Console, const char* Argv0, const std::string& In, const std::string& Out,
               const TConvertOptions& Options);
