#include <algorithm>
#include <atomic>
#include <cstdio>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "catalogue/spaces.h"
#include "parameters/ids.h"
#include "plugin/processor.h"
#include "plugin/requested_response.h"
#include "tools/corvane/audio_files.h"
#include "tools/corvane/command_line.h"
#include "tools/corvane/commands.h"
#include "tools/corvane/console.h"
#include "tools/corvane/parameter_values.h"
#include "tools/corvane/progress.h"
#include "tools/corvane/space_lookup.h"

namespace corvane::cli {

namespace {

/// The parameters that change a rendered response, each an option of the
/// same name.
constexpr const char* kRenderParameters[] = {
    ids::distance,  ids::size,           ids::decay,           ids::facing,
    ids::mode,      ids::modelversion,   ids::diffusion,       ids::taildamping,
    ids::earlylate, ids::listenerheight, ids::sourceelevation, ids::sourcedirectivity,
    ids::headsize,  ids::stagewidth,
};

constexpr double kDefaultRate = 48000.0;
constexpr double kLowestRate = 8000.0;
constexpr double kHighestRate = 192000.0;

constexpr const char* kHelp = R"(Usage: corvane render SPACE -o FILE [options]
       corvane render --all DIR [options]

Renders the finished impulse response of a space, exactly as the plug-in
renders it, into an audio file (32-bit float WAV unless the name or --bits
says otherwise): two channels, left and right, for one source; with --stage
six channels for two stage sources, in the order the plug-in uses:

  1, 2   left and right of the source in the centre
  3, 4   left and right of the source at the left of the stage
  5, 6   left and right of the source at the right of the stage

The six channels carry no speaker positions: they are three stereo pairs,
not a 5.1 layout. Afterwards the peak is reported and, for 16- and 24-bit
files, how many samples were clipped.

SPACE is an index 0 to 189 or a name, in any case ('corvane spaces' lists them).

Options:
  -o, --output FILE   the file to write: .wav, .flac, .aif or .aiff, .ogg
  --bits 16|24|32     sample size (default 32, floating point; FLAC and
                      AIFF go up to 24)
  --all DIR           render all 190 spaces into DIR (made if missing) as
                      NNN-name.wav, on every core
  --rate HZ           sample rate, 8000 to 192000 Hz (default 48000)
  --stage             two stage sources, left and right, --stagewidth apart
                      (implied by --stagewidth)

The render inputs, named and ranged as the plug-in's parameters (a choice by
number or name; values are quantised as the plug-in quantises them):
)";

}  // namespace

std::vector<OptionSpec> renderOptions() {
    std::vector<OptionSpec> specs{{.name = "output", .takesValue = true, .shortName = 'o'},
                                  {.name = "bits", .takesValue = true},
                                  {.name = "all", .takesValue = true},
                                  {.name = "rate", .takesValue = true},
                                  {.name = "stage"}};
    for (const char* id : kRenderParameters)
        specs.push_back({.name = id, .takesValue = true});
    return specs;
}

std::string renderHelp() {
    CorvaneProcessor processor;
    std::string text = kHelp;
    auto& parameters = processor.getParameterState();
    for (const auto& line : juce::StringArray::fromLines(describeParameters(parameters)))
        for (const char* id : kRenderParameters)
            if (line.trimStart().startsWith(juce::String(id) + " "))
                text += "  --" + line.trimStart().toStdString() + "\n";
    text += R"(
Exit status: 0 done, 1 bad input (unknown space, value out of range, file
cannot be written), 2 bad usage, 130/143 stopped (finished files stay,
nothing partial is left behind).
)";
    return text;
}

