#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <vector>

#include "host/vst3_host.h"
#include "support/message_pump.h"

namespace corvane::host {
namespace {

constexpr int kOwnParameters = 35;
constexpr int kCategory = 13;

/// The plug-in's own parameters as the host sees them (the framework's client
/// adds bypass and program parameters after them).
std::vector<float> parameterValues(juce::AudioPluginInstance& plugin) {
    std::vector<float> values;
    for (int i = 0; i < kOwnParameters; ++i)
        values.push_back(plugin.getParameters().getUnchecked(i)->getValue());
    return values;
}

/// Plays one block, as a host does between a user's edits and a save.
void playBlock(juce::AudioPluginInstance& plugin) {
    juce::AudioBuffer<float> buffer(2, 512);
    buffer.clear();
    juce::MidiBuffer midi;
    plugin.processBlock(buffer, midi);
}

/// A host's state blob whose plug-in part is the given bytes.
juce::MemoryBlock hostStateCarrying(const juce::MemoryBlock& pluginBytes) {
    juce::XmlElement state("VST3PluginState");
    state.createNewChildElement("IComponent")->addTextElement(pluginBytes.toBase64Encoding());
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary(state, block);
    return block;
}

TEST(HostState, FreshInstanceRestoresEveryParameter) {
    auto original = loadPlugin();
    ASSERT_NE(original, nullptr);
    original->prepareToPlay(48000.0, 512);
    const auto& parameters = original->getParameters();
    // Space, distance, mix, width, model version, tail modulation, ducking,
    // freeze, stereo input, stage width.
    const std::pair<int, float> edits[] = {{0, 42.0f / 189.0f}, {1, 0.8f},  {6, 0.25f},  {8, 0.7f},
                                           {12, 1.0f},          {18, 0.4f}, {21, 0.75f}, {31, 1.0f},
                                           {33, 0.5f},          {34, 0.9f}};
    for (const auto& [index, value] : edits)
        parameters[index]->setValueNotifyingHost(value);
    playBlock(*original);
    // The space's handles follow "Space" on the message thread, as the
    // host's loop runs it between the edits and the save.
    const auto* category = parameters[kCategory];
    ASSERT_TRUE(testing::pumpMessagesUntil([&] { return category->getValue() > 0.0f; }));
    const auto expected = parameterValues(*original);
    for (const auto& [index, value] : edits)
        ASSERT_NE(expected[static_cast<size_t>(index)], parameters[index]->getDefaultValue()) << index;

    juce::MemoryBlock saved;
    original->getStateInformation(saved);
    original->releaseResources();

    auto restored = loadPlugin();
    ASSERT_NE(restored, nullptr);
    restored->setStateInformation(saved.getData(), static_cast<int>(saved.getSize()));
    const auto values = parameterValues(*restored);
    ASSERT_EQ(values.size(), expected.size());
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_FLOAT_EQ(values[i], expected[i])
            << restored->getParameters()[static_cast<int>(i)]->getName(64);
}

/// A host reopening a project: the instance gets back the state it saved.
void roundTrip(juce::AudioPluginInstance& plugin, const juce::MemoryBlock& state) {
    plugin.setStateInformation(state.getData(), static_cast<int>(state.getSize()));
}

// A host may set a switch or a choice to any value between 0 and 1 (a
// validator sets 0.314). What the host reads back after a save and restore is
// the value the parameter means: exactly 0 or 1 for a switch, exactly a step
// for a choice or an integer, however far the host's value lay from it.
TEST(HostState, SwitchesAndChoicesReadBackTheStepTheyMean) {
    auto plugin = loadPlugin();
    ASSERT_NE(plugin, nullptr);
    plugin->prepareToPlay(48000.0, 512);
    const auto& parameters = plugin->getParameters();
    int switches = 0;
    for (int i = 0; i < kOwnParameters; ++i) {
        auto* parameter = parameters[i];
        const auto name = parameter->getName(64);
        const bool isSwitch = name == "Freeze" || name == "Random space";
        if (!isSwitch && !parameter->isDiscrete())
            continue;
        SCOPED_TRACE(name.toStdString());
        switches += isSwitch ? 1 : 0;
        const float steps = isSwitch ? 1.0f : static_cast<float>(parameter->getNumSteps() - 1);
        // A step as the plug-in computes it in single precision.
        const auto isAStep = [steps](float value) {
            return std::abs(value * steps - std::round(value * steps)) < 1e-4f;
        };

        parameter->setValueNotifyingHost(0.314f);
        playBlock(*plugin);
        juce::MemoryBlock saved;
        plugin->getStateInformation(saved);
        roundTrip(*plugin, saved);
        const float meant = parameter->getValue();
        EXPECT_TRUE(isAStep(meant)) << meant;
        if (isSwitch) {
            EXPECT_EQ(meant, 0.0f);
        }

        parameter->setValueNotifyingHost(0.9f);
        playBlock(*plugin);
        roundTrip(*plugin, saved);
        EXPECT_EQ(parameter->getValue(), meant);
    }
    EXPECT_EQ(switches, 2);  // "Freeze" and "Random space"
    plugin->releaseResources();
}

TEST(HostState, ForeignBlobsChangeNothing) {
    juce::MemoryBlock randomBytes(4096);
    juce::Random random(7);
    random.fillBitsRandomly(randomBytes.getData(), randomBytes.getSize());

    juce::XmlElement otherRoot("OTHERPLUGIN");
    otherRoot.setAttribute("stateVersion", 2);
    auto* param = otherRoot.createNewChildElement("PARAM");
    param->setAttribute("id", "scene");
    param->setAttribute("value", 42);
    juce::MemoryBlock otherRootBlock;
    juce::AudioProcessor::copyXmlToBinary(otherRoot, otherRootBlock);

    const struct {
        const char* name;
        juce::MemoryBlock blob;
    } cases[] = {
        {"random bytes", randomBytes},
        {"an empty blob", {}},
        {"random bytes for the plug-in", hostStateCarrying(randomBytes)},
        {"an empty plug-in state", hostStateCarrying({})},
        {"XML with another root for the plug-in", hostStateCarrying(otherRootBlock)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto plugin = loadPlugin();
        ASSERT_NE(plugin, nullptr);
        plugin->prepareToPlay(48000.0, 512);
        plugin->getParameters()[1]->setValueNotifyingHost(0.9f);
        plugin->getParameters()[21]->setValueNotifyingHost(0.5f);
        playBlock(*plugin);
        juce::MemoryBlock before;
        plugin->getStateInformation(before);
        const auto valuesBefore = parameterValues(*plugin);

        plugin->setStateInformation(c.blob.getData(), static_cast<int>(c.blob.getSize()));
        playBlock(*plugin);
        EXPECT_EQ(parameterValues(*plugin), valuesBefore);
        juce::MemoryBlock after;
        plugin->getStateInformation(after);
        EXPECT_EQ(after, before);
        plugin->releaseResources();
    }
}

}  // namespace
}  // namespace corvane::host
