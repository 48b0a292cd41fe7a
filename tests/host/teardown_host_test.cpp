#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/native/juce_EventLoopInternal_linux.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "catalogue/spaces.h"
#include "host/vst3_host.h"
#include "support/audio_checks.h"
#include "support/host_audio.h"

namespace corvane::host {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

/// The descriptors the host's event loop polls, sorted: the host's own and,
/// while an instance lives, the plug-in's (its message queue, its display
/// connection), which the plug-in registers through the host's run loop.
std::vector<int> polledDescriptors() {
    auto descriptors = juce::LinuxEventLoopInternal::getRegisteredFds();
    std::sort(descriptors.begin(), descriptors.end());
    return descriptors;
}

/// Waits until one of the descriptors has something to read.
bool waitUntilReadable(const std::vector<int>& descriptors) {
    std::vector<pollfd> polled;
    for (const int descriptor : descriptors)
        polled.push_back({.fd = descriptor, .events = POLLIN, .revents = 0});
    return !polled.empty() && poll(polled.data(), polled.size(), 60'000) > 0;
}

// What a validator does with an instance, the way it does it: programs changed
// in a burst while the audio runs and renders are under way, a release and a
// prepare at another rate and block size, a state saved and restored, the
// editor opened and closed, and then the instance deleted from the host's
// message loop. The plug-in's descriptors are polled by that loop: when one of
// them is ready in the same round as the host's message that deletes the last
// instance, the module is unloaded and the host's run loop goes with the last
// host context, while the loop still holds the plug-in descriptor's callback
// for that round. That callback must not run on what was freed, and the
// plug-in must leave no descriptor registered behind.
TEST(HostTeardown, AnInstanceDeletedFromTheHostsMessageLoopLeavesNothingBehind) {
    // The host's own display connection, which its first window opens, is
    // the host's before any plug-in comes.
    juce::Component hostWindow;
    hostWindow.addToDesktop(0);
    const auto hostDescriptors = polledDescriptors();
    juce::Random random(0x7dfba18);
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        auto plugin = loadPlugin(48000.0, 512);
        ASSERT_NE(plugin, nullptr);
        ASSERT_TRUE(plugin->setBusesLayout(
            testing::busesLayout(juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo())));
        plugin->prepareToPlay(48000.0, 512);
        {
            testing::AudioThread audio(*plugin, {.sampleRate = 48000.0, .blockSizes = {512, 64}});
            for (int change = 0; change < 24; ++change) {
                plugin->setCurrentProgram(random.nextInt(kSpaceCount));
                audio.playFor(1);
            }
            audio.stop();
        }
        plugin->releaseResources();
        plugin->prepareToPlay(96000.0, 128);

        juce::MemoryBlock state;
        plugin->getStateInformation(state);
        plugin->setStateInformation(state.getData(), static_cast<int>(state.getSize()));

        {
            std::unique_ptr<juce::AudioProcessorEditor> editor(plugin->createEditorIfNeeded());
            ASSERT_NE(editor, nullptr);
            editor->addToDesktop(0);
            editor->setVisible(true);
            testing::pumpMessages(0ms);
            plugin->editorBeingDeleted(editor.get());
        }

        plugin->setCurrentProgram(random.nextInt(kSpaceCount));
        auto pluginDescriptors = polledDescriptors();
        std::erase_if(pluginDescriptors, [&](int descriptor) {
            return std::binary_search(hostDescriptors.begin(), hostDescriptors.end(), descriptor);
        });
        ASSERT_FALSE(pluginDescriptors.empty()) << "the plug-in registered no descriptor with the host";
        // The plug-in's timers post to its queue: once a descriptor of the
        // plug-in is ready, the host's message that deletes the instance is
        // dispatched in the same round as the plug-in's callback.
        ASSERT_TRUE(waitUntilReadable(pluginDescriptors));
        bool deleted = false;
        juce::MessageManager::callAsync([&] {
            plugin.reset();
            deleted = true;
        });
        const auto deadline = Clock::now() + 60s;
        while (!deleted && Clock::now() < deadline)
            testing::pumpMessages(1ms);
        ASSERT_TRUE(deleted);
        testing::pumpMessages(0ms);
        EXPECT_EQ(polledDescriptors(), hostDescriptors);
    }
}

}  // namespace
}  // namespace corvane::host
