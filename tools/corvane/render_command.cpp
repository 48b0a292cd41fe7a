/*
 * Implements "corvane render", which writes impulse responses in one of three ways: one space to a
 * file, every space into a folder, or the room a room file describes. runRender sends --room to
 * renderRoomFile before anything else, and that path refuses every other setting. Otherwise
 * runRender checks the operands, applies the render settings to a processor and builds
 * RenderRequests from it. renderAll checks every output path first and builds all requests on the
 * calling thread. Worker threads then take space indices from an atomic counter, each rendering
 * and writing its own file. The first exception stops the rest and is rethrown after all threads
 * are joined.
 */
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
#include "tools/corvane/output_path.h"
#include "tools/corvane/parameter_values.h"
#include "tools/corvane/progress.h"
#include "tools/corvane/render_settings.h"
#include "tools/corvane/room_file.h"
#include "tools/corvane/space_lookup.h"

namespace corvane::cli {

namespace {

// renderHelp follows this text with the render-setting help and the exit statuses.
constexpr const char* kHelp = R"(Usage: corvane render SPACE -o FILE [options]
       corvane render --all DIR [options]
       corvane render --room ROOM.json -o FILE [--bits N] [--force]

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

SPACE is an index 0 to 189, a name or the start of one, in any case
('corvane spaces' lists them).
With --room, a room file of your own is rendered instead, with the settings
it holds ('corvane room --help' tells how to make one).

Options:
  -o, --output FILE   the file to write: .wav, .flac, .aif or .aiff, .ogg;
                      an audio file already there is replaced, any other
                      file only with --force
  -f, --force         replace an existing file of any kind (with --all, in
                      DIR)
  --bits 16|24|32     sample size (default 32, floating point; FLAC and
                      AIFF go up to 24)
  --all DIR           render all 190 spaces into DIR (made if missing) as
                      NNN-name.wav, on every core
  --room FILE         render the room a room file describes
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
                                  {.name = "room", .takesValue = true},
                                  {.name = "stage"},
                                  {.name = "force", .shortName = 'f'}};
    // The render-setting options are appended after the command's own options.
    addRenderSettingOptions(specs);
    return specs;
}

std::string renderHelp() {
    std::string text = kHelp + renderSettingHelp();
    text += R"(
Exit status: 0 done, 1 bad input (unknown space, value out of range, file
cannot be written or is there and is not audio), 2 bad usage, 130/143
stopped (finished files stay, nothing partial is left behind).
)";
    return text;
}

