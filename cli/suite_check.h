// "vostrel-cli check" (a test suite against a machine, with coverage and a
// JUnit report) and "vostrel-cli words" (the first sentences of a machine's
// language).
#pragma once

#include <cstdint>
#include <string>

#include "cli/console.h"

struct TCheckOptions {
    bool Json = false;
    bool Coverage = false;
    std::string JUnitFile;  // empty: no report
};

// TestsFile "-" reads standard input.
int RunCheck(const TConsole& Console, const std::string& MachineFile, const std::string& TestsFile,
             const TCheckOptions& Options);

int RunWords(const TConsole& Console, const std::string& MachineFile, bool Json, bool Refused, std::uint64_t Count);
