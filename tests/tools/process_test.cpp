/*
 * Checks the process command end to end. It keeps the input's format, rate and sample size and
 * appends the reverberant tail, and state files in binary or XML and single --set values must
 * drive the processor to identical output. It prints progress only for longer files, lets a
 * constant offset die away, and refuses a table of bad requests without changing any file.
 * responseLength builds the plug-in's processor in the test process to predict how long the
 * appended tail should be, and the refusal tests compare every file's bytes before and after the
 * run.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "parameters/ids.h"
#include "plugin/processor.h"
#include "plugin/requested_response.h"
#include "tools/corvane/audio_files.h"
#include "tools/tool_runner.h"

namespace corvane::cli {
namespace {

using ::testing::HasSubstr;

/// Samples in the response the plug-in renders for a space, at a rate and input width.
int responseLength(int space, double sampleRate, int inputChannels) {
    // A default processor with only the space changed; makeRenderRequest takes its parameters with
    // the rate and input width, and the size of the rendered response's first channel is the
    // length.
    CorvaneProcessor processor;
    processor.getParameterSet().space.set(space);
    const auto request = makeRenderRequest(processor.getParameterSet(), sampleRate, inputChannels);
    return static_cast<int>(renderRequestedResponse(request).channels.front().size());
}

// One input format: the extension, channel count, rate and bits. All but the channel count must
// carry over, since the output is always checked as stereo.
struct FormatCase {
    const char* name;
    int channels;
    double sampleRate;
    int bits;
};

// Names the case in the test list instead of dumping its bytes.
void PrintTo(const FormatCase& c, std::ostream* os) {
    *os << c.name;
}

class ProcessFormats : public ::testing::TestWithParam<FormatCase> {};

TEST_P(ProcessFormats, KeepsTheFormatAndAppendsTheTail) {
    ScratchFolder scratch;
    const auto& format = GetParam();
    const auto inputName = std::string("in.") + format.name;
    const auto outputName = std::string("out.") + format.name;
    // One second of bursts at the case's rate and width.
    const auto input = bursts(format.channels, format.sampleRate, 1.0);
    writeAudio(scratch.file(inputName.c_str()), input, format.sampleRate, format.bits);

    const auto run =
        runTool({"process", inputName, "-o", outputName, "--set", "scene=Kitchen"}, scratch.folder());
    ASSERT_EQ(run.exitCode, 0) << run.output;

    const auto in = readBack(scratch.file(inputName.c_str()));
    const auto out = readBack(scratch.file(outputName.c_str()));
    EXPECT_EQ(out.formatName, in.formatName);
    EXPECT_EQ(out.sampleRate, format.sampleRate);
    EXPECT_EQ(out.bitsPerSample, static_cast<unsigned>(format.bits));
    EXPECT_EQ(out.samples.getNumChannels(), 2);

    const int inputLength = in.samples.getNumSamples();
    // The output is longer than the input by the appended tail.
    const int tail = out.samples.getNumSamples() - inputLength;
    // The test takes space 2 as the one scene=Kitchen selects and allows one sample either way
    // from the response the plug-in renders for that rate and width.
    EXPECT_NEAR(tail, responseLength(2, format.sampleRate, format.channels), 1);

    // The tail rings on after the input has stopped, and dies away.
    const int tenth = tail / 10;
    // Energy in the first and last tenth of the tail; a tail of 20000 samples, for example, gives
    // windows of 2000 samples at each end.
    const double tailStart = energy(out.samples, inputLength, inputLength + tenth);
    const double tailEnd = energy(out.samples, inputLength + tail - tenth, inputLength + tail);
    EXPECT_GT(tailStart, 1e-6);
    // The last tenth must hold under 1% of the first tenth's energy, at least 20 dB down.
    EXPECT_LT(tailEnd, tailStart * 1e-2);
}

INSTANTIATE_TEST_SUITE_P(Formats, ProcessFormats,
                         ::testing::Values(FormatCase{"wav", 2, 44100.0, 16},
                                           FormatCase{"wav", 1, 48000.0, 32},
                                           FormatCase{"aiff", 1, 48000.0, 24},
                                           FormatCase{"flac", 2, 96000.0, 24}),
                         [](const auto& test) {
                             // Builds names such as "wav2Channel16Bit" and "wav1Channel32Bit", so
                             // the two WAV cases stay distinct.
                             return std::string(test.param.name) + std::to_string(test.param.channels) +
                                    "Channel" + std::to_string(test.param.bits) + "Bit";
                         });

TEST(ProcessCommand, StateAndSingleValuesSetTheSameProcessor) {
    ScratchFolder scratch;
    constexpr double rate = 48000.0;
    writeAudio(scratch.file("in.wav"), bursts(2, rate, 0.6), rate, 32);

    // The reference settings go on a processor of their own and are saved both as the binary state
    // and as its XML text, so --state is tried in both forms.
    CorvaneProcessor saved;
    // Plain values: scene 3 and output -12 dB.
    for (const auto& [id, value] : {std::pair{ids::scene, 3.0f}, std::pair{ids::output, -12.0f}}) {
        auto* parameter = saved.getParameterState().getParameter(id);
        setPlainValue(*parameter, value);
    }
    juce::MemoryBlock state;
    saved.getStateInformation(state);
    scratch.file("saved.state").replaceWithData(state.getData(), state.getSize());
    scratch.file("saved.xml")
        .replaceWithText(
            juce::AudioProcessor::getXmlFromBinary(state.getData(), static_cast<int>(state.getSize()))
                ->toString());

    const auto process = [&](std::vector<std::string> settings, const char* output) {
        std::vector<std::string> arguments{"process", "in.wav", "-o", output};
        arguments.insert(arguments.end(), settings.begin(), settings.end());
        const auto run = runTool(arguments, scratch.folder());
        EXPECT_EQ(run.exitCode, 0) << run.output;
        return readBack(scratch.file(output)).samples;
    };
    const auto fromState = process({"--state", "saved.state"}, "state.wav");
    const auto fromXml = process({"--state", "saved.xml"}, "xml.wav");
    // The scene given by name and, below, by categoryposition=3 must both land on the same setting
    // as the saved scene value 3, or the sample comparison fails.
    const auto fromValues = process({"--set", "scene=Tiled bathroom", "--set", "output=-12"}, "values.wav");
    const auto fromHandles = process({"--set", "output=-12", "--set", "categoryposition=3"}, "handles.wav");
    // Loads the same state and overrides only the output, so a --set given with --state takes
    // precedence over the state's value.
    const auto louder = process({"--state", "saved.state", "--set", "output=0"}, "louder.wav");

    ASSERT_GT(fromState.getNumSamples(), 0);
    // Sample-for-sample equality, with no tolerance: each way of setting the parameters must
    // produce bit-identical audio.
    for (const auto* other : {&fromXml, &fromValues, &fromHandles}) {
        ASSERT_EQ(other->getNumSamples(), fromState.getNumSamples());
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < fromState.getNumSamples(); ++i)
                ASSERT_EQ(other->getSample(channel, i), fromState.getSample(channel, i))
                    << channel << " " << i;
    }
    // -12 dB once the output gain has settled (it glides over 50 ms).
    const int settled = static_cast<int>(0.1 * rate);
    // settled is 4800 samples, 100 ms, past the 50 ms glide; from there the energy ratio must come
    // to -12 dB within 0.05 dB.
    const double ratio = energy(fromState, settled, fromState.getNumSamples()) /
                         energy(louder, settled, louder.getNumSamples());
    EXPECT_NEAR(10.0 * std::log10(ratio), -12.0, 0.05);
}

TEST(ProcessCommand, ShowsProgressForLongFiles) {
    ScratchFolder scratch;
    // At 8000 Hz, six seconds of input must show progress and two seconds must not; the threshold
    // lies somewhere between them.
    writeAudio(scratch.file("long.wav"), bursts(1, 8000.0, 6.0), 8000.0, 16);
    writeAudio(scratch.file("short.wav"), bursts(1, 8000.0, 2.0), 8000.0, 16);
    const auto longRun = runTool({"process", "long.wav", "-o", "long-out.wav"}, scratch.folder());
    ASSERT_EQ(longRun.exitCode, 0) << longRun.output;
    EXPECT_THAT(longRun.output, HasSubstr("processing long.wav...\n"));
    // The time left is optional in the pattern, so the line matches with or without it.
    EXPECT_THAT(longRun.output, ::testing::ContainsRegex("process: 50% done(, [0-9:]+ s? ?left)?\n"));
    EXPECT_THAT(longRun.output, HasSubstr("process: 100% done\n"));
    const auto shortRun = runTool({"process", "short.wav", "-o", "short-out.wav"}, scratch.folder());
    ASSERT_EQ(shortRun.exitCode, 0) << shortRun.output;
    EXPECT_THAT(shortRun.output, ::testing::Not(HasSubstr("% done")));
}

// No response carries gain at 0 Hz: an offset through the cathedral, wet
// only, comes out as a brief swell that dies away, not as a larger offset
// that clips, as it once did.
TEST(ProcessCommand, AnOffsetInTheInputDiesAwayInTheCathedral) {
    ScratchFolder scratch;
    // 96000 samples is two seconds at 48 kHz of a constant 0.2 on both channels.
    constexpr int kLength = 96000;
    juce::AudioBuffer<float> offset(2, kLength);
    for (int channel = 0; channel < 2; ++channel)
        juce::FloatVectorOperations::fill(offset.getWritePointer(channel), 0.2f, kLength);
    writeAudio(scratch.file("offset.wav"), offset, 48000.0, 24);
    // --bits 32 writes float, so any peak above full scale is kept and the magnitude check sees it
    // instead of a clipped value.
    const auto run = runTool({"process", "offset.wav", "-o", "wet.wav", "--bits", "32", "--set",
                              "scene=Cathedral", "--set", "mix=1"},
                             scratch.folder());
    ASSERT_EQ(run.exitCode, 0) << run.output;

    const auto out = readBack(scratch.file("wet.wav"));
    EXPECT_LT(out.samples.getMagnitude(0, out.samples.getNumSamples()), 0.5f);
    // The last half second of the offset, 1.5 s after it began.
    const double settled = energy(out.samples, 72000, kLength) / (2.0 * 24000.0);
    // The energy over samples 72000 to 96000, 24000 per channel on two channels, divided as above
    // gives the mean square; its root must be under 0.05, a quarter of the 0.2 input.
    EXPECT_LT(std::sqrt(settled), 0.05);
}

// One refusal: its arguments, the exit code (1 for requests the tool turns down, 2 for malformed
// command lines in the table below) and part of the message expected.
struct RefusedProcess {
    const char* name;
    std::vector<std::string> arguments;
    int exitCode;
    std::string message;
};

// Names the case in the test list instead of dumping its bytes.
void PrintTo(const RefusedProcess& c, std::ostream* os) {
    *os << c.name;
}

class ProcessRefusals : public ::testing::TestWithParam<RefusedProcess> {};

TEST_P(ProcessRefusals, SayWhyAndTouchNoFile) {
    ScratchFolder scratch;
    writeAudio(scratch.file("in.wav"), bursts(2, 48000.0, 0.2), 48000.0, 16);
    // Inputs that the refusal cases lean on: six channels, text under a .wav name, a state not
    // saved by the plug-in, and a link to in.wav.
    writeAudio(scratch.file("six.wav"), bursts(6, 48000.0, 0.2), 48000.0, 16);
    scratch.file("text.wav").replaceWithText("not audio");
    scratch.file("garbage.state").replaceWithText("<SOMETHING/>");
    ASSERT_TRUE(scratch.file("in.wav").createSymbolicLink(scratch.file("link.wav"), false));
    // Snapshot of every file's bytes by name; reading link.wav follows the link, so both the link
    // and its target are compared.
    const auto contents = [&] {
        std::map<std::string, juce::MemoryBlock> files;
        for (const auto& name : scratch.fileNames())
            scratch.file(name.c_str()).loadFileAsData(files[name]);
        return files;
    };
    const auto before = contents();

    const auto& refused = GetParam();
    const auto run = runTool(refused.arguments, scratch.folder());
    EXPECT_EQ(run.exitCode, refused.exitCode) << run.output;
    EXPECT_THAT(run.output, HasSubstr(refused.message));
    // Nothing created, removed or changed, whichever refusal ran.
    EXPECT_TRUE(contents() == before);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, ProcessRefusals, ::testing::Values(
    RefusedProcess{"OutputIsInput", {"process", "in.wav", "-o", "in.wav"}, 1, "is the input itself"},
    RefusedProcess{"OutputLinksToInput", {"process", "in.wav", "-o", "link.wav"}, 1, "is the input itself"},
    RefusedProcess{"OutputIsNotAudio", {"process", "in.wav", "-o", "text.wav"}, 1, "text.wav' exists and is not an audio file; give --force (-f)"},
    RefusedProcess{"FolderNotWritable", {"process", "in.wav", "-o", "/proc/corvane.wav"}, 1, "cannot write in the folder '/proc'"},
    RefusedProcess{"StartOfSeveralSpaces", {"process", "in.wav", "-o", "out.wav", "--set", "scene=guitar combo"}, 1, "is the start of 3 spaces' names"},
    RefusedProcess{"MissingInput", {"process", "none.wav", "-o", "out.wav"}, 1, "does not exist"},
    RefusedProcess{"UnreadableInput", {"process", "text.wav", "-o", "out.wav"}, 1, "is not a WAV, AIFF, FLAC, Ogg Vorbis or MP3 file"},
    RefusedProcess{"SixChannels", {"process", "six.wav", "-o", "out.wav"}, 1, "has 6 channels"},
    RefusedProcess{"ValueOutOfRange", {"process", "in.wav", "-o", "out.wav", "--set", "distance=3"}, 1, "distance 3 is out of range: accepted 0 to 1"},
    RefusedProcess{"UnknownSpace", {"process", "in.wav", "-o", "out.wav", "--set", "scene=Moon"}, 1, "closest names"},
    RefusedProcess{"MissingState", {"process", "in.wav", "-o", "out.wav", "--state", "none.state"}, 1, "does not exist"},
    RefusedProcess{"ForeignState", {"process", "in.wav", "-o", "out.wav", "--state", "garbage.state"}, 1, "not a state saved by Corvane"},
    RefusedProcess{"BlockTooSmall", {"process", "in.wav", "-o", "out.wav", "--block", "4"}, 1, "accepted 16 to 8192"},
    RefusedProcess{"UnknownParameter", {"process", "in.wav", "-o", "out.wav", "--set", "volume=3"}, 2, "no parameter 'volume'"},
    RefusedProcess{"NotAnAssignment", {"process", "in.wav", "-o", "out.wav", "--set", "distance"}, 2, "is not ID=VALUE"},
    RefusedProcess{"UnknownExtension", {"process", "in.wav", "-o", "out.mp4"}, 2, "name the output with one of .wav, .flac"},
    RefusedProcess{"BadBits", {"process", "in.wav", "-o", "out.wav", "--bits", "20"}, 2, "--bits takes 16, 24 or 32"},
    RefusedProcess{"NoOutput", {"process", "in.wav"}, 2, "-o OUT"}),
    [](const auto& test) { return std::string(test.param.name); });
// clang-format on

TEST(ProcessCommand, TheSameFileByAnotherPathIsRefused) {
    ScratchFolder scratch;
    writeAudio(scratch.file("in.wav"), bursts(2, 48000.0, 0.2), 48000.0, 16);
    // sub exists so that sub/../in.wav resolves through a real folder back to in.wav.
    scratch.file("sub").createDirectory();
    const auto before = scratch.file("in.wav").getSize();
    const auto run = runTool({"process", "in.wav", "-o", "sub/../in.wav"}, scratch.folder());
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_THAT(run.output, HasSubstr("is the input itself"));
    // The input's size is unchanged, so it was not overwritten.
    EXPECT_EQ(scratch.file("in.wav").getSize(), before);
}

}  // namespace
}  // namespace corvane::cli
