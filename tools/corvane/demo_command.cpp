/*
 * Runs the demo subcommand: makes a dry signal, plays it through three spaces on two threads,
 * renders and measures each space's response, and writes audio, text and PNG files into one
 * folder. runDemo checks every output name before writing anything, then writes dry.wav and sets
 * up one processor per space. The calling thread and one helper then take spaces from a shared
 * atomic counter. The analysis texts, charts and summary are written afterwards on the calling
 * thread. The first error from either thread is rethrown once both have finished.
 */
#include <atomic>
#include <chrono>
#include <cstdio>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "catalogue/spaces.h"
#include "parameters/room_texts.h"
#include "plugin/requested_response.h"
#include "tools/corvane/analysis_report.h"
#include "tools/corvane/audio_files.h"
#include "tools/corvane/command_line.h"
#include "tools/corvane/commands.h"
#include "tools/corvane/console.h"
#include "tools/corvane/decay_plot.h"
#include "tools/corvane/demo_signal.h"
#include "tools/corvane/offline_processing.h"
#include "tools/corvane/output_path.h"
#include "tools/corvane/progress.h"
#include "tools/corvane/space_lookup.h"

namespace corvane::cli {

namespace {

constexpr const char* kHelp = R"(Usage: corvane demo [--out DIR] [--force]

Lets you hear Corvane with nothing to bring: makes a short dry signal (a
plucked arpeggio, drums and a speech-like phrase, synthesised on the spot),
plays it through the reverb in three contrasting spaces (a bedroom, a concert
hall and a cathedral), and writes into corvane-demo/ in the current folder,
or into DIR:

  dry.wav                  the dry signal
  SPACE.wav                the dry signal played in the space
  SPACE-response.wav       the space's impulse response (six channels: two
                           stage sources, as the stereo signal is heard)
  SPACE-analysis.txt       the response's decay times, clarity and definition
  SPACE-decay.png          the response's energy-decay curves

Every audio file peaks at -3 dBFS or lower (a louder one is turned down).
Files already there with these names are replaced when they are what the
demo writes (audio, analysis, PNG image); anything else only with --force.

Options:
  --out DIR     the folder to write into (made if missing)
  -f, --force   replace files of these names whatever they hold
)";

/// Every file the demo writes leaves this much headroom: -3 dBFS.
constexpr float kHeadroomPeak = 0.7079f;

/// Longest first, so that two cores finish together.
constexpr const char* kDemoSpaces[] = {"Cathedral", "Concert hall", "Bedroom"};
// The analysis text states "48000 Hz" literally, so that text must change with this rate.
constexpr double kDemoRate = 48000.0;
constexpr int kDemoBlock = 512;
constexpr const char* kFolderName = "corvane-demo";

// Filled in stages: name, index, slug and processor are set before the threads start. playInSpace
// sets wetSeconds, response and analysis, and the summary reads them afterwards.
struct DemoSpace {
    const char* name;
    int index = 0;
    std::string slug;
    std::unique_ptr<CorvaneProcessor> processor;
    double wetSeconds = 0.0;
    ImpulseResponse response;
    ResponseAnalysis analysis;
};

/// The samples, turned down where they peak above -3 dBFS.
juce::AudioBuffer<float> withHeadroom(juce::AudioBuffer<float> samples) {
    // Only a peak above the headroom is scaled: a peak of 1.4 gets gain 0.7079 / 1.4 ≈ 0.506. A
    // quieter signal is never raised.
    const float peak = samples.getMagnitude(0, samples.getNumSamples());
    if (peak > kHeadroomPeak)
        samples.applyGain(kHeadroomPeak / peak);
    return samples;
}

/// Plays the dry signal in the space and renders and measures its response:
/// the work of one core, touching only its own processor and files.
void playInSpace(DemoSpace& space, const juce::AudioBuffer<float>& dry, const juce::File& folder) {
    // Each DemoSpace owns its processor, so the two threads never share one.
    const auto wet = processBuffer(*space.processor, dry, kDemoRate, kDemoBlock);
    writeFloatWav(folder.getChildFile(space.slug + ".wav"), withHeadroom(wet), kDemoRate);
    space.wetSeconds = wet.getNumSamples() / kDemoRate;

    // Renders from the parameters the scene setting gave this processor, passing the dry signal's
    // channel count.
    space.response = renderRequestedResponse(
        makeRenderRequest(space.processor->getParameterSet(), kDemoRate, dry.getNumChannels()));
    writeFloatWav(folder.getChildFile(space.slug + "-response.wav"),
                  withHeadroom(toAudioBuffer(space.response)), kDemoRate);
    space.analysis = analyseResponse(space.response);
}

/// Refuses, before any work, to write over a file of the demo's names that
/// it did not write.
void checkDemoFiles(const juce::File& folder, bool force) {
    // Each name is checked with its kind of file, which with force decides whether an existing
    // file may be replaced.
    const auto check = [&](const std::string& name, OutputKind kind) {
        checkOutputPath(folder.getChildFile(juce::String(name)),
                        {.kind = kind, .force = force, .inputs = {}});
    };
    check("dry.wav", OutputKind::Audio);
    for (const char* name : kDemoSpaces) {
        // Slugs come from the same findSpace and spaceSlug calls as runDemo's, so the names
        // checked are the names written.
        const auto slug = spaceSlug(findSpace(name));
        check(slug + ".wav", OutputKind::Audio);
        check(slug + "-response.wav", OutputKind::Audio);
        check(slug + "-analysis.txt", OutputKind::Analysis);
        check(slug + "-decay.png", OutputKind::Image);
    }
}

}  // namespace

std::string demoHelp() {
    return kHelp;
}

std::vector<OptionSpec> demoOptions() {
    return {{.name = "out", .takesValue = true}, {.name = "force", .shortName = 'f'}};
}

