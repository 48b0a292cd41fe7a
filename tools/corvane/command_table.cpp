/*
 * Holds the fixed table of subcommands in the order the overall help lists them. findCommand,
 * commands and overallHelp all read that table. Each entry's help, options and run are functions
 * defined by the subcommands themselves.
 */
#include <juce_core/juce_core.h>

#include "tools/corvane/commands.h"

namespace corvane::cli {

namespace {

// overallHelp pads each name with 10 minus its length spaces, so every name here must stay shorter
// than ten characters.
constexpr Command kCommands[] = {
    {.name = "spaces",
     .summary = "list the 190 spaces by category, with their room information",
     .help = spacesHelp,
     .options = spacesOptions,
     .run = runSpaces},
    {.name = "render",
     .summary = "write the impulse response of one space, or of all",
     .help = renderHelp,
     .options = renderOptions,
     .run = runRender},
    {.name = "process",
     .summary = "run an audio file through the reverb, tail included",
     .help = processHelp,
     .options = processOptions,
     .run = runProcess},
    {.name = "analyse",
     .summary = "measure decay times, clarity and definition of a response",
     .help = analyseHelp,
     .options = analyseOptions,
     .run = runAnalyse},
    {.name = "room",
     .summary = "write a space as a room file of your own, or describe one",
     .help = roomHelp,
     .options = roomOptions,
     .run = runRoom},
    {.name = "demo",
     .summary = "hear the product: a built-in dry signal in three spaces",
     .help = demoHelp,
     .options = demoOptions,
     .run = runDemo},
};

}  // namespace

std::span<const Command> commands() {
    return kCommands;
}

const Command* findCommand(std::string_view name) {
    // The other spelling is accepted only by renaming it before the search; the table and the help
    // know just "analyse".
    if (name == "analyze")
        name = "analyse";
    for (const auto& command : kCommands)
        if (name == command.name)
            return &command;
    return nullptr;
}

std::string overallHelp() {
    std::string text = R"(Usage: corvane COMMAND [options]
       corvane help COMMAND

Corvane's reverb from the command line: the same spaces, renders and
processor as the plug-in.

Commands:
)";
    for (const auto& command : kCommands) {
        const std::string name = command.name;
        // Pads to ten columns: "render" (6 characters) gets 4 spaces, so every summary starts in
        // the same column.
        text += "  " + name + std::string(10 - name.size(), ' ') + command.summary + "\n";
    }
    text += R"(
Options of every command:
  -h, --help     explain the command ('corvane help COMMAND' does the same)
  -q, --quiet    print no progress and no report of what was written;
                 errors and warnings are still printed
  --version      print the version of Corvane and of JUCE, and stop

Exit status: 0 done, 1 bad input, 2 bad usage, 130 stopped by Ctrl-C,
143 stopped by SIGTERM (a stopped command leaves no partial file behind).
)";
    return text;
}

std::string versionText() {
    // CORVANE_VERSION is appended to a std::string, so it must expand to text at build time.
    return std::string("corvane ") + CORVANE_VERSION + " (" +
           juce::SystemStats::getJUCEVersion().toStdString() + ")";
}

}  // namespace corvane::cli
