#pragma once

#include <optional>

#include "renderer/records.h"

namespace corvane {

/// Half the window about the direct sound that is counted as direct: the
/// usual 2.5 ms, wide enough for a band-limited arrival, short of the first
/// reflections in any but the smallest rooms.
inline constexpr double kDirectHalfWindowSeconds = 0.0025;

/// The direct-to-reverberant ratio in decibels, all channels' energies
/// together, broadband: the energy within kDirectHalfWindowSeconds of the
/// onset (seconds to the direct sound) against all the energy after it.
/// None when nothing follows the direct sound.
std::optional<double> directToReverberantRatio(const ImpulseResponse& response, double onset);

}  // namespace corvane
