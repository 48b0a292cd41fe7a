#pragma once

#include <cstdint>
#include <span>

namespace corvane {

/// A stateless hash of v mapped to a number in [-1, 1): the lowbias32 integer
/// hash, scaled. Every random quantity of a render derives from it.
inline double hashUniform(std::uint32_t v) {
    v ^= v >> 16;
    v *= 0x7FEB352Du;
    v ^= v >> 15;
    v *= 0x846CA68Bu;
    v ^= v >> 16;
    return static_cast<double>(static_cast<std::int32_t>(v ^ 0x80000000u)) * 0x1p-31;
}

/// Sample i of the noise of one stream: the sum of three hashed uniforms (unit
/// variance) scaled by the square root of 0.6, to a variance of 0.6.
inline double noiseSample(std::uint32_t seed, std::uint32_t stream, std::uint32_t i) {
    const std::uint32_t s = seed + i - stream * 0x255992EDu;
    return 0.7745966692414834 *
           (hashUniform(s - 0x61C8864Fu) + hashUniform(s) + hashUniform(s + 0x3C6EF362u));
}

/// Fills the buffer with the noise of one stream of a seed, from sample 0 on.
void fillNoise(std::uint32_t seed, std::uint32_t stream, std::span<double> buffer);

}  // namespace corvane
