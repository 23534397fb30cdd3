// "vostrel-cli equiv", "minimize" and "grade": comparing machines' languages
// and writing the minimal machine.
#pragma once

#include <string>
#include <vector>

#include "cli/console.h"

int RunEquiv(const TConsole& Console, const std::string& First, const std::string& Second, bool Json);
int RunMinimize(const TConsole& Console, const std::string& In, const std::string& Out);
// Jobs: worker threads, at least 1.
int RunGrade(const TConsole& Console, const std::string& Reference, const std::vector<std::string>& Submissions,
             bool Json, unsigned Jobs);
