#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/corvane/command_line.h"
#include "tools/corvane/commands.h"

namespace {

constexpr const char* kHelp = R"(Usage: corvane COMMAND [options]

Corvane's reverb from the command line: the same spaces, renders and
processor as the plug-in.

Commands:
  spaces    list the 190 spaces by category, with their room information
  render    write the impulse response of one space, or of all, as WAV
  process   run an audio file through the reverb, tail included
  analyse   measure decay times, clarity and definition of a response
  demo      hear the product: a built-in dry signal in three spaces,
            written to corvane-demo/

'corvane COMMAND --help' explains each one.
Exit status: 0 done, 1 bad input, 2 bad usage.
)";

struct Command {
    const char* name;
    int (*run)(std::span<const std::string>);
};

constexpr Command kCommands[] = {
    {"spaces", corvane::cli::runSpaces},   {"render", corvane::cli::runRender},
    {"process", corvane::cli::runProcess}, {"analyse", corvane::cli::runAnalyse},
    {"analyze", corvane::cli::runAnalyse}, {"demo", corvane::cli::runDemo},
};

}  // namespace

int main(int argc, char** argv) {
    using namespace corvane::cli;
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (arguments.empty()) {
        std::fputs(kHelp, stderr);
        return kBadUsage;
    }
    const std::string& name = arguments.front();
    if (name == "--help" || name == "-h" || name == "help") {
        std::fputs(kHelp, stdout);
        return kSuccess;
    }

    for (const auto& command : kCommands) {
        if (name != command.name)
            continue;
        // The processor's parameters and the plot's fonts need the framework
        // running; no display is opened.
        juce::ScopedJuceInitialiser_GUI framework;
        try {
            return command.run(std::span(arguments).subspan(1));
        } catch (const UsageError& error) {
            std::fprintf(stderr, "corvane %s: %s\nTry 'corvane %s --help'.\n", command.name, error.what(),
                         command.name);
            return kBadUsage;
        } catch (const InputError& error) {
            std::fprintf(stderr, "corvane %s: %s\n", command.name, error.what());
            return kBadInput;
        }
    }
    std::fprintf(stderr, "corvane: no command '%s'\nTry 'corvane --help'.\n", name.c_str());
    return kBadUsage;
}
