#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "host/vst3_host.h"
#include "support/message_pump.h"

namespace corvane::host {
namespace {

// The host asks the bundle for the phrase of a normalised value.
TEST(Vst3ValueTexts, HostHearsThePhrases) {
    auto plugin = loadPlugin();
    ASSERT_NE(plugin, nullptr);
    struct Case {
        const char* name;
        float normalised;
        const char* text;
    };
    const Case cases[] = {
        {"Listener angle", 0.75f, "90 degrees left"},
        {"Listener angle", 0.0f, "facing away"},
        {"Mix", 0.5f, "50 percent wet, source placed in the room"},
        {"Pre-delay sync", 9.0f / 16.0f, "Eighth note, 250.0 milliseconds"},
        {"Source directivity", 0.0f, "as the space is built"},
        {"Freeze", 1.0f, "holding the tail"},
        {"Random space", 0.0f, "press to jump to a random space"},
        {"Space in category", 0.0f, "1 of 26, Bedroom"},
        {"Distance", 0.35f, "1.4 m, into the reverberant field"},
        {"Room size", 0.0f, "25 percent, 1.0 by 0.9 by 0.6 metres"},
        {"Room info", 0.0f, "4.0 by 3.6 by 2.5 metres, 0.33 second decay"},
    };
    for (const Case& c : cases) {
        auto* parameter = parameterNamed(*plugin, c.name);
        ASSERT_NE(parameter, nullptr) << c.name;
        EXPECT_EQ(parameter->getText(c.normalised, 128), c.text) << c.name;
    }
    auto* decay = parameterNamed(*plugin, "Decay");
    ASSERT_NE(decay, nullptr);
    EXPECT_EQ(decay->getCurrentValueAsText(), "100 percent, 0.33 second decay");
}

// The room texts describe the space of the last processed block, and the
// handles of the space selection follow the space on the message thread.
TEST(Vst3ValueTexts, RoomTextsFollowTheProcessedSpace) {
    auto plugin = loadPlugin(48000.0, 256);
    ASSERT_NE(plugin, nullptr);
    auto* space = parameterNamed(*plugin, "Space");
    auto* roomInfo = parameterNamed(*plugin, "Room info");
    auto* category = parameterNamed(*plugin, "Category");
    ASSERT_TRUE(space != nullptr && roomInfo != nullptr && category != nullptr);
    plugin->prepareToPlay(48000.0, 256);
    juce::AudioBuffer<float> buffer(2, 256);
    juce::MidiBuffer midi;
    auto process = [&] {
        buffer.clear();
        plugin->processBlock(buffer, midi);
    };
    process();

    constexpr int anechoicChamber = 111;
    space->setValueNotifyingHost(static_cast<float>(anechoicChamber) / 189.0f);
    process();
    EXPECT_EQ(roomInfo->getCurrentValueAsText(), "6.0 by 7.0 by 5.0 metres, 66 millisecond decay");
    // The handles follow on the plug-in's message thread, which the host's
    // message loop runs.
    testing::pumpMessagesUntil([&] { return category->getCurrentValueAsText() == "Unusual, 12 spaces"; });
    EXPECT_EQ(category->getCurrentValueAsText(), "Unusual, 12 spaces");
    plugin->releaseResources();
}

}  // namespace
}  // namespace corvane::host
