#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tools/corvane/command_line.h"

namespace corvane::cli {

/// One subcommand: its name, the line the overall help gives it, its full
/// help text and options (which the help, the manual page and the shell
/// completion all come from), and what runs it. run takes the arguments
/// after the name and returns the exit status; errors are thrown as
/// UsageError or InputError.
struct Command {
    const char* name;
    const char* summary;
    std::string (*help)();
    std::vector<OptionSpec> (*options)();
    int (*run)(std::span<const std::string> arguments);
};

/// The subcommands in the order the help lists them.
std::span<const Command> commands();

/// The command of a name ("analyze" is "analyse"), or none.
const Command* findCommand(std::string_view name);

/// The overall help text.
std::string overallHelp();

/// The product's version and the framework's, one line.
std::string versionText();

std::string spacesHelp();
std::vector<OptionSpec> spacesOptions();
int runSpaces(std::span<const std::string> arguments);

std::string renderHelp();
std::vector<OptionSpec> renderOptions();
int runRender(std::span<const std::string> arguments);

std::string processHelp();
std::vector<OptionSpec> processOptions();
int runProcess(std::span<const std::string> arguments);

std::string analyseHelp();
std::vector<OptionSpec> analyseOptions();
int runAnalyse(std::span<const std::string> arguments);

std::string roomHelp();
std::vector<OptionSpec> roomOptions();
int runRoom(std::span<const std::string> arguments);

std::string demoHelp();
std::vector<OptionSpec> demoOptions();
int runDemo(std::span<const std::string> arguments);

}  // namespace corvane::cli
