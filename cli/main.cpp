// vostrel-cli: the machine files of the editor, used from the command line.
// Its commands, with their help paragraphs, are the rows of
// cli/command_table.cpp; this body only finds the row and runs it.
#include <cstdio>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>

#include "cli/command_table.h"
#include "cli/console.h"
#include "base/platform.h"
#include "base/version.h"

namespace {

// The translated message, in place of the exception's bare name; the
// English words when even the texts cannot be read any more.
int NotEnoughMemory(const char* Argv0) {
    std::string Text = "not enough memory";
    try {
        Text = TConsole(Argv0).Text("not_enough_memory");
    } catch (...) {
    }
    std::fprintf(stderr, "vostrel-cli: %s\n", Text.c_str());
    return esFailure;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "vostrel-cli: no command given\n%s", UsageText().c_str());
        return esFailure;
    }
    const std::string_view Name = argv[1];
    if (Name == "--help" || Name == "-h" || Name == "help") {
        std::fputs(UsageText().c_str(), stdout);
        return esSuccess;
    }
    if (Name == "--version" || Name == "-V") {
        std::printf("vostrel-cli %s\n", VostrelVersion);
        return esSuccess;
    }
    // A command naming a .jff file runs in the converter, which reads and
    // writes those files.
    if (!TConsole::ReadsJff() && FindCliCommand(Name))
        for (int i = 2; i < argc; ++i)
            if (TConsole::IsJffName(argv[i])) {
                const std::string Program = ExecutableFolder(argv[0]) + "vostrel-cli-convert";
                std::fflush(stdout);
                Platform::RunInstead(Program, argv);
                std::fprintf(stderr, "vostrel-cli: the converter %s could not be started\n", Program.c_str());
                return esFailure;
            }
    try {
        TConsole Console(argv[0]);
        if (const TCliCommand* Command = FindCliCommand(Name)) {
            TArguments Args({argv + 2, argv + argc}, argv);
            return Command->Run(Console, Args);
        }
    } catch (const std::bad_alloc&) {
        return NotEnoughMemory(argv[0]);
    } catch (const std::length_error&) {
        return NotEnoughMemory(argv[0]);
    } catch (const std::exception& Error) {
        std::fprintf(stderr, "vostrel-cli: %s\n", Error.what());
        return esFailure;
    }
    return UsageError("unknown command '" + std::string(Name) + "'");
}
