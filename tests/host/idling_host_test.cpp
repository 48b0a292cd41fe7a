#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include "host/vst3_host.h"
#include "plugin/processor_probe.h"

namespace corvane::host {
namespace {

constexpr double rate = 48000.0;
constexpr int blockSize = 512;

/// Noise, a long silence, noise again and a little silence, through a
/// processor as the host calls it; the left and right outputs of each block.
std::vector<float> soundSilenceSound(juce::AudioProcessor& processor,
                                     const std::function<void()>& afterBlock) {
    juce::Random random(29);
    juce::AudioBuffer<float> buffer(2, blockSize);
    juce::MidiBuffer midi;
    std::vector<float> out;
    const auto blocks = [](double seconds) { return static_cast<int>(seconds * rate) / blockSize; };
    for (const auto& [seconds, sound] :
         {std::pair{0.5, true}, std::pair{5.0, false}, std::pair{0.5, true}, std::pair{0.5, false}})
        for (int b = 0; b < blocks(seconds); ++b) {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < blockSize; ++i)
                    buffer.setSample(c, i, sound ? (random.nextFloat() - 0.5f) * 0.5f : 0.0f);
            processor.processBlock(buffer, midi);
            afterBlock();
            for (int c = 0; c < 2; ++c)
                out.insert(out.end(), buffer.getReadPointer(c), buffer.getReadPointer(c) + blockSize);
        }
    return out;
}

// The bundle as a host runs it rests through the silence (as the processor
// does, which this process runs too) and plays the sound after it in the very
// bits of a processor that worked throughout.
TEST(HostedIdling, RestingOnSilenceKeepsEveryBit) {
    auto plugin = loadPlugin(rate, blockSize);
    ASSERT_NE(plugin, nullptr);
    juce::AudioProcessor::BusesLayout buses;
    buses.inputBuses.add(juce::AudioChannelSet::stereo());
    buses.outputBuses.add(juce::AudioChannelSet::stereo());
    ASSERT_TRUE(plugin->setBusesLayout(buses));
    plugin->prepareToPlay(rate, blockSize);
    const auto hosted = soundSilenceSound(*plugin, [] {});
    plugin->releaseResources();

    CorvaneProcessor resting, working;
    ProcessorProbe restingProbe{resting}, workingProbe{working};
    workingProbe.neverSkipWork();
    resting.prepareToPlay(rate, blockSize);
    working.prepareToPlay(rate, blockSize);
    bool rested = false;
    EXPECT_TRUE(soundSilenceSound(resting, [&] { rested |= restingProbe.resting(); }) == hosted);
    EXPECT_TRUE(rested);
    const auto worked = soundSilenceSound(working, [] {});
    ASSERT_EQ(worked.size(), hosted.size());
    EXPECT_EQ(std::memcmp(worked.data(), hosted.data(), hosted.size() * sizeof(float)), 0);
}

}  // namespace
}  // namespace corvane::host