int runDemo(std::span<const std::string> arguments) {
    const auto parsed = parseArguments(arguments, demoOptions());
    if (parsed.has("help")) {
        std::fputs(demoHelp().c_str(), stdout);
        return kSuccess;
    }
    if (!parsed.operands.empty())
        throw UsageError("demo takes no operands (give the folder with --out DIR)");

    const auto started = std::chrono::steady_clock::now();
    const auto folder = fileFromArgument(parsed.last("out").value_or(kFolderName));
    if (folder.existsAsFile())
        throw InputError(quotedPath(folder) + " is a file; the demo writes into a folder of that name");
    if (!folder.isDirectory() && !folder.createDirectory())
        throw InputError("cannot make the folder " + quotedPath(folder));
    // All names are checked before dry.wav is written, so a refusal leaves an existing folder's
    // files as they were.
    checkDemoFiles(folder, parsed.has("force"));

    const auto dry = makeDemoSignal(kDemoRate);
    writeFloatWav(folder.getChildFile("dry.wav"), dry, kDemoRate);
    char playing[96];
    std::snprintf(playing, sizeof playing, "Playing %.1f s of a built-in dry signal in three spaces...",
                  dry.getNumSamples() / kDemoRate);
    report(playing);

    std::vector<DemoSpace> spaces;
    for (const char* name : kDemoSpaces) {
        // emplace_back may move earlier entries, so this reference is used only in this pass,
        // before any thread starts.
        DemoSpace& space = spaces.emplace_back();
        space.name = name;
        space.index = findSpace(name);
        space.slug = spaceSlug(space.index);
        space.processor = std::make_unique<CorvaneProcessor>();
        // The space is chosen by its catalogue index, given as the "scene" value.
        applySettings(*space.processor,
                      {.state = std::nullopt, .values = {{"scene", std::to_string(space.index)}}});
    }

    Progress progress("demo", "rendering and playing the cathedral, the concert hall and the bedroom",
                      static_cast<std::int64_t>(spaces.size()), Progress::Unit::Items);
    // Each post-increment of next yields a distinct index, so each space is played once by
    // whichever thread asks first. With three spaces the helper may take 0 while the caller takes
    // 1 and then 2. Both stop once an index reaches 3.
    std::atomic<std::size_t> next{0};
    std::mutex errorMutex;
    std::exception_ptr firstError;
    const auto work = [&] {
        for (std::size_t i = next++; i < spaces.size(); i = next++) {
            try {
                playInSpace(spaces[i], dry, folder);
                progress.advance(1, spaces[i].name);
            } catch (...) {
                const std::lock_guard lock(errorMutex);
                if (!firstError)
                    firstError = std::current_exception();
            }
        }
    };
    std::thread helper(work);
    work();
    helper.join();
    // Rethrown only after join, since the helper must not outlive spaces, dry or the lambda's
    // captures.
    if (firstError)
        std::rethrow_exception(firstError);

    std::vector<std::pair<std::string, std::string>> written{{"dry.wav", "the dry signal"}};
    std::string summary;
    char line[256];
    // In reverse, so the summary lists bedroom, concert hall, cathedral, the order the closing
    // line suggests listening in.
    for (auto it = spaces.rbegin(); it != spaces.rend(); ++it) {
        const auto& space = *it;
        const juce::String roomInfo = roomInfoText(space.index, 1.0f);
        writeTextFile(folder.getChildFile(space.slug + "-analysis.txt"),
                      kAnalysisTextStart + juce::String(space.name) + " (" + roomInfo + "), " +
                          juce::String(space.response.channels.size()) + " channels at 48000 Hz\n\n" +
                          analysisTable(space.analysis));
        writePng(folder.getChildFile(space.slug + "-decay.png"),
                 drawDecayCurves(space.analysis, "Energy decay of " + juce::String(space.name)));

        summary.append("\n").append(space.name).append(": ").append(roomInfo.toStdString());
        const auto& mid = space.analysis.bands;
        // The measured line appears only when the mid decay time and both bands' early decay
        // exist. The early decay printed is their mean, so 1.8 s and 2.2 s give 2.00 s.
        if (const auto decay = midDecayTime(space.analysis);
            decay && mid[3].edt.seconds && mid[4].edt.seconds) {
            std::snprintf(
                line, sizeof line,
                "\n  measured in its response: decay %.2f s (T30 at 500 Hz and 1 kHz), early decay %.2f s",
                *decay, (*mid[3].edt.seconds + *mid[4].edt.seconds) / 2.0);
            summary += line;
        }
        const std::string room = juce::String(space.name).toLowerCase().toStdString();
        written.push_back({space.slug + ".wav", "the dry signal in the " + room + ", " +
                                                    juce::String(space.wetSeconds, 1).toStdString() + " s"});
        written.push_back({space.slug + "-response.wav", "the " + room + "'s impulse response"});
        written.push_back({space.slug + "-analysis.txt", "its decay times, clarity and definition"});
        written.push_back({space.slug + "-decay.png", "its energy-decay curves"});
    }

    summary += "\n\nWrote into " + folder.getFullPathName().toStdString() + ":";
    for (const auto& [file, what] : written) {
        // Left-aligns file names in 26 columns so the descriptions line up.
        std::snprintf(line, sizeof line, "\n  %-26s %s", file.c_str(), what.c_str());
        summary += line;
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
    // The elapsed time, rounded to whole seconds, counts from before the folder was checked.
    std::snprintf(
        line, sizeof line,
        "\n\nDone in %.0f s. Listen to dry.wav, then to bedroom.wav, concert-hall.wav and cathedral.wav.",
        took.count());
    report(summary + line);
    return kSuccess;
}

}  // namespace corvane::cli
