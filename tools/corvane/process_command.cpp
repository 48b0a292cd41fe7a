/*
 * Implements "corvane process", which runs an audio file through the reverb offline. Options are
 * parsed and checked, and the output path is validated before the input is opened. A
 * CorvaneProcessor is then configured from a saved state, the --set assignments and optionally a
 * room file. processOffline pulls the input through the source callback in blocks and pushes
 * results, tail included, into an AudioOutput, which is committed only after processing returns.
 * The lambdas share the read position and a lazily created Progress. Last come a report of length,
 * tail and level, and a suggested Output setting.
 */
#include <cmath>
#include <cstdio>

#include "parameters/ids.h"
#include "tools/corvane/audio_files.h"
#include "tools/corvane/command_line.h"
#include "tools/corvane/commands.h"
#include "tools/corvane/console.h"
#include "tools/corvane/offline_processing.h"
#include "tools/corvane/output_path.h"
#include "tools/corvane/parameter_values.h"
#include "tools/corvane/progress.h"
#include "tools/corvane/render_settings.h"
#include "tools/corvane/room_file.h"

namespace corvane::cli {

namespace {

// processHelp follows this text with the parameter list and the exit statuses.
constexpr const char* kHelp =
    R"(Usage: corvane process IN -o OUT [--set ID=VALUE]... [--state FILE] [options]
       corvane process IN -o OUT --room ROOM.json [--set ID=VALUE]... [options]

Runs an audio file through the reverb, exactly as a host would play it
through the plug-in: the response for the settings is rendered first, the
file is processed in blocks, and the reverb's tail is added at the end.

IN is WAV, AIFF, FLAC, Ogg Vorbis or MP3, mono or stereo; a file cut short
or damaged is refused. OUT is written in stereo at IN's rate, in the format
its extension names (.wav, .flac, .aif or .aiff, .ogg), at IN's sample size
where the format has it; OUT is never the input, and is only replaced once
it is complete. An audio file already at OUT is replaced; any other file
only with --force. Afterwards the output's peak is reported and, for 16- and
24-bit files, how many samples were clipped.

Options:
  -o, --output OUT    the file to write
  -f, --force         replace an existing OUT of any kind
  --bits 16|24|32     the output's sample size (32 is floating point, for
                      WAV only; FLAC and AIFF go up to 24)
  --set ID=VALUE      set a parameter to a plain value (repeatable; applied
                      after --state, in order); a choice takes its number or
                      the start of its name, a switch on or off, "scene" a
                      space's index, name or the start of its name
  --state FILE        start from a state saved by the plug-in
  --block N           block size, 16 to 8192 samples (default 512)
  --room FILE         play IN in a room of your own ('corvane room --help')
                      in place of a space: the response the file describes,
                      rendered with its settings at IN's rate (its
                      sample_rate is for 'render --room'), its device and its
                      character; every other parameter (mix, pre-delay,
                      stereo input and stage width, tone, output...) acts as
                      with a space. The file holds the space and its render
                      settings: --set refuses scene, distance, decay, mode and
                      the others 'corvane render' takes as options (but
                      stagewidth), and those of a --state are not used

Parameters (identifier, name, accepted values):
)";

constexpr const char* kExitStatus = R"(
Exit status: 0 done, 1 bad input (file missing, unreadable, cut short or not
mono or stereo, a room file that cannot be used, value out of range, output
is the input or an existing file that is not audio), 2 bad usage,
130/143 stopped (nothing is left behind).
)";

constexpr int kDefaultBlock = 512;
/// Files longer than this show their progress.
constexpr double kQuietSeconds = 5.0;

