/*
 * Checks what a freshly built processor tells its host: its name, MIDI and editor flags, latency
 * and tail length, the programs that stand for its spaces, the bus layouts it accepts, the texts
 * and values its parameters start with, and the type of its editor. The fixture builds a new
 * CorvaneProcessor for each test, so no program or parameter change carries from one test to the
 * next.
 */
#include <gtest/gtest.h>

#include "parameters/ids.h"
#include "plugin/editor/corvane_editor.h"
#include "plugin/processor.h"
#include "support/audio_checks.h"

namespace corvane {
namespace {

struct ProcessorFixture : ::testing::Test {
    CorvaneProcessor processor;

    // raw reads the plain value the parameter state holds; text asks the parameter to render its
    // own current normalised value, up to 1024 characters, so a test can check both the stored
    // number and what a host would display.
    float raw(const char* id) { return processor.getParameterState().getRawParameterValue(id)->load(); }
    juce::String text(const char* id) {
        auto* parameter = processor.getParameterState().getParameter(id);
        return parameter->getText(parameter->getValue(), 1024);
    }
};

TEST_F(ProcessorFixture, FactoryAnswers) {
    EXPECT_EQ(processor.getName(), "Corvane");
    EXPECT_FALSE(processor.acceptsMidi());
    EXPECT_FALSE(processor.producesMidi());
    EXPECT_FALSE(processor.isMidiEffect());
    EXPECT_TRUE(processor.hasEditor());
    EXPECT_EQ(processor.getLatencySamples(), 0);
    EXPECT_DOUBLE_EQ(processor.getTailLengthSeconds(), 3.0);
}

TEST_F(ProcessorFixture, ProgramsAreTheSpaces) {
    // Programs run from 0 to 189; a name asked for outside that range comes back empty, as 190 and
    // -1 show below.
    EXPECT_EQ(processor.getNumPrograms(), 190);
    EXPECT_EQ(processor.getProgramName(0), "Rooms: Bedroom");
    EXPECT_EQ(processor.getProgramName(189), "Outdoor: Slot canyon");
    EXPECT_EQ(processor.getProgramName(112), "Enclosed: Elevator, small");
    EXPECT_EQ(processor.getProgramName(190), "");
    EXPECT_EQ(processor.getProgramName(-1), "");

    processor.setCurrentProgram(42);
    EXPECT_EQ(processor.getCurrentProgram(), 42);
    // Choosing a program moves the scene parameter to the same index, so program and space stay
    // one and the same.
    EXPECT_EQ(raw(ids::scene), 42.0f);
    // Indexes outside 0 to 189, down to the smallest int, leave the current program at 42 rather
    // than clamping it to either end.
    for (int outside : {190, -1, 1000, std::numeric_limits<int>::min()}) {
        processor.setCurrentProgram(outside);
        EXPECT_EQ(processor.getCurrentProgram(), 42) << outside;
    }
    processor.setCurrentProgram(189);
    EXPECT_EQ(processor.getCurrentProgram(), 189);
}

TEST_F(ProcessorFixture, AcceptsStereoOrMonoInIntoStereoOut) {
    using Set = juce::AudioChannelSet;
    // Only a stereo output is accepted, fed by a stereo or mono input; a mono output, surround
    // buses and a disabled bus on either side are all refused.
    const auto layout = testing::busesLayout;
    EXPECT_TRUE(processor.checkBusesLayoutSupported(layout(Set::stereo(), Set::stereo())));
    EXPECT_TRUE(processor.checkBusesLayoutSupported(layout(Set::mono(), Set::stereo())));
    EXPECT_FALSE(processor.checkBusesLayoutSupported(layout(Set::mono(), Set::mono())));
    EXPECT_FALSE(processor.checkBusesLayoutSupported(layout(Set::stereo(), Set::mono())));
    EXPECT_FALSE(processor.checkBusesLayoutSupported(layout(Set::create5point1(), Set::create5point1())));
    EXPECT_FALSE(processor.checkBusesLayoutSupported(layout(Set::disabled(), Set::stereo())));
    EXPECT_FALSE(processor.checkBusesLayoutSupported(layout(Set::stereo(), Set::disabled())));
}

TEST_F(ProcessorFixture, FreshPluginShowsItsDefaults) {
    EXPECT_EQ(text(ids::scene), "Rooms: Bedroom");
    // The category text carries its count of spaces, and position 0 is its first space, which is
    // the Bedroom the scene shows.
    EXPECT_EQ(text(ids::category), "Rooms, 26 spaces");
    EXPECT_EQ(raw(ids::categoryposition), 0.0f);
    EXPECT_EQ(text(ids::modelversion), "Current");
    EXPECT_EQ(text(ids::stereoinput), "two sources, left and right on a stage");
    EXPECT_EQ(raw(ids::predelaysync), 0.0f);
    EXPECT_FLOAT_EQ(raw(ids::sourcedirectivity), -0.05f);
}

TEST_F(ProcessorFixture, EditorIsOurOwn) {
    // createEditor hands over an editor the test owns; the unique_ptr deletes it when the test
    // ends.
    std::unique_ptr<juce::AudioProcessorEditor> editor(processor.createEditor());
    EXPECT_NE(dynamic_cast<CorvaneEditor*>(editor.get()), nullptr);
}

}  // namespace
}  // namespace corvane
