// vostrel-cli: the machine files of the editor, used from the command line.
//   vostrel-cli test MACHINE.mch [SENTENCE ...]
//   vostrel-cli info [--json] MACHINE.mch
//   vostrel-cli --help
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "cli/console.h"
#include "cli/machine_info.h"
#include "cli/sentence_test.h"

namespace {

const char* const Usage =
    "Usage:\n"
    "  vostrel-cli test MACHINE.mch [SENTENCE ...]\n"
    "      Tests each SENTENCE, or when none is given each line of standard input\n"
    "      (a trailing LF or CR LF removed; an empty line is the empty sentence).\n"
    "      Prints one line per sentence: accepted, refused or invalid (a symbol\n"
    "      outside the alphabet).\n"
    "      Exit status: 0 every sentence accepted, 1 some sentence refused or\n"
    "      invalid, 2 the machine could not be loaded or is incomplete.\n"
    "  vostrel-cli info [--json] MACHINE.mch\n"
    "      Prints the alphabet, the first-state arrow angle, completeness, the\n"
    "      states and the transitions; with --json as one JSON object.\n"
    "      Exit status: 0 loaded, 2 not loaded.\n"
    "  vostrel-cli --help\n"
    "      Prints this text.\n";

int UsageError(const char* Problem) {
    std::fprintf(stderr, "vostrel-cli: %s\n%s", Problem, Usage);
    return esFailure;
}

int RunTest(const TConsole& Console, const std::string& FileName, const std::vector<std::string_view>& Sentences) {
    auto Machine = Console.LoadMachine(FileName);
    if (!Machine) return esFailure;
    if (!Machine->IsComplete()) {
        Console.Error("machine_determine_sentence_caption", "machine_determine_sentence_error_incomplete");
        return esFailure;
    }
    TSentenceChecker Checker(std::move(Machine));

    std::vector<char> OutputBuffer(1 << 16);
    std::setvbuf(stdout, OutputBuffer.data(), _IOFBF, OutputBuffer.size());
    bool AllAccepted = true;
    if (Sentences.empty()) {
        AllAccepted = TestLines(Checker, STDIN_FILENO);
    } else {
        for (std::string_view Sentence : Sentences) {
            Checker.Begin();
            Checker.Feed(Sentence);
            TSentenceVerdict Verdict = Checker.End();
            AllAccepted = AllAccepted && Verdict == TSentenceVerdict::Accepted;
            std::puts(VerdictText(Verdict));
        }
    }
    bool Written = std::fflush(stdout) == 0;
    std::setvbuf(stdout, nullptr, _IONBF, 0);  // the buffer goes out of scope
    if (!Written) return esFailure;
    return AllAccepted ? esSuccess : esRefused;
}

int RunInfo(const TConsole& Console, const std::string& FileName, bool Json) {
    auto Machine = Console.LoadMachine(FileName);
    if (!Machine) return esFailure;
    if (Json)
        PrintMachineJson(*Machine, stdout);
    else
        PrintMachineText(*Machine, stdout);
    return std::fflush(stdout) == 0 ? esSuccess : esFailure;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string_view> Args(argv + 1, argv + argc);
    if (Args.empty()) return UsageError("no command given");
    std::string_view Command = Args[0];
    if (Command == "--help" || Command == "-h" || Command == "help") {
        std::fputs(Usage, stdout);
        return esSuccess;
    }
    try {
        TConsole Console(argv[0]);
        if (Command == "test") {
            if (Args.size() < 2) return UsageError("test needs a machine file");
            return RunTest(Console, std::string(Args[1]), {Args.begin() + 2, Args.end()});
        }
        if (Command == "info") {
            bool Json = Args.size() == 3 && Args[1] == "--json";
            if (Args.size() != 2 && !Json) return UsageError("info takes [--json] and one machine file");
            return RunInfo(Console, std::string(Args.back()), Json);
        }
    } catch (const std::exception& Error) {
        std::fprintf(stderr, "vostrel-cli: %s\n", Error.what());
        return esFailure;
    }
    std::string Problem = "unknown command '" + std::string(Command) + "'";
    return UsageError(Problem.c_str());
}
