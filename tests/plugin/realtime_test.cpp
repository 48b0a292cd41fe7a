#include <gtest/gtest.h>

#include <atomic>

#include "catalogue/categories.h"
#include "catalogue/spaces.h"
#include "parameters/ids.h"
#include "plugin/processor.h"
#include "support/host_audio.h"

namespace corvane {
namespace {

/// Counts the parameter changes the host hears of off the message thread.
struct HostListener : juce::AudioProcessorListener {
    std::atomic<int> offTheMessageThread{0};
    void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override {
        if (!juce::MessageManager::getInstance()->isThisTheMessageThread())
            ++offTheMessageThread;
    }
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
};

// processBlock takes no lock and allocates nothing, the framework's code
// included, through everything that once did: requests that wake the render
// thread, the first block after preparing, changes of category, of the
// space in it and presses of "Random space". The
// host hears of the parameters the plug-in sets on the message thread only.
TEST(Realtime, ProcessBlockNeitherLocksNorAllocatesNorTellsTheHost) {
    CorvaneProcessor processor;
    auto& state = processor.getParameterState();
    auto& space = *state.getParameter(ids::scene);
    auto& category = *state.getParameter(ids::category);
    auto& position = *state.getParameter(ids::categoryposition);
    auto& random = *state.getParameter(ids::randomspace);
    const auto plain = [](juce::RangedAudioParameter& parameter) {
        return juce::roundToInt(parameter.convertFrom0to1(parameter.getValue()));
    };
    HostListener host;
    static_cast<juce::AudioProcessor&>(processor).addListener(&host);
    processor.prepareToPlay(48000.0, 256);

    testing::AudioThread audio(processor, {.blockSizes = {256, 100, 1}});
    testing::edit(category, category.convertTo0to1(2.0f));
    ASSERT_TRUE(testing::pumpMessagesUntil([&] { return plain(space) == spacesInCategory(2).front(); }));
    testing::edit(position, position.convertTo0to1(3.0f));
    ASSERT_TRUE(testing::pumpMessagesUntil([&] { return plain(space) == spacesInCategory(2)[3]; }));
    const int before = plain(space);
    testing::edit(random, 1.0f);
    ASSERT_TRUE(
        testing::pumpMessagesUntil([&] { return plain(space) != before && random.getValue() < 0.5f; }));
    testing::edit(*state.getParameter(ids::distance), 0.8f);
    audio.playFor(40);
    audio.stop();
    static_cast<juce::AudioProcessor&>(processor).removeListener(&host);

    EXPECT_EQ(host.offTheMessageThread.load(), 0);
    testing::expectSoundAndRealtimeSafe(audio, [](const auto&) { return true; });
}

}  // namespace
}  // namespace corvane