namespace {

OutputLevels writeResponse(const RenderRequest& request, const juce::File& target,
                           const OutputEncoding& encoding) {
    // The response is rendered, then written. The levels writeAudioFile reports are passed back so
    // the caller can count clipping.
    const auto response = renderRequestedResponse(request);
    return writeAudioFile(target, toAudioBuffer(response), response.sampleRate, encoding);
}

void reportWritten(const juce::File& target, const std::string& name, int channels, double sampleRate,
                   const OutputEncoding& encoding, const OutputLevels& levels) {
    report("Wrote " + target.getFullPathName().toStdString() + " (" + name + ", " + std::to_string(channels) +
           " channels, " + formatNumber(sampleRate) + " Hz, " + encoding.describe() + ")");
    // Clipping turns the level line into a warning that suggests a float render.
    const auto line = levelReport(levels, encoding, "render with --bits 32 (float) to keep them");
    if (levels.clipped > 0)
        warn("warning: " + line);
    else
        report(line);
}

int renderRoomFile(const ParsedArguments& parsed, const juce::File& roomFile) {
    // A room render takes no space, --all or --stage.
    if (!parsed.operands.empty() || parsed.has("all") || parsed.has("stage"))
        throw UsageError("--room renders the room of its file: give no SPACE, --all or --stage");
    // Only room, output, bits and force may come with --room. Any render-setting option is refused
    // here.
    for (const auto& [name, value] : parsed.options)
        if (name != "room" && name != "output" && name != "bits" && name != "force")
            throw UsageError("--" + name +
                             " does not go with --room: the room file holds the render's settings");
    const auto output = parsed.last("output");
    if (!output)
        throw UsageError("give the file to write with -o FILE");
    const int bits = parsed.last("bits") ? parseBits(*parsed.last("bits")) : 32;
    const auto target = fileFromArgument(*output);
    const auto encoding = encodingFor(target, bits);
    // The room file is listed as an input so that the output cannot overwrite it.
    checkOutputPath(target, {.kind = OutputKind::Audio, .force = parsed.has("force"), .inputs = {roomFile}});
    const auto room = readRoomFile(roomFile);
    announce("rendering " + room.name);
    const auto render = room.toRender();
    const auto response = renderRoom(render);
    const auto levels = writeAudioFile(target, toAudioBuffer(response), response.sampleRate, encoding);
    // The rate reported is the one in the room file, because --rate is refused on this path.
    reportWritten(target, room.name, static_cast<int>(response.channels.size()), render.placement.sampleRate,
                  encoding, levels);
    return kSuccess;
}

void renderAll(CorvaneProcessor& processor, const juce::File& folder, double sampleRate, bool stage, int bits,
               bool force) {
    if (folder.existsAsFile())
        throw InputError(quotedPath(folder) + " is a file, not a folder");
    // A missing folder is made. An existing file at that path was refused above.
    if (!folder.isDirectory() && !folder.createDirectory())
        throw InputError("cannot make the folder " + quotedPath(folder));
    // Every output is checked before anything is rendered, so a refused name stops the run before
    // any file is written.
    for (int space = 0; space < kSpaceCount; ++space)
        checkOutputPath(folder.getChildFile(juce::String(spaceFileStem(space) + ".wav")),
                        {.kind = OutputKind::Audio, .force = force, .inputs = {}});

    // Requests are built on this thread from the processor. The workers read only these requests,
    // never the processor.
    std::vector<RenderRequest> requests;
    for (int space = 0; space < kSpaceCount; ++space)
        requests.push_back(requestFor(processor, space, sampleRate, stage));

    // The encoding comes from a ".wav" name because every file in the folder is written as WAV.
    const auto encoding = encodingFor(folder.getChildFile("response.wav"), bits);
    std::atomic<std::int64_t> clipped{0};
    Progress progress("render", "rendering all " + std::to_string(kSpaceCount) + " spaces", kSpaceCount,
                      Progress::Unit::Items);
    // next++ is an atomic fetch, so each index goes to exactly one thread.
    std::atomic<int> next{0};
    std::mutex errorMutex;
    std::exception_ptr firstError;
    const auto work = [&] {
        for (int space = next++; space < kSpaceCount; space = next++) {
            try {
                clipped +=
                    writeResponse(requests[static_cast<std::size_t>(space)],
                                  folder.getChildFile(juce::String(spaceFileStem(space) + ".wav")), encoding)
                        .clipped;
                progress.advance(1, spaceRow(space).name);
            } catch (...) {
                const std::lock_guard lock(errorMutex);
                if (!firstError)
                    firstError = std::current_exception();
                // Setting next to the count makes every thread stop after its current space. Only
                // the first exception is kept.
                next = kSpaceCount;
            }
        }
    };
    std::vector<std::thread> workers;
    // hardware_concurrency may return 0, so at least one thread is used.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    // One thread fewer than the number of cores is started, because the calling thread also runs
    // work.
    for (unsigned i = 1; i < cores; ++i)
        workers.emplace_back(work);
    work();
    for (auto& worker : workers)
        worker.join();
    // The error is rethrown only after every thread has been joined.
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
    // --room is dispatched before the other options are checked, so it applies its own rules to
    // them.
    if (const auto room = parsed.last("room"))
        return renderRoomFile(parsed, fileFromArgument(*room));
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

    const double sampleRate = renderRate(parsed);
    applyRenderSettings(parsed, processor);
    // Giving --stagewidth implies two stage sources.
    const bool stage = parsed.has("stage") || parsed.has(ids::stagewidth);
    const int bits = parsed.last("bits") ? parseBits(*parsed.last("bits")) : 32;

    if (all) {
        renderAll(processor, fileFromArgument(*all), sampleRate, stage, bits, parsed.has("force"));
        report("Wrote " + std::to_string(kSpaceCount) + " impulse responses to " +
               fileFromArgument(*all).getFullPathName().toStdString());
        return kSuccess;
    }

    // findSpace takes an index, a name or the start of a name.
    const int space = findSpace(parsed.operands.front());
    const auto target = fileFromArgument(*output);
    const auto encoding = encodingFor(target, bits);
    checkOutputPath(target, {.kind = OutputKind::Audio, .force = parsed.has("force"), .inputs = {}});
    const auto request = requestFor(processor, space, sampleRate, stage);
    // A request can come back with one source even when --stage was asked for. The render then
    // goes ahead with two channels.
    if (stage && !request.twoSources)
        warn("note: the legacy model has no stage sources; rendering one source");
    announce("rendering " + std::string(spaceRow(space).name));
    const auto levels = writeResponse(request, target, encoding);
    // Two sources give six channels (three stereo pairs) and one source gives two, matching the
    // request.
    reportWritten(target, std::string(spaceRow(space).name), request.twoSources ? 6 : 2, sampleRate, encoding,
                  levels);
    return kSuccess;
}

}  // namespace corvane::cli
