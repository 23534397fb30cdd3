// "vostrel-cli info": the machine as readable text or as one JSON object.
#pragma once

#include <cstdio>
#include <string>

#include "model/machine.h"

void PrintMachineText(const TMachine& Machine, std::FILE* Out);
void PrintMachineJson(const TMachine& Machine, std::FILE* Out);

// The shortest text that reads back as the same double; JSON has no NaN or
// infinity, so those print as null.
std::string JsonNumber(double Value);
