// "vostrel-cli task check" and "vostrel-cli grade --task": assignments,
// and a class's submissions graded against one with feedback and scores.
#pragma once

#include <string>
#include <vector>

#include "cli/console.h"

struct TTaskGradeOptions {
    bool Json = false;
    unsigned Jobs = 1;      // worker threads, at least 1
    std::string JUnitFile;  // empty: no report
    std::string CsvFile;    // empty: no table
};

int RunTaskCheck(const TConsole& Console, const std::string& TaskFile);
int RunGradeTask(const TConsole& Console, const std::string& TaskFile, const std::vector<std::string>& Submissions,
                 const TTaskGradeOptions& Options);
