/*
 * Checks the built bundle from outside, the way a host sees it: the factory's description, the
 * hosted parameters' names, texts and defaults, the programs, the bus layouts it accepts, and that
 * a mono impulse reaches both outputs. Each test loads its own instance through loadPlugin, so no
 * state passes between tests.
 */
#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "host/vst3_host.h"
#include "support/audio_checks.h"

namespace corvane::host {
namespace {

TEST(Vst3Bundle, FactoryDescribesTheEffect) {
    // On a failed read describeBundle gives an empty description, so every field below then
    // mismatches after the failure that explains why.
    const auto description = describeBundle();
    EXPECT_EQ(description.name, "Corvane");
    EXPECT_EQ(description.manufacturerName, "Ondrelle");
    EXPECT_EQ(description.version, "1.1.0");
    EXPECT_EQ(description.category, "Fx|Reverb");
    EXPECT_EQ(description.pluginFormatName, "VST3");
    EXPECT_FALSE(description.isInstrument);
}

TEST(Vst3Bundle, ParametersAsTheHostSeesThem) {
    auto plugin = loadPlugin();
    ASSERT_NE(plugin, nullptr);
    const auto& parameters = plugin->getParameters();
    // Index i here must name hosted parameter i: the order is what hosts and saved automation see.
    const char* names[] = {"Space",
                           "Distance",
                           "Room size",
                           "Decay",
                           "Listener angle",
                           "Listening mode",
                           "Mix",
                           "Pre-delay",
                           "Width",
                           "Low cut",
                           "High cut",
                           "Output",
                           "Model version",
                           "Category",
                           "Space in category",
                           "Room info",
                           "Character",
                           "Pre-delay sync",
                           "Tail modulation",
                           "Tail modulation rate",
                           "Crossfeed",
                           "Ducking",
                           "Ducking threshold",
                           "Ducking release",
                           "Diffusion",
                           "Tail damping",
                           "Early late balance",
                           "Listener height",
                           "Source elevation",
                           "Source directivity",
                           "Head size",
                           "Freeze",
                           "Random space",
                           "Stereo input",
                           "Stage width"};
    // The framework's VST3 client adds its own bypass and program-change
    // parameters after ours.
    ASSERT_EQ(parameters.size(), 37);
    // Only our 35 are checked; indexes 35 and 36 are the framework's bypass and program-change
    // parameters, whose names are not checked.
    for (int i = 0; i < 35; ++i)
        EXPECT_EQ(parameters[i]->getName(1024), names[i]) << i;
    EXPECT_EQ(parameters[0]->getCurrentValueAsText(), "Rooms: Bedroom");
    // Index 13 is Category, which names the Space parameter's category with its space count.
    EXPECT_EQ(parameters[13]->getCurrentValueAsText(), "Rooms, 26 spaces");
    EXPECT_EQ(parameters[33]->getCurrentValueAsText(), "two sources, left and right on a stage");
    // Defaults as normalised values: distance 0.35 on 0..1, stage width 60 on 0..120.
    EXPECT_NEAR(parameters[1]->getDefaultValue(), 0.35f, 1e-6f);
    EXPECT_NEAR(parameters[34]->getDefaultValue(), 0.5f, 1e-6f);
}

TEST(Vst3Bundle, ProgramsAreTheSpaces) {
    auto plugin = loadPlugin();
    ASSERT_NE(plugin, nullptr);
    // The programs run 0 to 189, and program 0's name matches the Space parameter's default text
    // checked in the test above.
    ASSERT_EQ(plugin->getNumPrograms(), 190);
    EXPECT_EQ(plugin->getProgramName(0), "Rooms: Bedroom");
    EXPECT_EQ(plugin->getProgramName(189), "Outdoor: Slot canyon");
}

TEST(Vst3Bundle, BusLayouts) {
    auto plugin = loadPlugin();
    ASSERT_NE(plugin, nullptr);
    using Set = juce::AudioChannelSet;
    const auto layout = testing::busesLayout;
    EXPECT_EQ(plugin->getBus(true, 0)->getName(), "Input");
    EXPECT_EQ(plugin->getBus(false, 0)->getName(), "Output");
    EXPECT_TRUE(plugin->checkBusesLayoutSupported(layout(Set::stereo(), Set::stereo())));
    EXPECT_TRUE(plugin->checkBusesLayoutSupported(layout(Set::mono(), Set::stereo())));
    // The output must be stereo: a mono output is refused even with a mono input, and 5.1 on both
    // sides is refused too.
    EXPECT_FALSE(plugin->checkBusesLayoutSupported(layout(Set::mono(), Set::mono())));
    EXPECT_FALSE(plugin->checkBusesLayoutSupported(layout(Set::create5point1(), Set::create5point1())));
    EXPECT_FALSE(plugin->acceptsMidi());
    EXPECT_FALSE(plugin->producesMidi());
}

TEST(Vst3Bundle, MonoInputReachesBothOutputs) {
    auto plugin = loadPlugin();
    ASSERT_NE(plugin, nullptr);
    juce::AudioProcessor::BusesLayout buses;
    buses.inputBuses.add(juce::AudioChannelSet::mono());
    buses.outputBuses.add(juce::AudioChannelSet::stereo());
    // The layout has to be set before prepareToPlay, which sizes the processing for it.
    ASSERT_TRUE(plugin->setBusesLayout(buses));
    plugin->prepareToPlay(48000.0, 256);
    // Zero reported latency means the output is not delayed against the dry input.
    EXPECT_EQ(plugin->getLatencySamples(), 0);

    juce::AudioBuffer<float> buffer(2, 256);
    buffer.clear();
    // A unit impulse on channel 0 only, the single mono input; the buffer has two channels for the
    // stereo output.
    buffer.setSample(0, 0, 1.0f);
    juce::MidiBuffer midi;
    plugin->processBlock(buffer, midi);
    EXPECT_GT(buffer.getMagnitude(0, 0, 256), 0.0f);
    // Sound on channel 1 too shows the mono input is spread to both outputs rather than left on
    // one side.
    EXPECT_GT(buffer.getMagnitude(1, 0, 256), 0.0f);
    plugin->releaseResources();
}

}  // namespace
}  // namespace corvane::host
