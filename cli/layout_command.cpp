/*
 * Loads a machine, lays it out with the chosen engine and saves it to the output path, with save
 * errors passed on to the console through a small report adapter. Saving waits until the layout
 * has succeeded, so a failed one leaves the output file untouched.
 */
#include "cli/layout_command.h"

#include <cstdio>

namespace {

class TLayoutReport : public TFileReport {
public:
    explicit TLayoutReport(const TConsole& Console) : Console(Console) {}
    void ShowError(const std::string& CaptionKey, const std::string& MessageKey) override
    {
        Console.Error(CaptionKey, MessageKey);
    }

private:
    // Held by reference, so the console must outlive the report.
    const TConsole& Console;
};

}  // namespace

bool ParseLayoutEngine(std::string_view Name, TLayoutEngine& Engine)
{
    // Engine is written only on a match, so a caller's earlier choice survives an unknown name.
    if (Name == "dot") Engine = TLayoutEngine::Dot;
    else if (Name == "neato") Engine = TLayoutEngine::Neato;
    else if (Name == "sfdp") Engine = TLayoutEngine::Sfdp;
    else return false;
    return true;
}

int RunLayout(const TConsole& Console, const std::string& In, const std::string& Out, TLayoutEngine Engine)
{
    auto Machine = Console.LoadMachine(In);
    if (!Machine) return esFailure;
    const TLayoutResult Result = LayOutMachine(*Machine, Engine);
    if (Result.Outcome != TLayoutOutcome::Done) {
        std::fprintf(stderr, "vostrel-cli: %s: not laid out: %s\n", In.c_str(), Result.Problem.c_str());
        return esFailure;
    }
    TLayoutReport Report(Console);
    if (!Machine->SaveToFile(Out, Report)) return esFailure;
    std::printf("%d states laid out\n", static_cast<int>(Machine->States.size()));
    return std::fflush(stdout) == 0 ? esSuccess : esFailure;
}
