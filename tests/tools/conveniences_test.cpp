/*
 * Checks the tool's conveniences against a real CorvaneProcessor and through runTool. These cover
 * parameter texts at each range's ends, finding a space by its name or a unique start, the help
 * and version texts, did-you-mean suggestions and --quiet. The manual page and bash completion are
 * built from the command and option tables; they must cover every command and option, and bash -n
 * must accept the completion's syntax.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "catalogue/spaces.h"
#include "plugin/processor.h"
#include "tools/corvane/command_line.h"
#include "tools/corvane/commands.h"
#include "tools/corvane/manual.h"
#include "tools/corvane/parameter_values.h"
#include "tools/corvane/space_lookup.h"
#include "tools/tool_runner.h"

namespace corvane::cli {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Every ranged parameter takes its own documented ends, written as the help
// writes them, and refuses a step beyond either.
TEST(ParameterValues, EveryRangeAcceptsItsOwnEnds) {
    CorvaneProcessor processor;
    auto& parameters = processor.getParameterState();
    int checked = 0;
    for (auto* base : processor.getParameters()) {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*>(base);
        // Choices and two-step parameters are skipped, leaving only numeric ranges, which take a
        // number as text.
        if (parameter == nullptr || dynamic_cast<juce::AudioParameterChoice*>(parameter) != nullptr ||
            parameter->getNumSteps() == 2)
            continue;
        const std::string id = parameter->paramID.toStdString();
        const auto& range = parameter->getNormalisableRange();
        for (const float end : {range.start, range.end}) {
            const auto text = formatNumber(static_cast<double>(end));
            EXPECT_NO_THROW(setParameterFromText(parameters, id, text)) << id << " = " << text;
            // The text must round-trip to the range's end itself, within the few units of last
            // place that EXPECT_FLOAT_EQ allows.
            EXPECT_FLOAT_EQ(parameter->convertFrom0to1(parameter->getValue()), end) << id << " = " << text;
        }
        const double start = static_cast<double>(range.start);
        const double end = static_cast<double>(range.end);
        // The step is 1 % of the span: for pre-delay, 0 to 250 ms, the texts for -2.5 and 252.5
        // must each throw InputError.
        const double step = (end - start) * 0.01;
        EXPECT_THROW(setParameterFromText(parameters, id, formatNumber(start - step)), InputError) << id;
        EXPECT_THROW(setParameterFromText(parameters, id, formatNumber(end + step)), InputError) << id;
        ++checked;
    }
    // The lower bound stops the test from passing when the filters skip nearly every parameter.
    EXPECT_GE(checked, 25);
}

struct SpaceName {
    const char* given;
    const char* found;  ///< the space's name, or the start of the refusal
};

// A space is named by its name, its program name or the start of just one of
// them, in any case, wherever a space is asked for; the start of several is
// refused with the candidates.
TEST(SpaceNames, AUniqueStartIsEnoughAndSeveralAreListed) {
    CorvaneProcessor processor;
    for (const auto& [given, found] : std::vector<SpaceName>{{"Concert", "Concert hall"},
                                                             {"cathed", "Cathedral"},
                                                             {" Venues: conc ", "Concert hall"},
                                                             {"Elevator", "Elevator"},
                                                             {"ELEVATOR, F", "Elevator, freight"},
                                                             {"Car", "'Car' is the start of 5 spaces' names"},
                                                             {"g", "'g' is the start of 12 spaces' names"},
                                                             {"Concret", "no space is named 'Concret'"}}) {
        SCOPED_TRACE(given);
        // A case whose name lookup throws fails on StartsWith, and a refusal case that finds a
        // space fails on EXPECT_EQ, so each case must take its own path.
        try {
            EXPECT_EQ(std::string(spaceRow(findSpace(given)).name), found);
        } catch (const InputError& error) {
            EXPECT_THAT(error.what(), ::testing::StartsWith(found));
        }
    }
    // The candidates follow the message, each on its own line indented by two spaces.
    EXPECT_THAT([] { findSpace("guitar s"); },
                ::testing::ThrowsMessage<InputError>(
                    HasSubstr("names; give more of the one you mean:\n  Guitar stack, clean\n"
                              "  Guitar stack, driven\n  Guitar stack, at the player")));
    // --set scene= takes the same.
    setParameterFromText(processor.getParameterState(), "scene", "Cathed");
    EXPECT_EQ(processor.getParameterSet().space.get(), findSpace("Cathedral"));
}

TEST(Help, RangesCarryTheirUnitsAndHelpCommandEqualsDashDashHelp) {
    ScratchFolder scratch;
    const auto processHelp = runTool({"process", "--help"}, scratch.folder());
    EXPECT_THAT(processHelp.output, HasSubstr("Pre-delay, 0 to 250 ms;"));
    EXPECT_THAT(processHelp.output, HasSubstr("Low cut, 20 to 500 Hz;"));
    for (const char* command : {"spaces", "render", "process", "analyse", "room", "demo"}) {
        const auto viaHelp = runTool({"help", command}, scratch.folder());
        EXPECT_EQ(viaHelp.exitCode, 0) << command;
        // The two ways of asking for help must print exactly the same text.
        EXPECT_EQ(viaHelp.output, runTool({command, "--help"}, scratch.folder()).output) << command;
    }
    const auto renderHelp = runTool({"help", "render"}, scratch.folder());
    EXPECT_THAT(renderHelp.output, HasSubstr("3, 4   left and right of the source at the left of the stage"));
}

TEST(Help, VersionNamesTheProductAndTheFramework) {
    ScratchFolder scratch;
    const auto run = runTool({"--version"}, scratch.folder());
    EXPECT_EQ(run.exitCode, 0);
    // MatchesRegex must match the whole output, including the single trailing newline.
    EXPECT_THAT(run.output,
                ::testing::MatchesRegex("corvane [0-9]+\\.[0-9]+\\.[0-9]+ \\(JUCE v8\\.[0-9.]+\\)\n"));
}

struct Misspelling {
    std::vector<std::string> arguments;
    std::string suggestion;
};

TEST(Help, MisspellingsGetADidYouMean) {
    ScratchFolder scratch;
    // in.wav exists so that the process case fails on the misspelt parameter name and not on a
    // missing input.
    writeAudio(scratch.file("in.wav"), bursts(1, 8000.0, 0.2), 8000.0, 16);
    for (const auto& [arguments, suggestion] : std::vector<Misspelling>{
             {{"rendr"}, "no command 'rendr' (did you mean 'render'?)"},
             {{"help", "proces"}, "(did you mean 'process'?)"},
             {{"render", "0", "-o", "a.wav", "--distnce", "0.5"},
              "unknown option '--distnce' (did you mean '--distance'?)"},
             {{"process", "in.wav", "-o", "o.wav", "--set", "predelya=3"},
              "no parameter 'predelya' (did you mean 'predelay'?)"},
         }) {
        const auto run = runTool(arguments, scratch.folder());
        EXPECT_EQ(run.exitCode, 2) << arguments[0];
        EXPECT_THAT(run.output, HasSubstr(suggestion));
    }
    // A word close to no command gets no suggestion.
    EXPECT_THAT(runTool({"zzzzzz"}, scratch.folder()).output, Not(HasSubstr("did you mean")));
}

TEST(Help, QuietPrintsNothingButErrors) {
    ScratchFolder scratch;
    const auto run = runTool({"render", "Kitchen", "-o", "k.wav", "--quiet"}, scratch.folder());
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output, "");
    const auto loud = runTool({"render", "Kitchen", "-o", "k.wav"}, scratch.folder());
    EXPECT_THAT(loud.output, HasSubstr("rendering Kitchen...\n"));
    EXPECT_THAT(loud.output, HasSubstr("Peak "));
    // An error still prints with -q given before the command, and an out-of-range value exits with
    // 1.
    const auto refused =
        runTool({"-q", "render", "Kitchen", "-o", "k.wav", "--decay", "9"}, scratch.folder());
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_THAT(refused.output, HasSubstr("out of range"));
}

// The manual page and the completion come from the help texts and option
// tables: every command and every option is in both.
TEST(Manual, PageAndCompletionCoverEveryCommandAndOption) {
    const auto page = manualPage();
    const auto completion = bashCompletion();
    EXPECT_THAT(page, HasSubstr(".TH CORVANE 1"));
    for (const auto& command : commands()) {
        EXPECT_THAT(page, HasSubstr("Usage: corvane " + std::string(command.name))) << command.name;
        EXPECT_THAT(completion, HasSubstr("        " + std::string(command.name) + ") options="))
            << command.name;
        for (const auto& option : command.options()) {
            // The man page escapes hyphens for roff, so options appear as \-\-name; the completion
            // has an eight-space "name) options=" branch for each command.
            EXPECT_THAT(page, HasSubstr("\\-\\-" + std::string(option.name))) << option.name;
            EXPECT_THAT(completion, HasSubstr("--" + std::string(option.name))) << option.name;
        }
    }
    EXPECT_THAT(completion, HasSubstr("predelay"));

    ScratchFolder scratch;
    // Written with plain "\n" line endings, since bash cannot parse carriage returns.
    scratch.file("corvane.bash").replaceWithText(completion, false, false, "\n");
    juce::ChildProcess bash;
    // bash -n parses the script without running it: an empty output and exit code 0 mean the
    // syntax holds.
    ASSERT_TRUE(bash.start(juce::StringArray{"bash", "-n", scratch.file("corvane.bash").getFullPathName()}));
    EXPECT_EQ(bash.readAllProcessOutput(), "");
    EXPECT_EQ(bash.getExitCode(), 0u);
}

}  // namespace
}  // namespace corvane::cli
