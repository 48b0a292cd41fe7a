/*
 * Implements the analyse subcommand. Arguments are parsed first, and --help stops there. Then
 * exactly one input file is required, and any plot path is checked before the audio is read. The
 * file is decoded, analysed as an impulse response, and summarised in a header line followed by
 * the band table. The decay-curve PNG is written only when the analysis produced measurements;
 * otherwise a warning says it was not written, and the run still returns success.
 */
#include <cstdio>

#include "tools/corvane/analysis_report.h"
#include "tools/corvane/audio_files.h"
#include "tools/corvane/command_line.h"
#include "tools/corvane/commands.h"
#include "tools/corvane/console.h"
#include "tools/corvane/decay_plot.h"
#include "tools/corvane/output_path.h"

namespace corvane::cli {

namespace {

// Printed unchanged by --help; keep it in step with analyseOptions and with what runAnalyse
// accepts.
constexpr const char* kHelp = R"help(Usage: corvane analyse FILE [--plot PNG [--force]]

Measures an impulse response (WAV, AIFF, FLAC, Ogg Vorbis or MP3; the energy
of all its channels taken together) as ISO 3382-1 does, in the octave bands
from 63 Hz to 8 kHz (sixth-order Butterworth band filters, run forward), and
prints a table, one band a line:

  T30 (s)      reverberation time from the Schroeder decay curve (the
               backward integral of the band's energy from the direct
               sound), fitted from -5 to -35 dB
  T20 (s)      the same, fitted from -5 to -25 dB
  EDT (s)      early decay time, fitted from 0 to -10 dB
  C80 (dB)     clarity: energy in the first 80 ms after the direct sound
               over the energy after it
  D50 (%)      definition: share of the energy in the first 50 ms

Where a band ends in a steady noise floor, the noise is subtracted, the
curve ends where the decay meets it, and each decay time needs the noise
10 dB below its fit: 45 dB below the band's peak for T30, 35 for T20, 20
for EDT. A rendered response has no noise: it is integrated whole, with the
energy a decay cut off by the file's end would still have had (from the
rate of its last fifth), and a decay time is given wherever the curve
reaches the end of its fit. A time marked * is shorter than the band's
octave filter can follow (bandwidth times time below 16): the filter's
ringing is in it. A T30 or T20 marked ~ is a line through a curve that is
not straight (ISO 3382-2's non-linearity above 10 per mille): a staircase
of echoes, or two slopes. Under the table, every n/a is explained: a noise
floor too close, a curve that does not get down far enough before the
response ends (with the numbers), a C80 with no sound after 80 ms or none
that can be heard (more than 60 dB down), a silent band.

A file in which nothing reaches -120 dBFS is reported as "silent", and one
that is not an impulse response as "not an impulse response": loud sounds
that come back after a deep gap (speech), or a level that does not fall
away after the onset (music, a recording through a reverb). Neither is
measured.

Options:
  --plot PNG   also draw the bands' energy-decay curves into a PNG image
               (a PNG image already there is replaced, any other file only
               with --force)
  -f, --force  replace an existing file of any kind with the plot

Exit status: 0 done, 1 bad input (file missing or unreadable), 2 bad usage.
)help";

}  // namespace

std::string analyseHelp() {
    return kHelp;
}

std::vector<OptionSpec> analyseOptions() {
    // --plot takes a value; --force is a flag that can also be given as -f.
    return {{.name = "plot", .takesValue = true}, {.name = "force", .shortName = 'f'}};
}

int runAnalyse(std::span<const std::string> arguments) {
    const auto parsed = parseArguments(arguments, analyseOptions());
    // Checked before the operands, so "analyse --help" works without a FILE.
    if (parsed.has("help")) {
        std::fputs(analyseHelp().c_str(), stdout);
        return kSuccess;
    }
    // Zero files and two or more files both stop the run with a UsageError.
    if (parsed.operands.size() != 1)
        throw UsageError("give one FILE to analyse");

    const auto input = fileFromArgument(parsed.operands.front());
    std::optional<juce::File> plot;
    // When --plot is given more than once, the last value wins.
    if (const auto plotPath = parsed.last("plot")) {
        plot = fileFromArgument(*plotPath);
        if (!plot->hasFileExtension("png"))
            throw UsageError("the plot is a PNG image: its name must end in .png");
        // The output check runs before any audio is decoded, so a path that may not be replaced
        // fails at once. The input file is passed to the check too.
        checkOutputPath(*plot, {.kind = OutputKind::Image, .force = parsed.has("force"), .inputs = {input}});
    }

    const auto contents = readAudioFile(input);
    // The decoded samples and their rate are turned into an impulse response, and the whole
    // analysis comes from that one call.
    const auto analysis = analyseResponse(toImpulseResponse(contents.samples, contents.sampleRate));
    // The length in seconds is the sample count over the rate; for example, 96000 samples at 48000
    // Hz print as 2.00 s.
    std::printf("Analysis of %s: %d channels at %s Hz, %.2f s long", input.getFileName().toRawUTF8(),
                contents.samples.getNumChannels(), formatNumber(contents.sampleRate).c_str(),
                contents.samples.getNumSamples() / contents.sampleRate);
    // The onset time is printed only for a measured response; a silent file or one that is not an
    // impulse response has none to show.
    if (analysis.verdict == ResponseVerdict::Measured)
        std::printf(", direct sound at %.3f s", analysis.onset);
    std::printf("\n\n");
    std::fputs(analysisTable(analysis).c_str(), stdout);

    // A plot with no measured decay curves is not drawn, whatever the verdict.
    if (plot && analysis.verdict == ResponseVerdict::Measured) {
        writePng(*plot, drawDecayCurves(analysis, "Energy decay of " + input.getFileName()));
        report("\nWrote the decay curves to " + plot->getFullPathName().toStdString());
    } else if (plot) {
        warn("no decay curves to draw: " + quotedPath(*plot) + " is not written");
    }
    // Returned for every verdict, so silent files and files that are not impulse responses also
    // exit 0.
    return kSuccess;
}

}  // namespace corvane::cli
