#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "host/vst3_host.h"
#include "support/host_audio.h"

namespace corvane::host {
namespace {

/// What the host hears of the plug-in besides parameter values.
struct HostDisplay : juce::AudioProcessorListener {
    void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails& details) override {
        if (details.programChanged)
            ++restarts;
    }
    std::atomic<int> restarts{0};
};

// After a change of space the bundle calls restartComponent on the host's
// component handler (JUCE's host turns any restart into a program change
// for its listeners, and a restart with no flags into none): with
// kParamValuesChanged, so that the host reads every value and its text again,
// the program following the space.
TEST(Vst3HostTextNotice, AChangeOfSpaceMakesTheHostReadTheTextsAgain) {
    auto plugin = loadPlugin(48000.0, 256);
    ASSERT_NE(plugin, nullptr);
    auto* space = parameterNamed(*plugin, "Space");
    auto* roomInfo = parameterNamed(*plugin, "Room info");
    auto* program = parameterNamed(*plugin, "Program");
    ASSERT_TRUE(space != nullptr && roomInfo != nullptr && program != nullptr);
    plugin->prepareToPlay(48000.0, 256);
    juce::AudioBuffer<float> buffer(2, 256);
    juce::MidiBuffer midi;
    auto process = [&] {
        buffer.clear();
        plugin->processBlock(buffer, midi);
    };
    process();
    testing::pumpMessages(std::chrono::milliseconds(200));

    HostDisplay host;
    plugin->addListener(&host);
    constexpr int anechoicChamber = 111;
    space->setValueNotifyingHost(static_cast<float>(anechoicChamber) / 189.0f);
    process();
    for (int wait = 0; wait < 50 && host.restarts.load() == 0; ++wait)
        testing::pumpMessages(std::chrono::milliseconds(100));

    EXPECT_GE(host.restarts.load(), 1);
    EXPECT_EQ(juce::roundToInt(program->getValue() * 189.0f), anechoicChamber);
    EXPECT_EQ(roomInfo->getCurrentValueAsText(), "6.0 by 7.0 by 5.0 metres, 66 millisecond decay");
    plugin->removeListener(&host);
    plugin->releaseResources();
}

}  // namespace
}  // namespace corvane::host
