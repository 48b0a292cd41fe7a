#include <cstdio>

#include "tools/corvane/analysis_report.h"
#include "tools/corvane/audio_files.h"
#include "tools/corvane/command_line.h"
#include "tools/corvane/commands.h"
#include "tools/corvane/decay_plot.h"

namespace corvane::cli {

namespace {

constexpr const char* kHelp = R"(Usage: corvane analyse FILE [--plot PNG]

Measures an impulse response (WAV, AIFF or FLAC; the energy of all its
channels taken together) in the octave bands from 63 Hz to 8 kHz, and prints
a table, one band a line:

  Decay (s)    reverberation time from the Schroeder decay curve: T30
               (fitted from -5 to -35 dB), or T20 (-5 to -25 dB) where the
               response does not reach 45 dB above its noise
  EDT (s)      early decay time, fitted from 0 to -10 dB
  C80 (dB)     clarity: energy in the first 80 ms after the direct sound
               over the energy after it
  D50 (%)      definition: share of the energy in the first 50 ms

Options:
  --plot PNG   also draw the bands' energy-decay curves into a PNG image

Exit status: 0 done, 1 bad input (file missing or unreadable), 2 bad usage.
)";

constexpr OptionSpec kOptions[] = {{.name = "plot", .takesValue = true}};

}  // namespace

int runAnalyse(std::span<const std::string> arguments) {
    const auto parsed = parseArguments(arguments, kOptions);
    if (parsed.has("help")) {
        std::fputs(kHelp, stdout);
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
    std::printf("Analysis of %s: %d channels at %s Hz, %.2f s long, direct sound at %.3f s\n\n",
                input.getFileName().toRawUTF8(), contents.samples.getNumChannels(),
                formatNumber(contents.sampleRate).c_str(),
                contents.samples.getNumSamples() / contents.sampleRate, analysis.onset);
    std::fputs(analysisTable(analysis).c_str(), stdout);

    if (plot) {
        writePng(*plot, drawDecayCurves(analysis, "Energy decay of " + input.getFileName()));
        std::printf("\nWrote the decay curves to %s\n", plot->getFullPathName().toRawUTF8());
    }
    return kSuccess;
}

}  // namespace corvane::cli