/// What was written and its level.
void reportProcessed(const juce::File& outputFile, double seconds, double tailSeconds, double sampleRate,
                     const OutputEncoding& encoding, const OutputLevels& levels, const std::string& hint) {
    // snprintf cuts the line to fit the buffer, so a very long path shortens the line.
    char line[512];
    std::snprintf(line, sizeof line, "Wrote %s: %.2f s of audio and %.2f s of reverb tail, %s Hz stereo, %s",
                  outputFile.getFullPathName().toRawUTF8(), seconds, tailSeconds,
                  formatNumber(sampleRate).c_str(), encoding.describe().c_str());
    report(line);
    const std::string text = levelReport(levels, encoding, hint);
    // Clipping turns the level line into a warning. Otherwise the line is reported plainly.
    if (levels.clipped > 0)
        warn("warning: " + text);
    else
        report(text);
}

/// Whether a parameter chooses what a room file gives instead: the space and
/// its render settings (the stage width stays the parameter's: it places the
/// two stage sources in the room as in a space).
bool setByRoomFile(const std::string& id) {
    // For example, "scene" is refused with --room. "stagewidth" is always allowed, whatever
    // isRenderParameter says about it.
    return id != ids::stagewidth && (isRenderParameter(id) || id == ids::scene || id == ids::category ||
                                     id == ids::categoryposition || id == ids::randomspace);
}

}  // namespace

std::string processHelp() {
    // A processor is built only to list its parameters in the help.
    CorvaneProcessor processor;
    return kHelp + describeParameters(processor.getParameterState()) + kExitStatus;
}

std::vector<OptionSpec> processOptions() {
    return {{.name = "output", .takesValue = true, .shortName = 'o'},
            {.name = "bits", .takesValue = true},
            {.name = "set", .takesValue = true},
            {.name = "state", .takesValue = true},
            {.name = "block", .takesValue = true},
            {.name = "room", .takesValue = true},
            {.name = "force", .shortName = 'f'}};
}

