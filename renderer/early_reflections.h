#pragma once

#include <array>
#include <span>

#include "renderer/band_buffers.h"
#include "renderer/image_sources.h"
#include "renderer/listener_rig.h"

namespace corvane {

/// How the source radiates: a cardioid of this amount (0 omnidirectional,
/// 1 cardioid) pointing horizontally at the aim angle.
struct SourceDirectivity {
    double amount = 0.0;
    double aim = 0.0;  ///< radians, counter-clockwise from +x
};

/// Air attenuation per octave band in decibels per metre.
inline constexpr BandValues kAirAttenuation = {0.0001, 0.0004, 0.001, 0.0019, 0.0037, 0.0097, 0.0328, 0.117};

/// Writes every image, for every receiver of the rig, as a delayed and
/// attenuated impulse into that receiver's band buffers. The first image is
/// the direct sound; returns each channel's direct-sound arrival in seconds.
std::array<double, 2> renderEarlyReflections(std::span<const AudibleImage> images, const ListenerRig& rig,
                                             const SourceDirectivity& directivity, double sampleRate,
                                             BandBuffers& buffers);

}  // namespace corvane
