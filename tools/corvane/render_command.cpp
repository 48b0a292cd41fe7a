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

std::vector<OptionSpec> renderOptions() {
    std::vector<OptionSpec> specs{{.name = "output", .takesValue = true, .shortName = 'o'},
                                  {.name = "all", .takesValue = true},
                                  {.name = "rate", .takesValue = true},
                                  {.name = "stage"}};
    for (const char* id : kRenderParameters)
        specs.push_back({.name = id, .takesValue = true});
    return specs;
}

std::string helpText(CorvaneProcessor& processor) {
    std::string text = R"(Usage: corvane render SPACE -o FILE [options]
       corvane render --all DIR [options]

Renders the finished impulse response of a space, exactly as the plug-in
renders it, into a 32-bit float WAV file: two channels for one source; with
--stage six channels for two stage sources, in the order the plug-in uses
(centre pair, left stage pair, right stage pair).

SPACE is an index 0 to 189 or a name, in any case ('corvane spaces' lists them).

Options:
  -o, --output FILE   the WAV file to write
  --all DIR           render all 190 spaces into DIR (made if missing) as
                      NNN-name.wav, on every core
  --rate HZ           sample rate, 8000 to 192000 (default 48000)
  --stage             two stage sources, left and right, --stagewidth apart
                      (implied by --stagewidth)

The render inputs, named and ranged as the plug-in's parameters (a choice by
number or name; values are quantised as the plug-in quantises them):
)";
    auto& parameters = processor.getParameterState();
    for (const auto& line : juce::StringArray::fromLines(describeParameters(parameters)))
        for (const char* id : kRenderParameters)
            if (line.trimStart().startsWith(juce::String(id) + " "))
                text += "  --" + line.trimStart().toStdString() + "\n";
    text += R"(
Exit status: 0 done, 1 bad input (unknown space, value out of range, file
cannot be written), 2 bad usage.
)";
    return text;
}

/// The request the plug-in would make for these settings at this rate.
RenderRequest requestFor(CorvaneProcessor& processor, int space, double sampleRate, bool stage) {
    auto& parameters = processor.getParameterState();
    setParameterFromText(parameters, ids::scene, std::to_string(space));
    setParameterFromText(parameters, ids::stereoinput, stage ? "2" : "0");
    return makeRenderRequest(parameters, sampleRate, stage ? 2 : 1);
}

void writeResponse(const RenderRequest& request, const juce::File& target) {
    const auto response = renderRequestedResponse(request);
    writeFloatWav(target, toAudioBuffer(response), response.sampleRate);
}

void renderAll(CorvaneProcessor& processor, const juce::File& folder, double sampleRate, bool stage) {
    if (folder.existsAsFile())
        throw InputError(quotedPath(folder) + " is a file, not a folder");
    if (!folder.isDirectory() && !folder.createDirectory())
        throw InputError("cannot make the folder " + quotedPath(folder));

    std::vector<RenderRequest> requests;
    for (int space = 0; space < kSpaceCount; ++space)
        requests.push_back(requestFor(processor, space, sampleRate, stage));

    Progress progress("render", kSpaceCount, Progress::Unit::Items);
    std::atomic<int> next{0};
    std::mutex errorMutex;
    std::exception_ptr firstError;
    const auto work = [&] {
        for (int space = next++; space < kSpaceCount; space = next++) {
            try {
                writeResponse(requests[static_cast<std::size_t>(space)],
                              folder.getChildFile(juce::String(spaceFileStem(space) + ".wav")));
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
}

}  // namespace

int runRender(std::span<const std::string> arguments) {
    const auto specs = renderOptions();
    const auto parsed = parseArguments(arguments, specs);
    CorvaneProcessor processor;
    if (parsed.has("help")) {
        std::fputs(helpText(processor).c_str(), stdout);
        return kSuccess;
    }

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

    if (all) {
        renderAll(processor, fileFromArgument(*all), sampleRate, stage);
        std::printf("Wrote %d impulse responses to %s\n", kSpaceCount,
                    fileFromArgument(*all).getFullPathName().toRawUTF8());
        return kSuccess;
    }

    const int space = findSpace(parsed.operands.front());
    const auto target = fileFromArgument(*output);
    if (!target.hasFileExtension("wav"))
        throw UsageError("render writes WAV files: the output name must end in .wav");
    checkOutputPath(target);
    const auto request = requestFor(processor, space, sampleRate, stage);
    if (stage && !request.twoSources)
        std::fputs("note: the legacy model has no stage sources; rendering one source\n", stderr);
    writeResponse(request, target);
    std::printf("Wrote %s (%s, %d channels, %s Hz)\n", target.getFullPathName().toRawUTF8(),
                std::string(spaceRow(space).name).c_str(), request.twoSources ? 6 : 2,
                formatNumber(sampleRate).c_str());
    return kSuccess;
}

}  // namespace corvane::cli
