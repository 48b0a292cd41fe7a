#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "analysis/response_analysis.h"
#include "tools/corvane/audio_files.h"
#include "tools/tool_runner.h"

namespace corvane::cli {
namespace {

/// The figures of one band as the independent script gives them.
struct ReferenceBand {
    std::optional<double> t30, t20, edt, c80, d50;
};

std::optional<double> number(const juce::var& value) {
    if (value.isVoid() || !(value.isDouble() || value.isInt() || value.isInt64()))
        return std::nullopt;
    return static_cast<double>(value);
}

/// Runs the numpy and scipy computation of the same measures on a file.
std::vector<std::optional<ReferenceBand>> referenceFigures(const juce::File& file) {
    juce::ChildProcess python;
    const bool started = python.start(
        juce::StringArray{CORVANE_DEBIAN_PYTHON, CORVANE_ISO3382_REFERENCE, file.getFullPathName()},
        juce::ChildProcess::wantStdOut);
    EXPECT_TRUE(started) << CORVANE_DEBIAN_PYTHON;
    const auto output = python.readAllProcessOutput();
    python.waitForProcessToFinish(120000);
    EXPECT_EQ(python.getExitCode(), 0u) << output;
    juce::var bands;
    EXPECT_TRUE(juce::JSON::parse(output, bands).wasOk()) << output;
    std::vector<std::optional<ReferenceBand>> figures;
    for (int k = 0; k < bands.size(); ++k) {
        const auto& band = bands[k];
        if (band.isVoid()) {
            figures.emplace_back();
            continue;
        }
        figures.push_back(ReferenceBand{.t30 = number(band["t30"]),
                                        .t20 = number(band["t20"]),
                                        .edt = number(band["edt"]),
                                        .c80 = number(band["c80"]),
                                        .d50 = number(band["d50"])});
    }
    return figures;
}

struct AgreementCase {
    const char* space;
    /// Bands (by index) in which T30 must be measured.
    std::vector<std::size_t> bandsWithT30;
};

// Names the case in the test list instead of dumping its bytes.
void PrintTo(const AgreementCase& c, std::ostream* os) {
    *os << c.space;
}

class AnalysisAgreement : public ::testing::TestWithParam<AgreementCase> {};

// Every figure the analysis gives agrees within 5 % with the same measure
// computed independently from the standard (C80 within 0.2 dB, which is 5 %
// in its energy ratio), on responses the tool renders.
TEST_P(AnalysisAgreement, WithAnIndependentComputationOfTheStandardsMeasures) {
    ScratchFolder scratch;
    const auto render = runTool({"render", GetParam().space, "-o", "response.wav"}, scratch.folder());
    ASSERT_EQ(render.exitCode, 0) << render.output;
    const auto file = scratch.file("response.wav");
    const auto contents = readAudioFile(file);
    const auto analysis = analyseResponse(toImpulseResponse(contents.samples, contents.sampleRate));
    ASSERT_EQ(analysis.verdict, ResponseVerdict::Measured);
    const auto reference = referenceFigures(file);
    ASSERT_EQ(reference.size(), kBandCount);

    int compared = 0;
    const auto agree = [&](const char* what, const std::optional<double>& ours,
                           const std::optional<double>& theirs, double relative, double absolute) {
        if (!ours)
            return;
        ASSERT_TRUE(theirs) << what << " " << *ours;
        EXPECT_NEAR(*ours, *theirs, std::max(relative * std::abs(*theirs), absolute)) << what;
        ++compared;
    };
    for (std::size_t k = 0; k < kBandCount; ++k) {
        const auto& band = analysis.bands[k];
        SCOPED_TRACE(band.centre);
        ASSERT_TRUE(reference[k]);
        const auto& theirs = *reference[k];
        agree("T30", band.t30.seconds, theirs.t30, 0.05, 0.0);
        agree("T20", band.t20.seconds, theirs.t20, 0.05, 0.0);
        agree("EDT", band.edt.seconds, theirs.edt, 0.05, 0.0);
        agree("C80", band.clarity, theirs.c80, 0.0, 0.2);
        agree("D50", band.definition, theirs.d50, 0.05, 0.0);
    }
    for (const std::size_t k : GetParam().bandsWithT30)
        EXPECT_TRUE(analysis.bands[k].t30.seconds) << kBandCentres[k];
    EXPECT_GT(compared, 20);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Spaces, AnalysisAgreement, ::testing::Values(
    AgreementCase{"Bedroom", {2, 3, 4, 5, 6, 7}},                // a short decay
    AgreementCase{"Aircraft hangar", {3, 4, 5, 6, 7}},           // a long one
    AgreementCase{"Cathedral", {3, 4, 5, 6, 7}},                 // two slopes, cut at 12 s
    AgreementCase{"Telephone earpiece", {}},                     // a device: milliseconds
    AgreementCase{"Stadium", {3, 4}}),                           // echoes over a tail
    [](const auto& test) {
        std::string name = test.param.space;
        std::erase(name, ' ');
        return name;
    });
// clang-format on

}  // namespace
}  // namespace corvane::cli
