/*
 * Goes through the arguments in order and answers the first help or version option, writing to the
 * stream the caller passes. main exits with a status of 0 or more and builds the application on
 * -1.
 */
#include "program/command_line.h"

#include <string_view>

#include "base/version.h"

namespace {

const char* const Help =
    "Usage: vostrel [FILE]\n"
    "Draws deterministic finite automata and tests sentences on them.\n"
    "\n"
    "FILE is opened at the start when it exists: a machine file (.mch) or a\n"
    "finite automaton in XML (.jff) as the machine, an assignment (.task) in the\n"
    "Assignment panel.\n"
    "\n"
    "Options:\n"
    "  -h, --help     print this text and exit\n"
    "  -V, --version  print the version and exit\n"
    "\n"
    "The window speaks Slovak until Settings > Language chooses English.\n"
    "The command-line companion vostrel-cli tests, compares, minimises and\n"
    "converts machine files in scripts.\n";

}  // namespace

int AnswerCommandLine(int argc, char** argv, std::FILE* Out) {
    // Starts past the program name. An option counts in any position, so "vostrel a.mch -V" prints
    // the version and opens nothing; other arguments are passed over without a message.
    for (int I = 1; I < argc; ++I) {
        const std::string_view Argument = argv[I];
        if (Argument == "--help" || Argument == "-h") {
            std::fputs(Help, Out);
            return 0;
        }
        if (Argument == "--version" || Argument == "-V") {
            std::fprintf(Out, "vostrel %s\n", VostrelVersion);
            return 0;
        }
    }
    return -1;
}
