#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "catalogue/bands.h"
#include "renderer/band_buffers.h"

namespace corvane {

/// The stretch of samples just before the tail start where the early level is measured.
struct LevelWindow {
    std::size_t start = 0;
    std::size_t end = 0;
};

LevelWindow levelWindow(std::size_t sampleCount, double sampleRate, double tailStart, double mixingTime);

/// RMS of each channel's band buffers over the window, one BandValues per channel.
std::vector<BandValues> bandLevels(const BandBuffers& buffers, const LevelWindow& window);

/// Gains of the early part (direct sound and reflections) and of the tail.
struct EarlyLateBalance {
    double earlyGain = 1.0;
    double lateGain = 1.0;
};

/// Both gains are 1 at a balance of 0.5; toward 0 the tail fades out, toward 1 the early part.
EarlyLateBalance earlyLateBalance(double earlylate);

/// How the tail of every band decays and fades in.
struct TailDecay {
    BandValues decayTimes{};  ///< seconds to fall 60 dB, per band
    double secondSlopeWeight = 0.0;
    double secondSlopeRatio = 1.0;
    double tailStart = 0.0;  ///< seconds; the tail is fully in from here
    double mixingTime = 0.0;
    double sampleRate = 48000.0;
};

/// The levels the tail starts at, one BandValues per channel: the early
/// level in the window, or, where the window holds no early energy at all (a
/// space so large that its first reflections come after the tail start), the
/// level at which each band's tail holds as much energy as the band's
/// reflections from the window's start to earlyEnd seconds.
std::vector<BandValues> tailLevels(const BandBuffers& buffers, const LevelWindow& window,
                                   const TailDecay& decay, double earlyEnd);

/// The envelope of a band's tail at a time in seconds: 1 up to the tail
/// start, then its decay (both slopes where there are two).
double tailEnvelope(const TailDecay& decay, int band, double seconds);

/// Bands whose decay time is shorter than this get no tail.
inline constexpr double kShortestTailDecay = 0.02;

/// The noise stream shared by all channels in a band.
inline std::uint32_t sharedNoiseStream(int band) {
    return static_cast<std::uint32_t>(band + 10);
}

/// The noise stream of one channel alone in a band.
inline std::uint32_t ownNoiseStream(int channel, int band) {
    return static_cast<std::uint32_t>(8 * channel + 20 + band);
}

/// The tail of one band of one channel: its level at the tail start, its
/// coherence with the other channel, and the seed of its noise.
struct BandTail {
    int channel = 0;
    int band = 0;
    double level = 0.0;
    double coherence = 0.0;
    std::uint32_t seed = 0;
};

/// Writes one band of one channel in full: the early part times earlyGain,
/// plus the tail. The tail is a decaying noise whose level at the tail start
/// is the given level, mixed from the band's shared noise and the channel's
/// own noise so that the channels correlate with the coherence. With a level
/// not above 0, or in a band decaying faster than kShortestTailDecay, there is
/// no tail. Writes the early part's sampleCount samples.
void writeBand(std::span<double> out, const BandBuffers& early, double earlyGain, const TailDecay& decay,
               const BandTail& tail);

}  // namespace corvane
