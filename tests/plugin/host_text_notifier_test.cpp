#include <gtest/gtest.h>

#include "parameters/ids.h"
#include "plugin/processor_probe.h"

namespace corvane {
namespace {

/// A host's transport at the tempo the test sets.
struct Transport : juce::AudioPlayHead {
    double bpm = 120.0;
    juce::Optional<PositionInfo> getPosition() const override {
        PositionInfo position;
        position.setBpm(bpm);
        return position;
    }
};

/// Counts the processor's requests that the host read its parameters again.
struct ParameterInfoRequests : juce::AudioProcessorListener {
    int count = 0;
    void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails& details) override {
        count += details.parameterInfoChanged ? 1 : 0;
    }
};

// A tempo ramp under a synced pre-delay changes its text at every step. While
// only that text changes the host is asked to read every parameter again at
// most once a second, and the ramp's last tempo is still told; a change of
// space is told at once, ramp or no ramp. The notifier's ticks run on the
// test's clock, 50 ms apart, each after a block has published what it played.
TEST(HostTextNotifier, AsksTheHostToReadATempoRampAtMostOnceASecond) {
    CorvaneProcessor processor;
    ProcessorProbe probe{processor};
    Transport transport;
    processor.setPlayHead(&transport);
    setPlainValue(*processor.getParameterState().getParameter(ids::predelaysync), 6.0f);  // a sixteenth note
    processor.prepareToPlay(48000.0, 512);
    ParameterInfoRequests requests;
    static_cast<juce::AudioProcessor&>(processor).addListener(&requests);
    juce::AudioBuffer<float> block(2, 512);
    juce::MidiBuffer midi;
    double now = 0.0;
    const auto tick = [&] {
        block.clear();
        processor.processBlock(block, midi);
        probe.checkHostTexts(now);
        now += 50.0;
    };

    tick();
    EXPECT_EQ(requests.count, 0);
    for (int step = 0; step < 80; ++step) {  // four seconds
        transport.bpm = 100.0 + step;
        tick();
    }
    EXPECT_EQ(requests.count, 4);
    for (int step = 0; step < 40; ++step)
        tick();
    EXPECT_EQ(requests.count, 5);

    transport.bpm = 90.0;
    tick();
    const int beforeTheSpace = requests.count;
    transport.bpm = 91.0;
    setPlainValue(*processor.getParameterState().getParameter(ids::scene), 40.0f);
    tick();
    EXPECT_EQ(requests.count, beforeTheSpace + 1);
    static_cast<juce::AudioProcessor&>(processor).removeListener(&requests);
    processor.setPlayHead(nullptr);
}

}  // namespace
}  // namespace corvane
