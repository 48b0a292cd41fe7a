/*
 * Drives the tool's process and render commands on small generated inputs and reads the results
 * back to check how formats are handled. The tests cover the output format chosen by extension,
 * Ogg Vorbis and hand-made MP3 input, the sample size and plain WAV header that render writes, and
 * the clipping messages for integer and float output. wavFormatTag walks the RIFF chunks itself to
 * read the encoding tag for the render test.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tools/tool_runner.h"

namespace corvane::cli {
namespace {

using ::testing::HasSubstr;

// One expected output: a file name whose extension picks the format, the format name readBack
// should report, and the bits per sample, where 0 skips the check.
struct OutputCase {
    const char* file;
    const char* formatName;
    unsigned bits;
};

// The output's extension picks its format; the sample size follows the
// input's where the format has it.
TEST(Formats, TheOutputFormatFollowsTheExtension) {
    ScratchFolder scratch;
    writeAudio(scratch.file("in.wav"), bursts(1, 16000.0, 0.5), 16000.0, 24);
    for (const auto& expected :
         {OutputCase{"out.flac", "FLAC file", 24}, OutputCase{"out.aiff", "AIFF file", 24},
          OutputCase{"out.wav", "WAV file", 24}, OutputCase{"out.ogg", "Ogg-Vorbis file", 0}}) {
        const auto run =
            runTool({"process", "in.wav", "-o", expected.file, "--set", "scene=Kitchen"}, scratch.folder());
        ASSERT_EQ(run.exitCode, 0) << run.output;
        const auto out = readBack(scratch.file(expected.file));
        EXPECT_EQ(out.formatName, expected.formatName);
        EXPECT_EQ(out.sampleRate, 16000.0);
        EXPECT_EQ(out.samples.getNumChannels(), 2);
        // Ogg Vorbis has no fixed sample size, so its case carries 0 and only format, rate,
        // channels and level are checked.
        if (expected.bits > 0) {
            EXPECT_EQ(out.bitsPerSample, expected.bits) << expected.file;
        }
        // A nonzero RMS shows the file holds processed sound rather than silence.
        EXPECT_GT(out.samples.getRMSLevel(0, 0, out.samples.getNumSamples()), 0.001f) << expected.file;
    }
}

TEST(Formats, OggVorbisIsReadAndConvertedToTheOutputsFormat) {
    ScratchFolder scratch;
    writeAudio(scratch.file("in.ogg"), bursts(2, 44100.0, 0.5), 44100.0, 16);
    const auto run = runTool({"process", "in.ogg", "-o", "out.wav", "--bits", "32"}, scratch.folder());
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const auto out = readBack(scratch.file("out.wav"));
    // --bits 32 asks for a floating-point WAV whatever the Ogg input was.
    EXPECT_TRUE(out.floatingPoint);
    EXPECT_EQ(out.sampleRate, 44100.0);
    // At least the half second written, 22050 samples, must come back.
    EXPECT_GT(out.samples.getNumSamples(), 44100 / 2);
}

// MPEG-1 layer III frames of silence, made by hand: the header (128 kbit/s,
// 44100 Hz, stereo) and side information that codes no audio.
TEST(Formats, Mp3IsRead) {
    ScratchFolder scratch;
    juce::MemoryOutputStream mp3;
    constexpr int kFrames = 40;
    // 144 × 128000 / 44100 in integer arithmetic gives 417 bytes per frame, with no padding byte;
    // four header bytes and 413 zero bytes fill each frame.
    constexpr int kFrameBytes = 144 * 128000 / 44100;
    for (int frame = 0; frame < kFrames; ++frame) {
        for (const unsigned char byte : {0xFF, 0xFB, 0x90, 0x04})
            mp3.writeByte(static_cast<char>(byte));
        // All-zero side information codes no audio, so every frame decodes to silence and the tool
        // reports the peak as silent.
        mp3.writeRepeatedByte(0, kFrameBytes - 4);
    }
    ASSERT_TRUE(scratch.file("quiet.mp3").replaceWithData(mp3.getData(), mp3.getDataSize()));
    const auto run =
        runTool({"process", "quiet.mp3", "-o", "out.wav", "--set", "scene=Kitchen"}, scratch.folder());
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_THAT(run.output, HasSubstr("Peak: silent"));
    const auto out = readBack(scratch.file("out.wav"));
    EXPECT_EQ(out.sampleRate, 44100.0);
    // A layer III frame decodes to 1152 samples; the test asks for more than 38 of the 40 frames'
    // worth, 43776 samples.
    EXPECT_GT(out.samples.getNumSamples(), (kFrames - 2) * 1152);
}

/// The encoding tag of a WAV file's format chunk.
int wavFormatTag(const juce::File& file) {
    juce::FileInputStream in(file);
    // Skips the 12-byte RIFF header ("RIFF", its size, "WAVE") to reach the first chunk.
    in.setPosition(12);
    while (!in.isExhausted()) {
        // The id is read big-endian so its bytes compare in file order with the ASCII constant;
        // the size that follows is little-endian, as RIFF stores it.
        const auto id = in.readIntBigEndian();
        const auto size = in.readInt();
        if (id == 0x666d7420)  // "fmt "
            return static_cast<unsigned short>(in.readShort());
        // Any other chunk is skipped by its stated size.
        in.setPosition(in.getPosition() + size);
    }
    // -1 when the file ends before a format chunk turns up.
    return -1;
}

TEST(Formats, RenderWritesTheSampleSizeAskedForAndSixChannelsWithoutSpeakerPositions) {
    ScratchFolder scratch;
    // Tag 1 is integer PCM and 3 is IEEE float in the plain WAV header; an extensible header would
    // carry neither, so a match also rules out a channel mask.
    for (const auto& [bits, floating, tag] : {std::tuple{16u, false, 1}, {24u, false, 1}, {32u, true, 3}}) {
        const auto name = "six-" + std::to_string(bits) + ".wav";
        const auto run = runTool({"render", "Kitchen", "--stage", "--bits", std::to_string(bits), "-o", name},
                                 scratch.folder());
        ASSERT_EQ(run.exitCode, 0) << run.output;
        const auto file = scratch.file(name.c_str());
        const auto out = readBack(file);
        EXPECT_EQ(out.samples.getNumChannels(), 6);
        EXPECT_EQ(out.bitsPerSample, bits);
        EXPECT_EQ(out.floatingPoint, floating);
        // The plain format: no extensible header, so no 5.1 channel mask.
        EXPECT_EQ(wavFormatTag(file), tag) << bits;
    }
    // FLAC output does not go to 32 bits: asking for 32 gives a 24-bit file, and the tool's output
    // says so.
    const auto flac = runTool({"render", "Kitchen", "-o", "k.flac", "--bits", "32"}, scratch.folder());
    ASSERT_EQ(flac.exitCode, 0) << flac.output;
    EXPECT_EQ(readBack(scratch.file("k.flac")).bitsPerSample, 24u);
    EXPECT_THAT(flac.output, HasSubstr("24-bit FLAC"));
}

// Played loud: the float file keeps the overs and says so, the 24-bit file
// counts its clipped samples and says what to do.
TEST(Formats, ClippingIsReportedWithAHint) {
    ScratchFolder scratch;
    writeAudio(scratch.file("loud.wav"), bursts(1, 48000.0, 1.0), 48000.0, 24);
    // Both runs share these settings, which drive the level past full scale; only the sample size
    // asked for differs.
    const std::vector<std::string> settings{"--set", "scene=Telephone earpiece", "--set", "output=12"};

    auto arguments = std::vector<std::string>{"process", "loud.wav", "-o", "clipped.wav"};
    arguments.insert(arguments.end(), settings.begin(), settings.end());
    const auto clipped = runTool(arguments, scratch.folder());
    ASSERT_EQ(clipped.exitCode, 0) << clipped.output;
    EXPECT_THAT(clipped.output,
                ::testing::ContainsRegex("samples clipped \\([0-9.]+ % of the 24-bit WAV file\\)"));
    EXPECT_THAT(clipped.output, ::testing::ContainsRegex("lower Output \\(--set output=[0-9.]+\\)"));

    arguments = {"process", "loud.wav", "-o", "float.wav", "--bits", "32"};
    arguments.insert(arguments.end(), settings.begin(), settings.end());
    const auto floating = runTool(arguments, scratch.folder());
    ASSERT_EQ(floating.exitCode, 0) << floating.output;
    EXPECT_THAT(floating.output, ::testing::ContainsRegex("Peak \\+[0-9.]+ dBFS: above full scale"));
    // A float file keeps the overs, so nothing may be reported as clipped.
    EXPECT_THAT(floating.output, ::testing::Not(HasSubstr("clipped")));
}

}  // namespace
}  // namespace corvane::cli
