#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "catalogue/categories.h"
#include "catalogue/spaces.h"
#include "host/vst3_host.h"
#include "host/wrapper_work.h"
#include "support/host_audio.h"

namespace corvane::host {
namespace {

/// The step a hosted parameter stands at.
int stepOf(const juce::AudioProcessorParameter& parameter) {
    return juce::roundToInt(parameter.getValue() * static_cast<float>(parameter.getNumSteps() - 1));
}

/// Sets a hosted parameter to a step, as a user's edit on the message thread.
void editStep(juce::AudioProcessorParameter& parameter, int step) {
    testing::edit(parameter, static_cast<float>(step) / static_cast<float>(parameter.getNumSteps() - 1));
}

// Through the bundle as a host plays it, the plug-in's processBlock takes no
// lock and allocates nothing through what once did (the first blocks after
// preparing, changes of the space's handles, requests that wake the render
// thread), while the host sees the handles followed; only the wrappers' own
// locks are taken around it.
TEST(HostRealtime, ProcessBlockTakesNoLockThroughChangesOfSpace) {
    auto plugin = loadPlugin(48000.0, 256);
    ASSERT_NE(plugin, nullptr);
    auto* space = parameterNamed(*plugin, "Space");
    auto* category = parameterNamed(*plugin, "Category");
    auto* position = parameterNamed(*plugin, "Space in category");
    auto* random = parameterNamed(*plugin, "Random space");
    auto* distance = parameterNamed(*plugin, "Distance");
    ASSERT_TRUE(space && category && position && random && distance);

    plugin->prepareToPlay(48000.0, 256);
    testing::AudioThread audio(*plugin, {.blockSizes = {256, 100, 1}});
    editStep(*category, 2);
    EXPECT_TRUE(testing::pumpMessagesUntil([&] { return stepOf(*space) == spacesInCategory(2).front(); }));
    const int before = stepOf(*space);
    testing::edit(*random, 1.0f);
    EXPECT_TRUE(
        testing::pumpMessagesUntil([&] { return stepOf(*space) != before && random->getValue() < 0.5f; }));
    testing::edit(*distance, 0.8f);
    audio.playFor(40);
    audio.stop();

    testing::LockTally locks;
    testing::expectSoundAndRealtimeSafe(audio, isPluginAllocation, isWrapperLockAroundProcessBlock);
    locks.add(audio, [](const auto&) { return std::string{}; });
    plugin->releaseResources();
}

}  // namespace
}  // namespace corvane::host
