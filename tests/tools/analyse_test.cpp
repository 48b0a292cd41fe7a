/*
 * Runs the corvane tool end to end through runTool in scratch folders. Responses are made with the
 * render command and read back with analyse, whose printed table tableRows splits into rows keyed
 * by their first word. The tests compare the measured Mid T30 with the room model scaled by
 * --decay. They check the table's format and the plot image, and the refusals with their exit
 * codes: 1 for an input that cannot be used, 2 for a malformed command line. They also check the
 * verdicts for what is not an impulse response and the reason printed under the table for every
 * n/a figure.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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
        // Only lines of exactly six words are kept, so the header, which splits into 11 words, is
        // dropped; a later line with the same first word replaces an earlier one.
        if (cells.size() == 6)
            rows[cells[0]] = cells;
    }
    return rows;
}

// space is the name given to render, index the row spaceRow reads for the modelled figure, and
// decay the --decay factor.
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
    ASSERT_TRUE(rows.contains("Mid")) << run.output;
    // A band that could not be measured prints n/a, which stod cannot parse, so that case fails
    // here with the output.
    ASSERT_NE(rows.at("Mid")[1], "n/a") << run.output;
    const double measured = std::stod(rows.at("Mid")[1]);
    // The model's mid-band time is scaled linearly by the decay factor. For example, a 2.0 s model
    // with decay 0.6 expects 1.2 s, and the 10 % tolerance accepts 1.08 to 1.32 s.
    const double modelled =
        midReverbTime(enclosedReverbTimes(buildRoomModel(spaceRow(space.index), 1.0))) * space.decay;
    EXPECT_NEAR(measured, modelled, modelled * 0.1) << run.output;
}

INSTANTIATE_TEST_SUITE_P(Spaces, AnalyseRenderedSpace,
                         ::testing::Values(DecayCase{"Concert hall", 35, 1.0}, DecayCase{"Bedroom", 0, 1.0},
                                           DecayCase{"Concert hall", 35, 0.6}, DecayCase{"Bedroom", 0, 1.8}),
                         [](const auto& test) {
                             // Test names must be unique, so the decay in tenths is appended:
                             // Concert hall at 0.6 becomes ConcertHallDecay6 and Bedroom at 1.8
                             // becomes BedroomDecay18.
                             return std::string(test.param.index == 0 ? "Bedroom" : "ConcertHall") + "Decay" +
                                    std::to_string(static_cast<int>(test.param.decay * 10));
                         });

TEST(AnalyseCommand, PrintsAPlainTableWithUnitsAndDrawsThePlot) {
    ScratchFolder scratch;
    ASSERT_EQ(runTool({"render", "Kitchen", "-o", "kitchen.wav"}, scratch.folder()).exitCode, 0);
    const auto run = runTool({"analyse", "kitchen.wav", "--plot", "decay.png"}, scratch.folder());
    ASSERT_EQ(run.exitCode, 0) << run.output;

    EXPECT_THAT(run.output, HasSubstr("Band (Hz)  T30 (s)  T20 (s)  EDT (s)  C80 (dB)  D50 (%)\n"));
    // Printable ASCII or newline only: no tabs and no non-ASCII unit signs.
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
    // Every second pixel in each direction is sampled. White, black and greys have zero
    // saturation, so only coloured curves count; a 401 by 301 image gives about 30,000 samples, of
    // which more than 200 must be coloured.
    for (int y = 0; y < image.getHeight(); y += 2)
        for (int x = 0; x < image.getWidth(); x += 2)
            coloured += image.getPixelAt(x, y).getSaturation() > 0.3f ? 1 : 0;
    EXPECT_GT(coloured, 200);
}

TEST(AnalyseCommand, RefusesWhatItCannotReadAndNeverWritesOverTheInput) {
    ScratchFolder scratch;
    // A file with a .wav name whose contents are not audio.
    scratch.file("notes.wav").replaceWithText("not audio");
    ASSERT_EQ(runTool({"render", "0", "-o", "room.wav"}, scratch.folder()).exitCode, 0);
    const auto roomBytes = scratch.file("room.wav").getSize();

    auto run = runTool({"analyse", "missing.wav"}, scratch.folder());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_THAT(run.output, HasSubstr("does not exist"));

    run = runTool({"analyse", "notes.wav"}, scratch.folder());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_THAT(run.output, HasSubstr("is not a WAV, AIFF, FLAC, Ogg Vorbis or MP3 file"));

    // room.png becomes a link to room.wav, so the plot path resolves to the input. The tool must
    // refuse it, and the unchanged size shows nothing was written through the link.
    ASSERT_TRUE(scratch.file("room.wav").createSymbolicLink(scratch.file("room.png"), false));
    run = runTool({"analyse", "room.wav", "--plot", "room.png"}, scratch.folder());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_THAT(run.output, HasSubstr("is the input itself"));
    EXPECT_EQ(scratch.file("room.wav").getSize(), roomBytes);

    // A plot name without an image extension, a second input and no input at all are each refused
    // as malformed.
    EXPECT_EQ(runTool({"analyse", "room.wav", "--plot", "room.txt"}, scratch.folder()).exitCode, 2);
    EXPECT_EQ(runTool({"analyse", "room.wav", "room.wav"}, scratch.folder()).exitCode, 2);
    EXPECT_EQ(runTool({"analyse"}, scratch.folder()).exitCode, 2);
    // No refusal left a file behind: only the three made above remain.
    EXPECT_EQ(scratch.fileNames(), (std::vector<std::string>{"notes.wav", "room.png", "room.wav"}));
}

// What is no response is said, never measured: silence, speech, and music
// played through the reverb, whose sound goes on after its onset.
TEST(AnalyseCommand, SaysWhatIsNoResponse) {
    ScratchFolder scratch;
    juce::AudioBuffer<float> zeros(2, 48000);
    zeros.clear();  // a new buffer's samples are undefined
    writeAudio(scratch.file("silence.wav"), zeros, 48000.0, 32);
    writeAudio(scratch.file("speech.wav"), makeDemoSignal(48000.0), 48000.0, 24);
    ASSERT_EQ(
        runTool({"process", "speech.wav", "-o", "music.wav", "--set", "scene=Concert hall"}, scratch.folder())
            .exitCode,
        0);

    const auto silence = runTool({"analyse", "silence.wav", "--plot", "silence.png"}, scratch.folder());
    EXPECT_EQ(silence.exitCode, 0) << silence.output;
    EXPECT_THAT(silence.output, HasSubstr("\nsilent: no sample reaches -120 dBFS"));
    // Silence gets its verdict but no plot, even though --plot was given.
    EXPECT_FALSE(scratch.file("silence.png").exists());

    for (const auto& [file, verdict] : {std::pair{"speech.wav", "not an impulse response (no single onset)"},
                                        {"music.wav", "not an impulse response (no decay)"}}) {
        const auto run = runTool({"analyse", file}, scratch.folder());
        // A verdict is a result rather than an error, so the exit code is 0.
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_THAT(run.output, HasSubstr(verdict)) << file;
        EXPECT_THAT(run.output, ::testing::Not(HasSubstr("Band (Hz)"))) << file;
    }
}

/// The bandwidth of an octave band in hertz.
double bandwidth(const std::string& band) {
    // An octave band runs from f/√2 to f·√2, a width of f·√2 − f/√2 = f/√2; for example, 1000 Hz
    // gives about 707 Hz.
    return std::stod(band) / std::sqrt(2.0);
}

// Every figure a response does not allow is n/a with its reason under the
// table; every decay time shorter than its band's filter can follow is
// marked; no clarity beyond what can be heard is printed. An open field
// (a direct sound and a ground reflection), a telephone earpiece (a decay
// of milliseconds) and a stadium (echoes over a tail).
TEST(AnalyseCommand, ExplainsEveryFigureItCannotGive) {
    ScratchFolder scratch;
    for (const char* space : {"Open field", "Telephone earpiece", "Stadium"}) {
        SCOPED_TRACE(space);
        ASSERT_EQ(runTool({"render", space, "-o", "response.wav"}, scratch.folder()).exitCode, 0);
        const auto run = runTool({"analyse", "response.wav"}, scratch.folder());
        ASSERT_EQ(run.exitCode, 0) << run.output;
        const auto rows = tableRows(run.output);
        // The 1000 Hz row is required, so each space must print a table at all.
        ASSERT_TRUE(rows.contains("1000")) << run.output;
        for (const auto& [band, cells] : rows) {
            if (band == "Mid")
                continue;
            // Each row holding an n/a needs an explanation line under the table, indented two
            // spaces and starting with the band and " Hz: ".
            if (std::find(cells.begin(), cells.end(), "n/a") != cells.end()) {
                EXPECT_THAT(run.output, HasSubstr("\n  " + band + " Hz: ")) << band << "\n" << run.output;
            }
            // Columns 1 to 3 are T30, T20 and EDT; a cell marked with '*' is exempt.
            for (std::size_t column = 1; column <= 3; ++column) {
                const auto& cell = cells[column];
                if (cell != "n/a" && cell.find('*') == std::string::npos) {
                    // Up to half the last digit printed.
                    const auto decimals =
                        cell.find_first_not_of("0123456789", cell.find('.') + 1) - cell.find('.') - 1;
                    const double most =
                        std::stod(cell) + 0.5 * std::pow(10.0, -static_cast<double>(decimals));
                    // Rounding may have shortened the printed time, so its largest possible value
                    // is tested. Time times bandwidth must reach 16; at 1000 Hz, any unmarked time
                    // must therefore be at least about 0.023 s.
                    EXPECT_GE(most * bandwidth(band), 16.0) << band << "\n" << run.output;
                }
            }
            if (cells[4] != "n/a") {
                EXPECT_LE(std::stod(cells[4]), 60.0) << band << "\n" << run.output;
            }
        }
    }
}

}  // namespace
}  // namespace corvane::cli
