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
#include "tools/corvane/decay_plot.h"
#include "tools/corvane/demo_signal.h"
#include "tools/corvane/offline_processing.h"
#include "tools/corvane/progress.h"
#include "tools/corvane/space_lookup.h"

namespace corvane::cli {

namespace {

constexpr const char* kHelp = R"(Usage: corvane demo

Lets you hear Corvane with nothing to bring: makes a short dry signal (a
plucked arpeggio, drums and a speech-like phrase, synthesised on the spot),
plays it through the reverb in three contrasting spaces (a bedroom, a concert
hall and a cathedral), and writes into corvane-demo/ in the current folder:

  dry.wav                  the dry signal
  SPACE.wav                the dry signal played in the space
  SPACE-response.wav       the space's impulse response (six channels: two
                           stage sources, as the stereo signal is heard)
  SPACE-analysis.txt       the response's decay times, clarity and definition
  SPACE-decay.png          the response's energy-decay curves

Files already there with these names are replaced.
)";

/// Longest first, so that two cores finish together.
constexpr const char* kDemoSpaces[] = {"Cathedral", "Concert hall", "Bedroom"};
constexpr double kDemoRate = 48000.0;
constexpr int kDemoBlock = 512;
constexpr const char* kFolderName = "corvane-demo";

struct DemoSpace {
    const char* name;
    int index = 0;
    std::string slug;
    std::unique_ptr<CorvaneProcessor> processor;
    double wetSeconds = 0.0;
    ImpulseResponse response;
    ResponseAnalysis analysis;
};

/// Plays the dry signal in the space and renders and measures its response:
/// the work of one core, touching only its own processor and files.
void playInSpace(DemoSpace& space, const juce::AudioBuffer<float>& dry, const juce::File& folder) {
    const auto wet = processBuffer(*space.processor, dry, kDemoRate, kDemoBlock);
    writeFloatWav(folder.getChildFile(space.slug + ".wav"), wet, kDemoRate);
    space.wetSeconds = wet.getNumSamples() / kDemoRate;

    space.response = renderRequestedResponse(
        makeRenderRequest(space.processor->getParameterState(), kDemoRate, dry.getNumChannels()));
    writeFloatWav(folder.getChildFile(space.slug + "-response.wav"), toAudioBuffer(space.response),
                  kDemoRate);
    space.analysis = analyseResponse(space.response);
}

}  // namespace

int runDemo(std::span<const std::string> arguments) {
    const auto parsed = parseArguments(arguments, {});
    if (parsed.has("help")) {
        std::fputs(kHelp, stdout);
        return kSuccess;
    }
    if (!parsed.operands.empty())
        throw UsageError("demo takes no operands");

    const auto started = std::chrono::steady_clock::now();
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile(kFolderName);
    if (folder.existsAsFile())
        throw InputError(quotedPath(folder) + " is a file; the demo writes into a folder of that name");
    if (!folder.isDirectory() && !folder.createDirectory())
        throw InputError("cannot make the folder " + quotedPath(folder));

    const auto dry = makeDemoSignal(kDemoRate);
    writeFloatWav(folder.getChildFile("dry.wav"), dry, kDemoRate);
    std::printf("Playing %.1f s of a built-in dry signal in three spaces...\n",
                dry.getNumSamples() / kDemoRate);
    std::fflush(stdout);

    std::vector<DemoSpace> spaces;
    for (const char* name : kDemoSpaces) {
        DemoSpace& space = spaces.emplace_back();
        space.name = name;
        space.index = findSpace(name);
        space.slug = spaceSlug(space.index);
        space.processor = std::make_unique<CorvaneProcessor>();
        applySettings(*space.processor,
                      {.state = std::nullopt, .values = {{"scene", std::to_string(space.index)}}});
    }

    Progress progress("demo", static_cast<std::int64_t>(spaces.size()), Progress::Unit::Items);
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
    if (firstError)
        std::rethrow_exception(firstError);

    std::vector<std::pair<std::string, std::string>> written{{"dry.wav", "the dry signal"}};
    std::printf("\n");
    for (auto it = spaces.rbegin(); it != spaces.rend(); ++it) {
        const auto& space = *it;
        const juce::String roomInfo = roomInfoText(space.index, 1.0f);
        writeTextFile(folder.getChildFile(space.slug + "-analysis.txt"),
                      "Impulse response of " + juce::String(space.name) + " (" + roomInfo + "), " +
                          juce::String(space.response.channels.size()) + " channels at 48000 Hz\n\n" +
                          analysisTable(space.analysis));
        writePng(folder.getChildFile(space.slug + "-decay.png"),
                 drawDecayCurves(space.analysis, "Energy decay of " + juce::String(space.name)));

        std::printf("%s: %s\n", space.name, roomInfo.toRawUTF8());
        const auto& mid = space.analysis.bands;
        if (const auto decay = midDecayTime(space.analysis);
            decay && mid[3].earlyDecayTime && mid[4].earlyDecayTime)
            std::printf(
                "  measured in its response: decay %.2f s (T30 at 500 Hz and 1 kHz), early decay %.2f s\n",
                *decay, (*mid[3].earlyDecayTime + *mid[4].earlyDecayTime) / 2.0);
        const std::string room = juce::String(space.name).toLowerCase().toStdString();
        written.push_back({space.slug + ".wav", "the dry signal in the " + room + ", " +
                                                    juce::String(space.wetSeconds, 1).toStdString() + " s"});
        written.push_back({space.slug + "-response.wav", "the " + room + "'s impulse response"});
        written.push_back({space.slug + "-analysis.txt", "its decay times, clarity and definition"});
        written.push_back({space.slug + "-decay.png", "its energy-decay curves"});
    }

    std::printf("\nWrote into %s:\n", folder.getFullPathName().toRawUTF8());
    for (const auto& [file, what] : written)
        std::printf("  %-26s %s\n", file.c_str(), what.c_str());
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
    std::printf(
        "\nDone in %.0f s. Listen to dry.wav, then to bedroom.wav, concert-hall.wav and cathedral.wav.\n",
        took.count());
    return kSuccess;
}

}  // namespace corvane::cli