namespace {

/// The request the plug-in would make for these settings at this rate.
RenderRequest requestFor(CorvaneProcessor& processor, int space, double sampleRate, bool stage) {
    auto& parameters = processor.getParameterState();
    setParameterFromText(parameters, ids::scene, std::to_string(space));
    setParameterFromText(parameters, ids::stereoinput, stage ? "2" : "0");
    return makeRenderRequest(parameters, sampleRate, stage ? 2 : 1);
}

OutputLevels writeResponse(const RenderRequest& request, const juce::File& target, const OutputEncoding& encoding) {
    const auto response = renderRequestedResponse(request);
    return writeAudioFile(target, toAudioBuffer(response), response.sampleRate, encoding);
}

void renderAll(CorvaneProcessor& processor, const juce::File& folder, double sampleRate, bool stage, int bits) {
    if (folder.existsAsFile())
        throw InputError(quotedPath(folder) + " is a file, not a folder");
    if (!folder.isDirectory() && !folder.createDirectory())
        throw InputError("cannot make the folder " + quotedPath(folder));

    std::vector<RenderRequest> requests;
    for (int space = 0; space < kSpaceCount; ++space)
        requests.push_back(requestFor(processor, space, sampleRate, stage));

    const auto encoding = encodingFor(folder.getChildFile("response.wav"), bits);
    std::atomic<std::int64_t> clipped{0};
    Progress progress("render", "rendering all " + std::to_string(kSpaceCount) + " spaces", kSpaceCount,
                      Progress::Unit::Items);
    std::atomic<int> next{0};
    std::mutex errorMutex;
    std::exception_ptr firstError;
    const auto work = [&] {
        for (int space = next++; space < kSpaceCount; space = next++) {
            try {
                clipped += writeResponse(requests[static_cast<std::size_t>(space)],
                                         folder.getChildFile(juce::String(spaceFileStem(space) + ".wav")), encoding)
                               .clipped;
                progress.advance(1, spaceRow(space).name);
            } catch (...) {
                const std::lock_guard lock(errorMutex);
                if (!firstError)
                    firstError = std::current_exception();
                next = kSpaceCount;
            }
        }
    };
    std::vector<std::thread> workers;
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned i = 1; i < cores; ++i)
        workers.emplace_back(work);
    work();
    for (auto& worker : workers)
        worker.join();
    if (firstError)
        std::rethrow_exception(firstError);
    if (clipped > 0)
        warn("warning: " + std::to_string(clipped.load()) + " samples clipped in the " + encoding.describe() +
             " files: render with --bits 32 (float) to keep them");
}

}  // namespace

int runRender(std::span<const std::string> arguments) {
    const auto specs = renderOptions();
    const auto parsed = parseArguments(arguments, specs);
    if (parsed.has("help")) {
        std::fputs(renderHelp().c_str(), stdout);
        return kSuccess;
    }
    CorvaneProcessor processor;

    const auto output = parsed.last("output");
    const auto all = parsed.last("all");
    if (output && all)
        throw UsageError("give either -o FILE or --all DIR, not both");
    if (all && !parsed.operands.empty())
        throw UsageError("--all renders every space: give no SPACE");
    if (!all && parsed.operands.size() != 1)
        throw UsageError(parsed.operands.empty() ? "which space? give SPACE and -o FILE"
                                                 : "give one SPACE (quote a name with spaces)");
    if (!all && !output)
        throw UsageError("give the file to write with -o FILE");

    double sampleRate = kDefaultRate;
    if (const auto rate = parsed.last("rate")) {
        sampleRate = parseNumber(*rate, "--rate");
        requireRange(sampleRate, kLowestRate, kHighestRate, "--rate");
    }
    auto& parameters = processor.getParameterState();
    for (const auto& [name, value] : parsed.options)
        if (std::find_if(std::begin(kRenderParameters), std::end(kRenderParameters),
                         [&name](const char* id) { return name == id; }) != std::end(kRenderParameters))
            setParameterFromText(parameters, name, value);
    const bool stage = parsed.has("stage") || parsed.has(ids::stagewidth);
    const int bits = parsed.last("bits") ? parseBits(*parsed.last("bits")) : 32;

    if (all) {
        renderAll(processor, fileFromArgument(*all), sampleRate, stage, bits);
        report("Wrote " + std::to_string(kSpaceCount) + " impulse responses to " +
               fileFromArgument(*all).getFullPathName().toStdString());
        return kSuccess;
    }

    const int space = findSpace(parsed.operands.front());
    const auto target = fileFromArgument(*output);
    const auto encoding = encodingFor(target, bits);
    checkOutputPath(target);
    const auto request = requestFor(processor, space, sampleRate, stage);
    if (stage && !request.twoSources)
        warn("note: the legacy model has no stage sources; rendering one source");
    announce("rendering " + std::string(spaceRow(space).name));
    const auto levels = writeResponse(request, target, encoding);
    report("Wrote " + target.getFullPathName().toStdString() + " (" + std::string(spaceRow(space).name) + ", " +
           std::to_string(request.twoSources ? 6 : 2) + " channels, " + formatNumber(sampleRate) + " Hz, " +
           encoding.describe() + ")");
    const auto line = levelReport(levels, encoding, "render with --bits 32 (float) to keep them");
    if (levels.clipped > 0)
        warn("warning: " + line);
    else
        report(line);
    return kSuccess;
}

}  // namespace corvane::cli
