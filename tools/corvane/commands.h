#pragma once

#include <span>
#include <string>

namespace corvane::cli {

// The subcommands. Each takes the arguments after its name, prints its help
// for --help, and returns the exit status; errors are thrown as UsageError
// or InputError.
int runSpaces(std::span<const std::string> arguments);
int runRender(std::span<const std::string> arguments);
int runProcess(std::span<const std::string> arguments);
int runAnalyse(std::span<const std::string> arguments);
int runDemo(std::span<const std::string> arguments);

}  // namespace corvane::cli
