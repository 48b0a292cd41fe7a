/*
 * Runs the demo command into a scratch folder and checks everything it writes. Its output must
 * hold a dry stereo signal at 48 kHz with no offset and a faded end, and, for each of three
 * spaces, a wet file, a six-channel response, an analysis table and a decay plot. The test also
 * matches the tool's printed lines naming those files and each space's measured decay, and
 * requires a longer room to ring longer.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <juce_graphics/juce_graphics.h>

#include <cmath>

#include "tools/tool_runner.h"

namespace corvane::cli {
namespace {

using ::testing::HasSubstr;

TEST(DemoCommand, WritesTheDrySignalThreeSpacesAndTheirAnalysesIntoItsFolder) {
    ScratchFolder scratch;
    const auto run = runTool({"demo", "--out", "heard"}, scratch.folder());
    ASSERT_EQ(run.exitCode, 0) << run.output;

    const auto folder = scratch.file("heard");
    const auto dry = readBack(folder.getChildFile("dry.wav"));
    EXPECT_EQ(dry.sampleRate, 48000.0);
    EXPECT_EQ(dry.samples.getNumChannels(), 2);
    // 0.708 is -3 dBFS (10^(-3/20) ≈ 0.7079), so the dry peak sits right at the headroom the loop
    // below allows every file.
    EXPECT_NEAR(dry.samples.getMagnitude(0, dry.samples.getNumSamples()), 0.708f, 0.001f);
    // No DC, and a faded end instead of a click.
    const int length = dry.samples.getNumSamples();
    for (int channel = 0; channel < 2; ++channel) {
        double sum = 0.0;
        for (int i = 0; i < length; ++i)
            sum += static_cast<double>(dry.samples.getSample(channel, i));
        // The mean over the whole channel stands for its DC level, held under 1e-4.
        EXPECT_LT(std::abs(sum / length), 1e-4) << channel;
        // The last 480 samples, 10 ms at 48 kHz, must stay under 1e-3, so the file ends faded
        // rather than cut.
        EXPECT_LT(dry.samples.getMagnitude(channel, length - 480, 480), 1e-3f) << channel;
    }
    // Every audio file leaves 3 dB of headroom.
    for (const auto& entry : juce::RangedDirectoryIterator(folder, false, "*.wav")) {
        const auto audio = readBack(entry.getFile());
        EXPECT_LE(audio.samples.getMagnitude(0, audio.samples.getNumSamples()), 0.7080f)
            << entry.getFile().getFileName();
    }

    for (const char* space : {"bedroom", "concert-hall", "cathedral"}) {
        SCOPED_TRACE(space);
        const auto file = [&](const char* suffix) {
            return folder.getChildFile(juce::String(space) + suffix);
        };
        const auto wet = readBack(file(".wav"));
        EXPECT_EQ(wet.samples.getNumChannels(), 2);
        // The wet file runs past the dry one by its reverberant tail.
        EXPECT_GT(wet.samples.getNumSamples(), dry.samples.getNumSamples());
        EXPECT_GT(wet.samples.getRMSLevel(0, 0, wet.samples.getNumSamples()), 0.001f);
        // Each space's response file carries six channels, whatever the dry signal's width.
        EXPECT_EQ(readBack(file("-response.wav")).samples.getNumChannels(), 6);
        EXPECT_THAT(file("-analysis.txt").loadFileAsString().toStdString(),
                    HasSubstr("Band (Hz)  T30 (s)  T20 (s)  EDT (s)  C80 (dB)  D50 (%)"));
        EXPECT_TRUE(juce::ImageFileFormat::loadFrom(file("-decay.png")).isValid());
        EXPECT_THAT(run.output, HasSubstr(std::string(space) + "-analysis.txt"));
    }
    // Each space's decay as measured in its response, the cathedral's too.
    for (const char* space : {"Bedroom", "Concert hall", "Cathedral"})
        EXPECT_THAT(run.output,
                    ::testing::ContainsRegex(std::string("\n") + space +
                                             ": [^\n]*\n  measured in its response: decay [0-9.]+ s"))
            << space;
    // A longer room rings longer.
    EXPECT_GT(readBack(folder.getChildFile("cathedral.wav")).samples.getNumSamples(),
              readBack(folder.getChildFile("bedroom.wav")).samples.getNumSamples() + 48000 * 5);
    // 13 entries: dry.wav plus four files for each of the three spaces (wet audio, response,
    // analysis text, decay plot), so any extra file written into the folder fails here.
    EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories, "*"), 13);
    EXPECT_THAT(run.output, HasSubstr("Wrote into " + folder.getFullPathName().toStdString()));
}

}  // namespace
}  // namespace corvane::cli
