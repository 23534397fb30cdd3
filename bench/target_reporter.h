// A console reporter that keeps each run's CPU time by name, so a benchmark
// can print its target line (a figure against its baseline) at the end.
#pragma once

#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

using TRunTimes = std::map<std::string, double>;  // "BM_Name" or "BM_Name/args" -> CPU time in the run's unit

class TTargetReporter : public benchmark::ConsoleReporter {
public:
    explicit TTargetReporter(std::function<void(const TRunTimes&)> Summary) : Summary(std::move(Summary)) {}
    void ReportRuns(const std::vector<Run>& Runs) override {
        ConsoleReporter::ReportRuns(Runs);
        for (const Run& Each : Runs)
            if (!Each.error_occurred && Each.iterations > 0)
                Times[Each.run_name.function_name + (Each.run_name.args.empty() ? "" : "/" + Each.run_name.args)] =
                    Each.GetAdjustedCPUTime();
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        Summary(Times);
    }

private:
    std::function<void(const TRunTimes&)> Summary;
    TRunTimes Times;
};

// The body of a benchmark program whose last line is its target.
inline int RunWithTargetLine(int argc, char** argv, std::function<void(const TRunTimes&)> Summary) {
    benchmark::Initialize(&argc, argv);
    TTargetReporter Reporter(std::move(Summary));
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    benchmark::Shutdown();
    return 0;
}
