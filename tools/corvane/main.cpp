/*
 * The command-line entry point, which sorts the arguments into the options handled here and the
 * subcommands run from the command table. The quiet flag is removed and applied first, so every
 * later path sees it. Version and overall help are answered before the framework starts; the
 * hidden manual and completion options, per-command help and commands run after it. A command's
 * UsageError and InputError are turned into messages and distinct exit codes.
 */
#include <juce_events/juce_events.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/corvane/command_line.h"
#include "tools/corvane/commands.h"
#include "tools/corvane/console.h"
#include "tools/corvane/manual.h"
#include "tools/corvane/stop_signals.h"

namespace {

using namespace corvane::cli;

/// Takes --quiet and -q out of the arguments (they are understood anywhere
/// before "--") and reports whether there was one.
bool takeQuiet(std::vector<std::string>& arguments) {
    // Only arguments before "--" are searched, so "-q" after it reaches the command. For example,
    // {"render", "-q", "--", "-q"} becomes {"render", "--", "-q"} and the function returns true.
    const auto end = std::find(arguments.begin(), arguments.end(), "--");
    const auto kept = std::remove_if(arguments.begin(), end,
                                     [](const std::string& a) { return a == "--quiet" || a == "-q"; });
    // remove_if moves the kept arguments forward in their order; any difference between its result
    // and the "--" position means at least one flag was removed.
    const bool quiet = kept != end;
    arguments.erase(kept, end);
    return quiet;
}

int unknownCommand(const std::string& name) {
    std::vector<std::string> names;
    for (const auto& command : commands())
        names.emplace_back(command.name);
    std::string message = "corvane: no command '" + name + "'";
    if (const auto closest = closestName(name, names))
        message += " (did you mean '" + *closest + "'?)";
    std::fprintf(stderr, "%s\nTry 'corvane --help'.\n", message.c_str());
    return kBadUsage;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    setQuiet(takeQuiet(arguments));
    // With no arguments, the help is an error, so it goes to stderr with the bad-usage code.
    if (arguments.empty()) {
        std::fputs(overallHelp().c_str(), stderr);
        return kBadUsage;
    }
    std::string name = arguments.front();
    if (name == "--version") {
        std::printf("%s\n", versionText().c_str());
        return kSuccess;
    }
    if (name == "--help" || name == "-h" || (name == "help" && arguments.size() == 1)) {
        std::fputs(overallHelp().c_str(), stdout);
        return kSuccess;
    }
    // The processor's parameters and the plot's fonts need the framework
    // running; no display is opened.
    juce::ScopedJuceInitialiser_GUI framework;
    if (name == kManualPageOption || name == kBashCompletionOption) {
        std::fputs((name == kManualPageOption ? manualPage() : bashCompletion()).c_str(), stdout);
        return kSuccess;
    }
    if (name == "help") {
        // Exactly one argument follows "help" here, because "help" on its own was answered above.
        if (arguments.size() > 2) {
            std::fputs("corvane help: give one COMMAND\nTry 'corvane --help'.\n", stderr);
            return kBadUsage;
        }
        const auto* command = findCommand(arguments[1]);
        if (command == nullptr)
            return unknownCommand(arguments[1]);
        std::fputs(command->help().c_str(), stdout);
        return kSuccess;
    }

    const auto* command = findCommand(name);
    if (command == nullptr)
        return unknownCommand(name);
    // Stop-signal handlers are installed only when a real command is about to run.
    installStopSignalHandlers();
    try {
        // The command gets the arguments after its name. Exceptions other than these two are not
        // caught.
        return command->run(std::span(arguments).subspan(1));
    } catch (const UsageError& error) {
        std::fprintf(stderr, "corvane %s: %s\nTry 'corvane %s --help'.\n", command->name, error.what(),
                     command->name);
        return kBadUsage;
    } catch (const InputError& error) {
        std::fprintf(stderr, "corvane %s: %s\n", command->name, error.what());
        return kBadInput;
    }
}
