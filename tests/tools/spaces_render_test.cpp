/*
 * Runs the command-line tool in a scratch folder and checks its spaces, render and overwrite
 * behaviour against the plug-in itself. Audio that a render writes is read back and compared
 * sample for sample with what a processor renders for the parameter values the command line should
 * have set. Parameterised suites list refusals and files already at an output path. Each case
 * states an exit code and a message fragment, and checks which files the folder holds afterwards.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include <juce_graphics/juce_graphics.h>

#include "parameters/ids.h"
#include "plugin/processor.h"
#include "plugin/requested_response.h"
#include "tools/corvane/audio_files.h"
#include "tools/tool_runner.h"

namespace corvane::cli {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

/// The response the plug-in renders for parameter values, at a rate and input width.
juce::AudioBuffer<float> pluginResponse(const std::vector<std::pair<const char*, float>>& values,
                                        double sampleRate, int inputChannels) {
    // A new processor each call, so any parameter not listed keeps the value a new processor
    // starts with and the expectation names only what the command line changed.
    CorvaneProcessor processor;
    // Values are set as plain parameter values, e.g. 30 degrees for facing, not as normalised 0 to
    // 1 positions.
    for (const auto& [id, value] : values)
        setPlainValue(*processor.getParameterState().getParameter(id), value);
    // The input width goes into the request, so the same parameters at one or two input channels
    // give different responses.
    return toAudioBuffer(
        renderRequestedResponse(makeRenderRequest(processor.getParameterSet(), sampleRate, inputChannels)));
}

// Float samples are compared for exact equality: the tool must reach the very same numbers, not
// merely close ones.
void expectSameSamples(const juce::AudioBuffer<float>& actual, const juce::AudioBuffer<float>& expected) {
    // Shapes are checked first, so the per-sample loop never indexes past either buffer.
    ASSERT_EQ(actual.getNumChannels(), expected.getNumChannels());
    ASSERT_EQ(actual.getNumSamples(), expected.getNumSamples());
    // The first differing sample stops the loop, and its channel and index are reported instead of
    // a flood of failures.
    for (int channel = 0; channel < expected.getNumChannels(); ++channel)
        for (int i = 0; i < expected.getNumSamples(); ++i)
            ASSERT_EQ(actual.getSample(channel, i), expected.getSample(channel, i)) << channel << " " << i;
}

// The listing must hold every index from 0 to 189 exactly once, grouped under header lines.
TEST(SpacesCommand, ListsEverySpaceWithIndexNameAndRoomInfo) {
    ScratchFolder scratch;
    const auto run = runTool({"spaces"}, scratch.folder());
    ASSERT_EQ(run.exitCode, 0) << run.output;

    // A space line is an index, two spaces, a name that begins and ends with a non-blank, more
    // spaces, then room info containing " metres, ".
    const std::regex spaceLine(R"(^ *(\d+)  (\S.*\S) +(\S.* metres, .*)$)");
    std::istringstream lines(run.output);
    std::vector<int> indices;
    std::vector<std::string> headers;
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        // Any non-empty line that is not a space line counts as a header.
        if (std::regex_match(line, match, spaceLine))
            indices.push_back(std::stoi(match[1]));
        else if (!line.empty())
            headers.push_back(line);
    }
    // Sorting before adjacent_find turns the duplicate check into a neighbour check: 190 sorted
    // indices from 0 to 189 with no equal neighbours means each index appears once.
    std::sort(indices.begin(), indices.end());
    ASSERT_EQ(indices.size(), 190u);
    EXPECT_EQ(indices.front(), 0);
    EXPECT_EQ(indices.back(), 189);
    EXPECT_EQ(std::adjacent_find(indices.begin(), indices.end()), indices.end());
    EXPECT_THAT(headers, ::testing::Contains("Rooms, 26 spaces"));
    // Eight headers in all, one of them the "Rooms, 26 spaces" line checked above.
    EXPECT_EQ(headers.size(), 8u);
    EXPECT_THAT(run.output, HasSubstr("    0  Bedroom"));
    // Sizes are printed with one decimal and the decay in seconds or milliseconds; both forms must
    // appear.
    EXPECT_THAT(run.output, HasSubstr("4.0 by 3.6 by 2.5 metres, 0.33 second decay\n"));
    EXPECT_THAT(run.output, HasSubstr("6.0 by 7.0 by 5.0 metres, 66 millisecond decay\n"));
}

// Defaults are a 48 kHz, 32-bit float WAV rendered for a one-channel input.
TEST(RenderCommand, WritesTheResponseThePluginRenders) {
    ScratchFolder scratch;
    // The name is given in mixed case and still finds the concert hall, so matching ignores case.
    const auto run = runTool({"render", "CONCERT hall", "-o", "hall.wav"}, scratch.folder());
    ASSERT_EQ(run.exitCode, 0) << run.output;

    const auto file = readBack(scratch.file("hall.wav"));
    EXPECT_EQ(file.formatName, "WAV file");
    EXPECT_EQ(file.sampleRate, 48000.0);
    EXPECT_EQ(file.bitsPerSample, 32u);
    EXPECT_TRUE(file.floatingPoint);
    // Scene 35 is the index the listing gives the concert hall, in the folder names and the JSON
    // test below alike.
    expectSameSamples(file.samples, pluginResponse({{ids::scene, 35.0f}}, 48000.0, 1));
    // Only the named output remains: nothing temporary is left beside it.
    EXPECT_THAT(scratch.fileNames(), ElementsAre("hall.wav"));
}

TEST(RenderCommand, EveryRenderInputReachesTheRequestQuantisedAsInThePlugin) {
    ScratchFolder scratch;
    // Each option is given a value off the plug-in's grid where it has one, so the expectation
    // below shows how the tool rounds.
    const auto run = runTool({"render",
                              "7",
                              "-o",
                              "stage.wav",
                              "--rate",
                              "44100",
                              "--distance",
                              "0.51",
                              "--size",
                              "1.3",
                              "--decay",
                              "0.8",
                              "--facing",
                              "31",
                              "--mode",
                              "binaural",
                              "--diffusion",
                              "1.4",
                              "--taildamping",
                              "0.7",
                              "--earlylate",
                              "0.3",
                              "--listenerheight",
                              "0.2",
                              "--sourceelevation",
                              "0.4",
                              "--sourcedirectivity",
                              "0.5",
                              "--headsize",
                              "1.2",
                              "--stagewidth",
                              "90"},
                             scratch.folder());
    ASSERT_EQ(run.exitCode, 0) << run.output;

    const auto file = readBack(scratch.file("stage.wav"));
    EXPECT_EQ(file.sampleRate, 44100.0);
    // Six channels come out at the stage-width settings used here.
    EXPECT_EQ(file.samples.getNumChannels(), 6);
    // The request is expected with distance 0.5 for 0.51 and facing 30 for 31, and with
    // stereoinput 2 and a two-channel input, neither of which is given on the command line.
    expectSameSamples(file.samples, pluginResponse({{ids::scene, 7.0f},
                                                    {ids::distance, 0.5f},
                                                    {ids::size, 1.3f},
                                                    {ids::decay, 0.8f},
                                                    {ids::facing, 30.0f},
                                                    {ids::mode, 1.0f},
                                                    {ids::diffusion, 1.4f},
                                                    {ids::taildamping, 0.7f},
                                                    {ids::earlylate, 0.3f},
                                                    {ids::listenerheight, 0.2f},
                                                    {ids::sourceelevation, 0.4f},
                                                    {ids::sourcedirectivity, 0.5f},
                                                    {ids::headsize, 1.2f},
                                                    {ids::stereoinput, 2.0f},
                                                    {ids::stagewidth, 90.0f}},
                                                   44100.0, 2));
}

// "--modelversion legacy" must match setting the modelversion parameter to 1, and "ballroom" must
// find scene 37.
TEST(RenderCommand, LegacyModelByName) {
    ScratchFolder scratch;
    const auto run =
        runTool({"render", "ballroom", "-o", "old.wav", "--modelversion", "legacy"}, scratch.folder());
    ASSERT_EQ(run.exitCode, 0) << run.output;
    expectSameSamples(readBack(scratch.file("old.wav")).samples,
                      pluginResponse({{ids::scene, 37.0f}, {ids::modelversion, 1.0f}}, 48000.0, 1));
}

// "--all" renders the whole catalogue into a folder; a low rate keeps the 190 renders quick.
TEST(RenderCommand, AllSpacesIntoOneFolder) {
    ScratchFolder scratch;
    const auto run = runTool({"render", "--all", "responses", "--rate", "8000"}, scratch.folder());
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // Not on a terminal: one plain progress line per space.
    EXPECT_THAT(run.output, HasSubstr("render: 190 of 190 done"));

    const auto folder = scratch.file("responses");
    // Equal counts for "*.wav" and "*" show the folder holds only the responses.
    EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFiles, "*.wav"), 190);
    EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFiles, "*"), 190);
    // Each file is named by a three-digit index and the space's name in lower case with hyphens.
    const auto hall = readBack(folder.getChildFile("035-concert-hall.wav"));
    EXPECT_EQ(hall.sampleRate, 8000.0);
    expectSameSamples(hall.samples, pluginResponse({{ids::scene, 35.0f}}, 8000.0, 1));
    EXPECT_TRUE(folder.getChildFile("189-slot-canyon.wav").existsAsFile());
}

// One command line that the tool must refuse.
struct RefusedRender {
    const char* name;
    std::vector<std::string> arguments;
    // Expected exit code: in these cases 2 for a command line it cannot parse (bad number, choice,
    // option, missing output or space, extension, command), 1 for a well-formed one it cannot
    // carry out.
    int exitCode;
    // A fragment of the output, matched as a substring.
    std::string message;
};

// Names the case in the test list instead of dumping its bytes.
void PrintTo(const RefusedRender& c, std::ostream* os) {
    *os << c.name;
}

class RenderRefusals : public ::testing::TestWithParam<RefusedRender> {};

// Every refusal must leave the scratch folder empty, so no partial output survives a failed run.
TEST_P(RenderRefusals, SayWhyAndLeaveNoFile) {
    ScratchFolder scratch;
    const auto& refused = GetParam();
    const auto run = runTool(refused.arguments, scratch.folder());
    EXPECT_EQ(run.exitCode, refused.exitCode) << run.output;
    EXPECT_THAT(run.output, HasSubstr(refused.message));
    EXPECT_TRUE(scratch.fileNames().empty());
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, RenderRefusals, ::testing::Values(
    RefusedRender{"UnknownName", {"render", "Concret hall", "-o", "a.wav"}, 1, "closest names are:\n  Concert hall\n"},
    RefusedRender{"StartOfSeveralNames", {"render", "bass", "-o", "a.wav"}, 1, "'bass' is the start of 5 spaces' names; give more of the one you mean:\n  Bass stack, clean\n"},
    RefusedRender{"MisspeltName", {"render", "Cathedrl", "-o", "a.wav"}, 1, "  Cathedral\n"},
    RefusedRender{"IndexPastTheEnd", {"render", "190", "-o", "a.wav"}, 1, "space index 190 is out of range: accepted 0 to 189"},
    RefusedRender{"DistanceOutOfRange", {"render", "0", "-o", "a.wav", "--distance", "1.5"}, 1, "accepted 0 to 1"},
    RefusedRender{"RateOutOfRange", {"render", "0", "-o", "a.wav", "--rate", "1000"}, 1, "accepted 8000 to 192000"},
    RefusedRender{"MissingFolder", {"render", "0", "-o", "missing/a.wav"}, 1, "does not exist"},
    RefusedRender{"FolderNotWritable", {"render", "0", "-o", "/proc/corvane.wav"}, 1, "cannot write in the folder '/proc'"},
    RefusedRender{"DistanceNotANumber", {"render", "0", "-o", "a.wav", "--distance", "near"}, 2, "must be a number"},
    RefusedRender{"UnknownChoice", {"render", "0", "-o", "a.wav", "--mode", "surround"}, 2, "none of the choices"},
    RefusedRender{"UnknownOption", {"render", "0", "-o", "a.wav", "--loud"}, 2, "unknown option '--loud'"},
    RefusedRender{"NoOutput", {"render", "0"}, 2, "-o FILE"},
    RefusedRender{"NoSpace", {"render", "-o", "a.wav"}, 2, "which space?"},
    RefusedRender{"UnknownExtension", {"render", "0", "-o", "a.mp3"}, 2, "name the output with one of"},
    RefusedRender{"UnknownCommand", {"nonsense"}, 2, "no command 'nonsense'"}),
    [](const auto& test) { return std::string(test.param.name); });
// clang-format on

/// What a file already at an output's path holds.
enum class Holding { Nothing, Text, Audio, Image };

// One file placed at an output path before a command runs, and the verdict expected.
struct ExistingOutput {
    const char* name;
    // Relative to the scratch folder; it may name a subfolder, which the test creates first.
    const char* path;
    Holding holding;
    std::vector<std::string> arguments;
    int exitCode;
    std::string message;
};

// Names the case in the test list instead of dumping its bytes.
void PrintTo(const ExistingOutput& c, std::ostream* os) {
    *os << c.name;
}

// The folder's entry count is compared too, so a refused run is also shown to leave no new file
// beside the target.
class ExistingOutputs : public ::testing::TestWithParam<ExistingOutput> {};

// A file already where a command writes is replaced when it is of the kind
// written there (audio, the plot's PNG), or empty; anything else, and any
// room file, is refused before any work unless --force (-f) is given.
TEST_P(ExistingOutputs, AreReplacedOnlyWhenTheToolCouldHaveWrittenThem) {
    ScratchFolder scratch;
    const auto& existing = GetParam();
    // Written first for the process and analyse cases, which need an input; for the others it is
    // unused.
    writeAudio(scratch.file("in.wav"), bursts(2, 48000.0, 0.4), 48000.0, 24);
    const auto target = scratch.file(existing.path);
    // For a bare file name the parent is the scratch folder itself, which already exists.
    ASSERT_TRUE(target.getParentDirectory().createDirectory());
    switch (existing.holding) {
        case Holding::Nothing:
            // An empty file, which the tool must treat as free to replace.
            ASSERT_TRUE(target.create());
            break;
        case Holding::Text:
            ASSERT_TRUE(target.replaceWithText("{\"notes\": \"mine\"}"));
            break;
        case Holding::Audio:
            writeAudio(target, bursts(1, 8000.0, 0.1), 8000.0, 16);
            break;
        case Holding::Image: {
            juce::FileOutputStream out(target);
            ASSERT_TRUE(
                juce::PNGImageFormat().writeImageToStream(juce::Image(juce::Image::RGB, 4, 4, true), out));
            break;
        }
    }
    // The bytes before the run, to tell a replaced file from an untouched one.
    juce::MemoryBlock before;
    target.loadFileAsData(before);
    const auto folder = target.getParentDirectory();
    const int filesBefore = folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories);

    const auto run = runTool(existing.arguments, scratch.folder());
    EXPECT_EQ(run.exitCode, existing.exitCode) << run.output;
    juce::MemoryBlock after;
    target.loadFileAsData(after);
    // On success only a change of content is required; on refusal the bytes, the message and the
    // entry count must all hold.
    if (existing.exitCode == 0) {
        EXPECT_FALSE(after == before);
    } else {
        EXPECT_THAT(run.output, HasSubstr(existing.message));
        EXPECT_TRUE(after == before);
        EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories), filesBefore);
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, ExistingOutputs, ::testing::Values(
    ExistingOutput{"RenderOverText", "a.wav", Holding::Text, {"render", "Kitchen", "-o", "a.wav"}, 1,
                   "a.wav' exists and is not an audio file; give --force (-f) to replace it"},
    ExistingOutput{"RenderOverTextForced", "a.wav", Holding::Text, {"render", "Kitchen", "-o", "a.wav", "--force"}, 0, ""},
    ExistingOutput{"RenderOverAudio", "a.wav", Holding::Audio, {"render", "Kitchen", "-o", "a.wav"}, 0, ""},
    ExistingOutput{"RenderOverAnEmptyFile", "a.flac", Holding::Nothing, {"render", "Kitchen", "-o", "a.flac"}, 0, ""},
    ExistingOutput{"RenderAllOverText", "all/000-bedroom.wav", Holding::Text, {"render", "--all", "all", "--rate", "8000"}, 1,
                   "000-bedroom.wav' exists and is not an audio file"},
    ExistingOutput{"ProcessOverText", "out.flac", Holding::Text, {"process", "in.wav", "-o", "out.flac"}, 1,
                   "out.flac' exists and is not an audio file"},
    ExistingOutput{"ProcessOverTextForced", "out.flac", Holding::Text, {"process", "in.wav", "-o", "out.flac", "-f"}, 0, ""},
    ExistingOutput{"RoomOverARoomFile", "room.json", Holding::Text, {"room", "--from", "Kitchen", "-o", "room.json"}, 1,
                   "room.json' exists (a room file may hold your edits); give --force (-f) to replace it"},
    ExistingOutput{"RoomOverARoomFileForced", "room.json", Holding::Text, {"room", "--from", "Kitchen", "-o", "room.json", "-f"}, 0, ""},
    ExistingOutput{"PlotOverText", "plot.png", Holding::Text, {"analyse", "in.wav", "--plot", "plot.png"}, 1,
                   "plot.png' exists and is not a PNG image"},
    ExistingOutput{"PlotOverAPlot", "plot.png", Holding::Image, {"analyse", "in.wav", "--plot", "plot.png"}, 0, ""},
    ExistingOutput{"DemoOverText", "demo/bedroom-analysis.txt", Holding::Text, {"demo", "--out", "demo"}, 1,
                   "bedroom-analysis.txt' exists and is not an analysis the demo wrote"}),
    [](const auto& test) { return std::string(test.param.name); });
// clang-format on

TEST(RenderCommand, ARefusedRenderLeavesAnExistingFileAsItWas) {
    // The decay value makes the render fail with exit code 1.
    ScratchFolder scratch;
    scratch.file("keep.wav").replaceWithText("precious");
    const auto run = runTool({"render", "0", "-o", "keep.wav", "--decay", "9"}, scratch.folder());
    EXPECT_EQ(run.exitCode, 1);
    // The text file at the output path is left byte for byte as it was, and no other file appears.
    EXPECT_EQ(scratch.file("keep.wav").loadFileAsString(), "precious");
    EXPECT_THAT(scratch.fileNames(), ElementsAre("keep.wav"));
}

// The JSON listing is read with the framework's own parser, so it must be valid JSON as a script
// would read it.
TEST(SpacesCommand, ListsTheCatalogueAsJsonForScripts) {
    ScratchFolder scratch;
    const auto run = runTool({"spaces", "--json"}, scratch.folder());
    ASSERT_EQ(run.exitCode, 0);
    juce::var spaces;
    ASSERT_TRUE(juce::JSON::parse(juce::String(run.output), spaces).wasOk());
    ASSERT_EQ(spaces.size(), 190);
    // Entry 35 is checked by position, so the array order follows the catalogue index.
    const auto& hall = spaces[35];
    EXPECT_EQ(hall["index"], juce::var(35));
    EXPECT_EQ(hall["name"].toString(), "Concert hall");
    EXPECT_EQ(hall["category"].toString(), "Venues");
    EXPECT_EQ(static_cast<double>(hall["dimensions"]["width"]), 28.0);
    // Decay is an object keyed by each octave band's centre frequency as a string, in seconds.
    for (const char* band : {"63", "125", "250", "500", "1000", "2000", "4000", "8000"})
        EXPECT_GT(static_cast<double>(hall["decay"][band]), 1.0) << band;
    // The mid decay is checked to two hundredths of a second.
    EXPECT_NEAR(static_cast<double>(hall["decay_mid"]), 2.29, 0.01);
}

TEST(Help, EverySubcommandExplainsItself) {
    ScratchFolder scratch;
    // Each subcommand's help exits 0 and begins its usage line with the command's own name.
    for (const char* command : {"spaces", "render", "process", "analyse", "room", "demo"}) {
        const auto run = runTool({command, "--help"}, scratch.folder());
        EXPECT_EQ(run.exitCode, 0) << command;
        EXPECT_THAT(run.output, HasSubstr(std::string("Usage: corvane ") + command)) << command;
    }
    const auto run = runTool({"--help"}, scratch.folder());
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_THAT(run.output, HasSubstr("Usage: corvane COMMAND"));
    // No arguments at all is a usage error, exit code 2, not a help page.
    EXPECT_EQ(runTool({}, scratch.folder()).exitCode, 2);
}

}  // namespace
}  // namespace corvane::cli
