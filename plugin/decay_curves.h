#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <mutex>
#include <vector>

#include "catalogue/bands.h"

namespace corvane {

/// The energy-decay curves of a response per octave band, for the editor's
/// picture: each band's backward-integrated energy in decibels below its
/// total, one value every `step` seconds.
struct DecayCurves {
    double step = 0.0;
    /// Band 0 (63 Hz) to band 7 (8 kHz); a band above the Nyquist frequency is empty.
    std::array<std::vector<float>, kBandCount> levels{};
};

/// The curves of the first channel pair of a response (the pair every
/// response has), at about 200 points per band.
DecayCurves measureDecayCurves(const juce::AudioBuffer<float>& response, double sampleRate);

/// Hands the curves of the response that plays from the thread that loads it
/// to the editor. Only the render thread (or the preparing thread while no
/// render thread runs) and the message thread take its lock; the audio
/// thread never touches it.
class DecayCurveSlot {
public:
    void publish(DecayCurves curves);

    /// A copy of the latest curves; empty before the first response.
    DecayCurves latest() const;

    /// Counts the publications, so that a reader can tell new curves from old.
    int generation() const { return publications.load(); }

private:
    mutable std::mutex lock;
    DecayCurves curves;
    std::atomic<int> publications{0};
};

}  // namespace corvane
