// "vostrel-cli determinise", "regex --nfa" and "minimize --steps": the
// constructions nondeterministic machines are taught with.
#pragma once

#include <string>

#include "cli/console.h"
#include "cli/conversions.h"

int RunDeterminise(const TConsole& Console, const std::string& In, const std::string& Out, bool Steps);
int RunRegexNfa(const TConsole& Console, const TRegexCommand& Command);
// The table of pairs, then the minimal machine as minimize writes it.
int RunMinimizeSteps(const TConsole& Console, const std::string& In, const std::string& Out);
