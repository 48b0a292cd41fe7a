/*
 * Each sample depends only on seed, stream and index, so longer buffers extend shorter ones.
 */
#include "renderer/random.h"

namespace corvane {

void fillNoise(std::uint32_t seed, std::uint32_t stream, std::span<double> buffer) {
    for (std::size_t i = 0; i < buffer.size(); ++i) {
        buffer[i] = noiseSample(seed, stream, static_cast<std::uint32_t>(i));
    }
}

}  // namespace corvane
