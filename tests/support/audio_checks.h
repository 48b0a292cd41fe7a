#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <vector>

namespace corvane::testing {

/// Sum of squares of samples from..to-1 (clipped to the signal).
inline double energy(const std::vector<float>& x, std::size_t from, std::size_t to) {
    double sum = 0.0;
    for (std::size_t i = from; i < std::min(to, x.size()); ++i) {
        const double v = static_cast<double>(x[i]);
        sum += v * v;
    }
    return sum;
}

/// A layout of one main input bus and one main output bus.
inline juce::AudioProcessor::BusesLayout busesLayout(const juce::AudioChannelSet& in,
                                                     const juce::AudioChannelSet& out) {
    juce::AudioProcessor::BusesLayout buses;
    buses.inputBuses.add(in);
    buses.outputBuses.add(out);
    return buses;
}

}  // namespace corvane::testing
