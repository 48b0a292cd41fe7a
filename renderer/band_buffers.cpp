/*
 * Holds the early part of a render per channel and octave band in buffers that grow together on
 * demand up to the response's sample count; every buffer shares one length.
 */
#include "renderer/band_buffers.h"

#include <algorithm>

namespace corvane {

BandBuffers::BandBuffers(int channelCount, std::size_t sampleCount)
    : sampleCount_(sampleCount), buffers_(static_cast<std::size_t>(channelCount)) {}

void BandBuffers::extendTo(std::size_t end) {
    if (end <= length_) {
        return;
    }
    // Grow geometrically: reflections arrive in no particular time order.
    length_ = std::min(sampleCount_, std::max(end, 2 * length_));
    for (auto& channel : buffers_) {
        for (std::vector<double>& buffer : channel) {
            buffer.resize(length_, 0.0);
        }
    }
}

}  // namespace corvane
