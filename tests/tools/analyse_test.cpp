#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>

#include <juce_graphics/juce_graphics.h>

#include "catalogue/room_model.h"
#include "catalogue/spaces.h"
#include "tools/corvane/demo_signal.h"
#include "tools/tool_runner.h"

namespace corvane::cli {
namespace {

using ::testing::HasSubstr;

/// The rows of the printed table, by their first column.
std::map<std::string, std::vector<std::string>> tableRows(const std::string& output) {
    std::map<std::string, std::vector<std::string>> rows;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::vector<std::string> cells;
        for (std::string word; words >> word;)
            cells.push_back(word);
        if (cells.size() == 6)
            rows[cells[0]] = cells;
    }
    return rows;
}

struct DecayCase {
    const char* space;
    int index;
    double decay;
};

// Names the case in the test list instead of dumping its bytes.
void PrintTo(const DecayCase& c, std::ostream* os) {
    *os << c.space;
}

class AnalyseRenderedSpace : public ::testing::TestWithParam<DecayCase> {};

TEST_P(AnalyseRenderedSpace, MeasuresTheModelledMidBandDecay) {
    ScratchFolder scratch;
    const auto& space = GetParam();
    const auto render =
        runTool({"render", space.space, "-o", "response.wav", "--decay", std::to_string(space.decay)},
                scratch.folder());
    ASSERT_EQ(render.exitCode, 0) << render.output;
    const auto run = runTool({"analyse", "response.wav"}, scratch.folder());
    ASSERT_EQ(run.exitCode, 0) << run.output;

    const auto rows = tableRows(run.output);
    ASSERT_TRUE(rows.contains("500") && rows.contains("1000")) << run.output;
    EXPECT_EQ(rows.at("500")[2], "T30");
    EXPECT_EQ(rows.at("1000")[2], "T30");
    const double measured = (std::stod(rows.at("500")[1]) + std::stod(rows.at("1000")[1])) / 2.0;
    const double modelled =
        midReverbTime(enclosedReverbTimes(buildRoomModel(spaceRow(space.index), 1.0))) * space.decay;
    EXPECT_NEAR(measured, modelled, modelled * 0.1) << run.output;
}

INSTANTIATE_TEST_SUITE_P(Spaces, AnalyseRenderedSpace,
                         ::testing::Values(DecayCase{"Concert hall", 35, 1.0}, DecayCase{"Bedroom", 0, 1.0},
                                           DecayCase{"Concert hall", 35, 0.6}, DecayCase{"Bedroom", 0, 1.8}),
                         [](const auto& test) {
                             return std::string(test.param.index == 0 ? "Bedroom" : "ConcertHall") + "Decay" +
                                    std::to_string(static_cast<int>(test.param.decay * 10));
                         });

TEST(AnalyseCommand, PrintsAPlainTableWithUnitsAndDrawsThePlot) {
    ScratchFolder scratch;
    ASSERT_EQ(runTool({"render", "Kitchen", "-o", "kitchen.wav"}, scratch.folder()).exitCode, 0);
    const auto run = runTool({"analyse", "kitchen.wav", "--plot", "decay.png"}, scratch.folder());
    ASSERT_EQ(run.exitCode, 0) << run.output;

    EXPECT_THAT(run.output, HasSubstr("Band (Hz)  Decay (s)  Measured as  EDT (s)  C80 (dB)  D50 (%)\n"));
    EXPECT_TRUE(std::all_of(run.output.begin(), run.output.end(), [](char c) {
        return c == '\n' || (c >= ' ' && c <= '~');
    })) << "only plain printable characters";
    const auto rows = tableRows(run.output);
    for (const char* band : {"63", "125", "250", "500", "1000", "2000", "4000", "8000", "Mid"})
        EXPECT_TRUE(rows.contains(band)) << band;

    const auto image = juce::ImageFileFormat::loadFrom(scratch.file("decay.png"));
    ASSERT_TRUE(image.isValid());
    EXPECT_GT(image.getWidth(), 400);
    EXPECT_GT(image.getHeight(), 300);
    // Something besides the white page and the black axes is drawn: the curves.
    int coloured = 0;
    for (int y = 0; y < image.getHeight(); y += 2)
        for (int x = 0; x < image.getWidth(); x += 2)
            coloured += image.getPixelAt(x, y).getSaturation() > 0.3f ? 1 : 0;
    EXPECT_GT(coloured, 200);
}

TEST(AnalyseCommand, RefusesWhatItCannotReadAndNeverWritesOverTheInput) {
    ScratchFolder scratch;
    scratch.file("notes.wav").replaceWithText("not audio");
    ASSERT_EQ(runTool({"render", "0", "-o", "room.wav"}, scratch.folder()).exitCode, 0);
    const auto roomBytes = scratch.file("room.wav").getSize();

    auto run = runTool({"analyse", "missing.wav"}, scratch.folder());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_THAT(run.output, HasSubstr("does not exist"));

    run = runTool({"analyse", "notes.wav"}, scratch.folder());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_THAT(run.output, HasSubstr("is not a WAV, AIFF, FLAC, Ogg Vorbis or MP3 file"));

    ASSERT_TRUE(scratch.file("room.wav").createSymbolicLink(scratch.file("room.png"), false));
    run = runTool({"analyse", "room.wav", "--plot", "room.png"}, scratch.folder());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_THAT(run.output, HasSubstr("is the input itself"));
    EXPECT_EQ(scratch.file("room.wav").getSize(), roomBytes);

    EXPECT_EQ(runTool({"analyse", "room.wav", "--plot", "room.txt"}, scratch.folder()).exitCode, 2);
    EXPECT_EQ(runTool({"analyse", "room.wav", "room.wav"}, scratch.folder()).exitCode, 2);
    EXPECT_EQ(runTool({"analyse"}, scratch.folder()).exitCode, 2);
    EXPECT_EQ(scratch.fileNames(), (std::vector<std::string>{"notes.wav", "room.png", "room.wav"}));
}

// What cannot be measured is said, never printed as a number: silence,
// speech and music, and an open space whose decay is lost in its noise.
TEST(AnalyseCommand, SaysWhatItCannotMeasure) {
    ScratchFolder scratch;
    juce::AudioBuffer<float> zeros(2, 48000);
    zeros.clear();  // a new buffer's samples are undefined
    writeAudio(scratch.file("silence.wav"), zeros, 48000.0, 32);
    writeAudio(scratch.file("speech.wav"), makeDemoSignal(48000.0), 48000.0, 24);
    ASSERT_EQ(runTool({"render", "Open field", "-o", "field.wav"}, scratch.folder()).exitCode, 0);

    const auto silence = runTool({"analyse", "silence.wav", "--plot", "silence.png"}, scratch.folder());
    EXPECT_EQ(silence.exitCode, 0) << silence.output;
    EXPECT_THAT(silence.output, HasSubstr("\nsilent: no sample reaches -120 dBFS"));
    EXPECT_FALSE(scratch.file("silence.png").exists());

    const auto speech = runTool({"analyse", "speech.wav"}, scratch.folder());
    EXPECT_EQ(speech.exitCode, 0) << speech.output;
    EXPECT_THAT(speech.output, HasSubstr("not an impulse response (no single onset)"));
    EXPECT_THAT(speech.output, ::testing::Not(HasSubstr("Band (Hz)")));

    const auto field = runTool({"analyse", "field.wav"}, scratch.folder());
    EXPECT_EQ(field.exitCode, 0) << field.output;
    EXPECT_THAT(field.output,
                ::testing::ContainsRegex("n/a: the decay does not reach -35 dB \\(range [0-9]+ dB\\)"));
    // No band claims a decay longer than the file.
    const auto rows = tableRows(field.output);
    for (const auto& [band, cells] : rows) {
        if (cells[1] != "n/a" && band != "Band") {
            EXPECT_LT(std::stod(cells[1]), 10.0) << band;
        }
    }
}

}  // namespace
}  // namespace corvane::cli
