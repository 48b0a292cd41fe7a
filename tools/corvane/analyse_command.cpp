#include <cstdio>

#include "tools/corvane/analysis_report.h"
#include "tools/corvane/audio_files.h"
#include "tools/corvane/command_line.h"
#include "tools/corvane/commands.h"
#include "tools/corvane/console.h"
#include "tools/corvane/decay_plot.h"

namespace corvane::cli {

namespace {

constexpr const char* kHelp = R"help(Usage: corvane analyse FILE [--plot PNG]

Measures an impulse response (WAV, AIFF, FLAC, Ogg Vorbis or MP3; the energy of all its
channels taken together) in the octave bands from 63 Hz to 8 kHz, and prints
a table, one band a line:

  Decay (s)    reverberation time from the Schroeder decay curve: T30
               (fitted from -5 to -35 dB), or T20 (-5 to -25 dB) where the
               response does not reach 45 dB above its noise
  EDT (s)      early decay time, fitted from 0 to -10 dB
  C80 (dB)     clarity: energy in the first 80 ms after the direct sound
               over the energy after it
  D50 (%)      definition: share of the energy in the first 50 ms

A band that cannot be measured says why: "silent", or "n/a: the decay does
not reach -35 dB (range N dB)" where the band's decay is lost in its noise
after N dB (an open space). A file in which nothing reaches -120 dBFS is
reported as "silent", and one with loud sounds coming back after a deep gap
(speech, music) as "not an impulse response (no single onset)": neither is
measured.

Options:
  --plot PNG   also draw the bands' energy-decay curves into a PNG image

Exit status: 0 done, 1 bad input (file missing or unreadable), 2 bad usage.
)help";

}  // namespace

std::string analyseHelp() {
    return kHelp;
}

std::vector<OptionSpec> analyseOptions() {
    return {{.name = "plot", .takesValue = true}};
}

int runAnalyse(std::span<const std::string> arguments) {
    const auto parsed = parseArguments(arguments, analyseOptions());
    if (parsed.has("help")) {
        std::fputs(analyseHelp().c_str(), stdout);
        return kSuccess;
    }
    if (parsed.operands.size() != 1)
        throw UsageError("give one FILE to analyse");

    const auto input = fileFromArgument(parsed.operands.front());
    std::optional<juce::File> plot;
    if (const auto plotPath = parsed.last("plot")) {
        plot = fileFromArgument(*plotPath);
        if (!plot->hasFileExtension("png"))
            throw UsageError("the plot is a PNG image: its name must end in .png");
        checkOutputPath(*plot, &input);
    }

    const auto contents = readAudioFile(input);
    const auto analysis = analyseResponse(toImpulseResponse(contents.samples, contents.sampleRate));
    std::printf("Analysis of %s: %d channels at %s Hz, %.2f s long", input.getFileName().toRawUTF8(),
                contents.samples.getNumChannels(), formatNumber(contents.sampleRate).c_str(),
                contents.samples.getNumSamples() / contents.sampleRate);
    if (analysis.verdict == ResponseVerdict::Measured)
        std::printf(", direct sound at %.3f s", analysis.onset);
    std::printf("\n\n");
    std::fputs(analysisTable(analysis).c_str(), stdout);

    if (plot && analysis.verdict == ResponseVerdict::Measured) {
        writePng(*plot, drawDecayCurves(analysis, "Energy decay of " + input.getFileName()));
        report("\nWrote the decay curves to " + plot->getFullPathName().toStdString());
    } else if (plot) {
        warn("no decay curves to draw: " + quotedPath(*plot) + " is not written");
    }
    return kSuccess;
}

}  // namespace corvane::cli
