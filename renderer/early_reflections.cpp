/*
 * Writes each audible image source into every receiver's band buffers. For each channel and image
 * it finds the distance, the delay, the air loss per band, the receiver's directional gains and
 * the source's cardioid radiation, then splits the amplitude across two neighbouring samples by
 * the fraction of the delay. extendTo grows the buffers as arrivals land later.
 */
#include "renderer/early_reflections.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace corvane {

namespace {

// The distance floor of 5 cm keeps 1/distance and the direction unit vector finite when an image
// sits on a receiver.
constexpr double kShortestPath = 0.05;
constexpr double kDirectivityFloor = 0.02;

}  // namespace

std::array<double, 2> renderEarlyReflections(std::span<const AudibleImage> images, const ListenerRig& rig,
                                             const SourceDirectivity& directivity, double sampleRate,
                                             BandBuffers& buffers) {
    std::array<double, 2> arrivals{};
    const auto lastStart = static_cast<std::int64_t>(buffers.sampleCount()) - 1;
    const double aimX = std::cos(directivity.aim);
    const double aimY = std::sin(directivity.aim);
    // 10^(-distance x dB per metre / 20), as a natural exponential.
    BandValues airExponents;
    for (std::size_t k = 0; k < airExponents.size(); ++k) {
        // Dividing dB per metre by 20 and multiplying by ln 10 makes exp(-distance * exponent)
        // equal 10^(-distance * dB / 20).
        airExponents[k] = kAirAttenuation[k] / 20.0 * std::numbers::ln10;
    }
    for (int channel = 0; channel < rig.channelCount; ++channel) {
        const Vector3& receiver = rig.positions[static_cast<std::size_t>(channel)];
        for (std::size_t n = 0; n < images.size(); ++n) {
            const AudibleImage& audible = images[n];
            const ImageSource& image = audible.image;
            const Vector3 offset = image.position - receiver;
            const double distance = std::max(kShortestPath, length(offset));
            const Vector3 dir{offset.x / distance, offset.y / distance, offset.z / distance};
            const double time = distance / kSpeedOfSound;
            // The first image's arrival is recorded before the range check, so it is set even when
            // that sound lands past the buffer's end.
            if (n == 0) {
                arrivals[static_cast<std::size_t>(channel)] = time;
            }
            const BandValues receiverGains = directionalGains(rig, channel, dir);
            double radiation = 1.0;
            if (directivity.amount > 0.0) {
                const double facingAway = image.sx * aimX * dir.x + image.sy * aimY * dir.y;
                // For amount 1, radiation is 1 when facingAway is -1 and drops to the 0.02 floor
                // when facingAway is 1. For amount 0.5 it ranges from 0.5 to 1.
                radiation = std::max(kDirectivityFloor, directivity.amount * (0.5 - 0.5 * facingAway) +
                                                            (1.0 - directivity.amount));
            }
            const double position = sampleRate * time;
            const double start = std::floor(position);
            // start must be below sampleCount - 1 so that sample i + 1 exists; a negative or NaN
            // position is skipped.
            if (!(start >= 0.0 && start < static_cast<double>(lastStart))) {
                continue;
            }
            const auto i = static_cast<std::size_t>(start);
            const double fraction = position - start;
            buffers.extendTo(i + 2);
            for (int k = 0; k < kBandCount; ++k) {
                const auto band = static_cast<std::size_t>(k);
                const double air = std::exp(-distance * airExponents[band]);
                const double amplitude =
                    (1.0 / distance) * air * audible.gains[band] * receiverGains[band] * radiation;
                std::span<double> buffer = buffers.band(channel, k);
                // This is linear interpolation of a fractional delay: at position 100.25, 0.75 of
                // the amplitude goes to sample 100 and 0.25 to sample 101.
                buffer[i] += amplitude * (1.0 - fraction);
                buffer[i + 1] += amplitude * fraction;
            }
        }
    }
    return arrivals;
}

}  // namespace corvane
