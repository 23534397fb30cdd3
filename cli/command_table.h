// The companion's commands as a table: each row names a command, gives its
// paragraph of the help text and the function that reads its arguments and
// runs it. A new command is one row and one runner.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/console.h"

// The arguments after the command's name, read front to back.
class TArguments {
public:
    TArguments(std::vector<std::string_view> Args, char** Argv) : Args(std::move(Args)), Argv(Argv) {}

    // The next argument when it is an option ("--..."), taking it.
    bool NextOption(std::string_view& Option);
    // The argument after an option, taking it; false when none is left.
    bool OptionValue(std::string_view& Value);
    // Everything not taken yet.
    std::vector<std::string_view> Rest() const { return {Args.begin() + Next, Args.end()}; }
    std::size_t Count() const { return Args.size(); }
    std::string_view operator[](std::size_t I) const { return Args[I]; }
    // The whole command line as the program was started, command included.
    char** CommandLine() const { return Argv; }

private:
    std::vector<std::string_view> Args;
    char** Argv;
    std::size_t Next = 0;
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
