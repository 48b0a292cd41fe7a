#pragma once

#include <string>

namespace corvane::cli {

/// Hidden first arguments with which the build has the tool print its manual
/// page and its bash completion, made from the same help texts and option
/// tables as --help, so that the three cannot drift apart.
inline constexpr const char* kManualPageOption = "--manual-page";
inline constexpr const char* kBashCompletionOption = "--bash-completion";

/// corvane(1) in roff: the overall help, then every command's help.
std::string manualPage();

/// A bash completion script: commands, each command's options, parameter
/// identifiers after --set, files elsewhere.
std::string bashCompletion();

}  // namespace corvane::cli
