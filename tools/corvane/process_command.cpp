#include <cstdio>

#include "tools/corvane/audio_files.h"
#include "tools/corvane/command_line.h"
#include "tools/corvane/commands.h"
#include "tools/corvane/offline_processing.h"
#include "tools/corvane/parameter_values.h"
#include "tools/corvane/progress.h"

namespace corvane::cli {

namespace {

constexpr const char* kHelp =
    R"(Usage: corvane process IN -o OUT [--set ID=VALUE]... [--state FILE] [--block N]

Runs an audio file through the reverb, exactly as a host would play it
through the plug-in: the response for the settings is rendered first, the
file is processed in blocks, and the reverb's tail is added at the end. OUT
is written in IN's format (WAV, AIFF or FLAC), sample size and rate, in
stereo; OUT is never the input, and is only replaced once it is complete.

Options:
  -o, --output OUT    the file to write, with an extension of IN's format
  --set ID=VALUE      set a parameter to a plain value (repeatable; applied
                      after --state, in order); a choice takes its number or
                      the start of its name, a switch on or off, "scene" a
                      space's index or name
  --state FILE        start from a state saved by the plug-in
  --block N           block size, 16 to 8192 (default 512)

Parameters (identifier, name, accepted values):
)";

constexpr const char* kExitStatus = R"(
Exit status: 0 done, 1 bad input (file missing, unreadable or not mono or
stereo, value out of range, output is the input), 2 bad usage.
)";

constexpr OptionSpec kOptions[] = {{.name = "output", .takesValue = true, .shortName = 'o'},
                                   {.name = "set", .takesValue = true},
                                   {.name = "state", .takesValue = true},
                                   {.name = "block", .takesValue = true}};

constexpr int kDefaultBlock = 512;
/// Files longer than this show their progress.
constexpr double kQuietSeconds = 5.0;

}  // namespace

int runProcess(std::span<const std::string> arguments) {
    const auto parsed = parseArguments(arguments, kOptions);
    CorvaneProcessor processor;
    if (parsed.has("help")) {
        std::fputs(kHelp, stdout);
        std::fputs(describeParameters(processor.getParameterState()).c_str(), stdout);
        std::fputs(kExitStatus, stdout);
        return kSuccess;
    }
    if (parsed.operands.size() != 1)
        throw UsageError(parsed.operands.empty() ? "give the file to process" : "give one file to process");
    const auto outputPath = parsed.last("output");
    if (!outputPath)
        throw UsageError("give the file to write with -o OUT");

    ProcessorSettings settings;
    for (const auto& assignment : parsed.all("set"))
        settings.values.push_back(splitAssignment(assignment));
    int blockSize = kDefaultBlock;
    if (const auto block = parsed.last("block")) {
        const auto size = parseInteger(*block, "--block");
        requireRange(static_cast<double>(size), 16, 8192, "--block");
        blockSize = static_cast<int>(size);
    }

    const auto inputFile = fileFromArgument(parsed.operands.front());
    const auto outputFile = fileFromArgument(*outputPath);
    auto input = openAudioInput(inputFile);
    if (!input.format->getFileExtensions().contains(outputFile.getFileExtension(), true))
        throw UsageError("the input is a " + input.format->getFormatName().toStdString() +
                         ", and the output is written in the same format: give it the extension " +
                         input.format->getFileExtensions()[0].toStdString());
    checkOutputPath(outputFile, &inputFile);
    auto& reader = *input.reader;
    const int channels = static_cast<int>(reader.numChannels);
    if (channels > 2)
        throw InputError(quotedPath(inputFile) + " has " + std::to_string(channels) +
                         " channels; the reverb takes mono or stereo");

    if (const auto state = parsed.last("state"))
        settings.state = readSavedState(fileFromArgument(*state));
    applySettings(processor, settings);

    AudioOutput output(outputFile, *input.format, reader.sampleRate, 2,
                       static_cast<int>(reader.bitsPerSample));
    const double seconds = static_cast<double>(reader.lengthInSamples) / reader.sampleRate;
    std::optional<Progress> progress;
    std::int64_t read = 0;
    const auto source = [&](juce::AudioBuffer<float>& block, int numSamples) {
        if (!reader.read(&block, 0, numSamples, read, true, channels > 1))
            throw InputError("the audio of " + quotedPath(inputFile) + " cannot be read");
        read += numSamples;
    };
    const auto sink = [&](const juce::AudioBuffer<float>& block, int numSamples) {
        output.write(block, numSamples);
    };
    const auto report = [&](std::int64_t blockSamples, std::int64_t totalSamples) {
        if (seconds <= kQuietSeconds)
            return;
        if (!progress)
            progress.emplace("process", totalSamples, Progress::Unit::Samples);
        progress->advance(blockSamples);
    };
    const auto written = processOffline(processor, channels, reader.sampleRate, blockSize,
                                        reader.lengthInSamples, source, sink, report);
    output.commit();
    progress.reset();

    std::printf("Wrote %s: %.2f s of audio and %.2f s of reverb tail, %s Hz stereo\n",
                outputFile.getFullPathName().toRawUTF8(), seconds,
                static_cast<double>(written - reader.lengthInSamples) / reader.sampleRate,
                formatNumber(reader.sampleRate).c_str());
    return kSuccess;
}

}  // namespace corvane::cli
