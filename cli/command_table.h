// The companion's commands as a table: each row names a command, gives its
// paragraph of the help text and the function that reads its arguments and
// runs it. A new command is one row and one runner.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/console.h"

// The arguments after the command's name, read as GNU programs read them:
// options ("-" and more) anywhere among the operands, "--" ending them, so
// that a file, sentence or expression after it is never an option.
class TArguments {
public:
    TArguments(std::vector<std::string_view> Args, char** Argv) : Args(std::move(Args)), Argv(Argv) {}

    // The next option, taking it; the operands before it are kept for
    // Operands(). False when no option is left.
    bool NextOption(std::string_view& Option);
    // The argument after an option, taking it whatever it looks like; false
    // when none is left.
    bool OptionValue(std::string_view& Value);
    // The operands in order, once NextOption has returned false.
    const std::vector<std::string_view>& Operands() const { return Kept; }
    // The whole command line as the program was started, command included.
    char** CommandLine() const { return Argv; }

private:
    std::vector<std::string_view> Args;
    char** Argv;
    std::size_t Next = 0;
    bool Ended = false;  // "--" was met
    std::vector<std::string_view> Kept;
};

struct TCliCommand {
    std::string_view Name;
    const char* Usage;  // its lines of the help text, each ending in a line feed
    int (*Run)(const TConsole& Console, TArguments& Args);
};

std::span<const TCliCommand> CliCommands();
const TCliCommand* FindCliCommand(std::string_view Name);

// The help text: every command's paragraph in table order.
const std::string& UsageText();

// The problem and the help text on standard error; the failure status.
int UsageError(std::string_view Problem);
int UnknownOption(std::string_view Option);