int runProcess(std::span<const std::string> arguments) {
    const auto specs = processOptions();
    const auto parsed = parseArguments(arguments, specs);
    if (parsed.has("help")) {
        std::fputs(processHelp().c_str(), stdout);
        return kSuccess;
    }
    // Exactly one input file is required.
    if (parsed.operands.size() != 1)
        throw UsageError(parsed.operands.empty() ? "give the file to process" : "give one file to process");
    // When -o is given more than once, the last one is used.
    const auto outputPath = parsed.last("output");
    if (!outputPath)
        throw UsageError("give the file to write with -o OUT");

    ProcessorSettings settings;
    // Assignments are split now, in command-line order, so a malformed one fails before any file
    // is touched.
    for (const auto& assignment : parsed.all("set"))
        settings.values.push_back(splitAssignment(assignment));
    int blockSize = kDefaultBlock;
    if (const auto block = parsed.last("block")) {
        const auto size = parseInteger(*block, "--block");
        requireRange(static_cast<double>(size), 16, 8192, "--block");
        blockSize = static_cast<int>(size);
    }
    const std::optional<int> bits =
        parsed.last("bits") ? std::optional(parseBits(*parsed.last("bits"))) : std::nullopt;

    const auto inputFile = fileFromArgument(parsed.operands.front());
    const auto outputFile = fileFromArgument(*outputPath);
    // A first encoding, from --bits or 32, fixes the output format before the checks. Without
    // --bits, it is redone below from the input's sample size once the reader is open.
    auto encoding = encodingFor(outputFile, bits.value_or(32));
    OutputCheck outputCheck{.kind = OutputKind::Audio, .force = parsed.has("force"), .inputs = {inputFile}};
    // The room file is added to the inputs so that OUT cannot overwrite it.
    if (const auto roomPath = parsed.last("room"))
        outputCheck.inputs.push_back(fileFromArgument(*roomPath));
    // The output is checked before the input is opened, so a bad OUT is reported before the input
    // is read.
    checkOutputPath(outputFile, outputCheck);
    const auto input = openAudioInput(inputFile);
    auto& reader = *input.reader;
    if (!bits)
        encoding = encodingFor(outputFile, static_cast<int>(reader.bitsPerSample));
    std::optional<RoomFile> room;
    if (const auto roomPath = parsed.last("room")) {
        // The assignments are checked against --room before the room file is read, so a
        // conflicting --set fails as a usage error first.
        for (const auto& [id, value] : settings.values)
            if (setByRoomFile(id))
                throw UsageError("--set " + id +
                                 " does not go with --room: the room file holds the space and its render "
                                 "settings");
        room = readRoomFile(fileFromArgument(*roomPath));
    }
    const int channels = static_cast<int>(reader.numChannels);
    // Input with more than two channels is refused after the output checks and before any
    // processing.
    if (channels > 2)
        throw InputError(quotedPath(inputFile) + " has " + std::to_string(channels) +
                         " channels; the reverb takes mono or stereo");

    if (const auto state = parsed.last("state"))
        settings.state = readSavedState(fileFromArgument(*state));
    CorvaneProcessor processor;
    // The settings are applied before the room is set, so the room replaces whatever space the
    // state or the assignments chose.
    applySettings(processor, settings);
    const auto& parameters = processor.getParameterSet();
    if (room) {
        processor.setCustomRoom(std::make_shared<const RoomRender>(room->toRender()));
        announce("rendering the response of " + room->name);
    } else {
        announce("rendering the response of " +
                 parameters.space.parameter.getCurrentValueAsText().toStdString());
    }

    AudioOutput output(outputFile, encoding, reader.sampleRate, 2);
    // This is the input's length in seconds. It decides whether progress is shown and is reported
    // as the audio length.
    const double seconds = static_cast<double>(reader.lengthInSamples) / reader.sampleRate;
    std::optional<Progress> progress;
    std::int64_t read = 0;
    // The input is read in order: read is the position of the next block and grows by the samples
    // each block asked for.
    const auto source = [&](juce::AudioBuffer<float>& block, int numSamples) {
        input.read(block, numSamples, read);
        read += numSamples;
    };
    const auto sink = [&](const juce::AudioBuffer<float>& block, int numSamples) {
        output.write(block, numSamples);
    };
    // The Progress is made on the first call, with the total that processOffline reports, and only
    // for files longer than kQuietSeconds.
    const auto showProgress = [&](std::int64_t blockSamples, std::int64_t totalSamples) {
        if (seconds <= kQuietSeconds)
            return;
        if (!progress)
            progress.emplace("process", "processing " + inputFile.getFileName().toStdString(), totalSamples,
                             Progress::Unit::Samples);
        progress->advance(blockSamples);
    };
    // The returned count includes the tail that is added after the input.
    const auto written = processOffline(processor,
                                        {.channels = channels,
                                         .sampleRate = reader.sampleRate,
                                         .blockSize = blockSize,
                                         .length = reader.lengthInSamples},
                                        source, sink, showProgress);
    // commit comes after processOffline returns, so an exception thrown during processing skips
    // it.
    output.commit();
    // Resetting the progress ends its bar line before the report is printed.
    progress.reset();

    const float outputGain = parameters.output.get();
    // This is the Output value that would put the peak at -0.3 dB, rounded down to 0.1 dB. For
    // example, with Output at 0 dB and a +2.46 dB peak: (0 - 2.46 - 0.3) * 10 = -27.6, which
    // floors to -28, giving -2.8.
    const double lowered =
        std::floor((static_cast<double>(outputGain) - output.levels().peakDecibels() - 0.3) * 10.0) / 10.0;
    const std::string hint = "lower Output (--set output=" + formatNumber(lowered) +
                             ") or write a float WAV (-o NAME.wav --bits 32)";
    reportProcessed(outputFile, seconds,
                    static_cast<double>(written - reader.lengthInSamples) / reader.sampleRate,
                    reader.sampleRate, encoding, output.levels(), hint);
    return kSuccess;
}

}  // namespace corvane::cli
