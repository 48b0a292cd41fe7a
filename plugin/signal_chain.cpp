#include "plugin/processor.h"

namespace corvane {

void CorvaneProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) {
    juce::ScopedNoDenormals noDenormals;
    const int numIns = std::max(1, getTotalNumInputChannels());
    const int numOuts = getTotalNumOutputChannels();
    const int n = buffer.getNumSamples();

    // A mono input reaches every output channel.
    for (int channel = numIns; channel < numOuts; ++channel)
        buffer.copyFrom(channel, 0, buffer, 0, 0, n);
}

}  // namespace corvane
