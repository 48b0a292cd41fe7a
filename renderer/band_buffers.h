#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <vector>

#include "catalogue/bands.h"

namespace corvane {

/// The early part of a render, per channel and octave band: the direct sound
/// and the reflections. The buffers cover the same leading stretch of the
/// response's sampleCount samples; every sample beyond it is 0.
class BandBuffers {
public:
    BandBuffers(int channelCount, std::size_t sampleCount);

    int channelCount() const { return static_cast<int>(buffers_.size()); }
    std::size_t sampleCount() const { return sampleCount_; }
    /// Samples stored in every buffer.
    std::size_t length() const { return length_; }

    std::span<double> band(int channel, int band) { return buffers_[index(channel)][index(band)]; }
    std::span<const double> band(int channel, int band) const {
        return buffers_[index(channel)][index(band)];
    }

    /// Makes every buffer hold at least the first end samples (at most sampleCount).
    void extendTo(std::size_t end);

private:
    static std::size_t index(int i) { return static_cast<std::size_t>(i); }

    std::size_t sampleCount_;
    std::size_t length_ = 0;
    std::vector<std::array<std::vector<double>, kBandCount>> buffers_;
};

}  // namespace corvane
