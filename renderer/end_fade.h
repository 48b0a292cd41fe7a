#pragma once

#include <vector>

#include "renderer/tail.h"

namespace corvane {

/// How a response ends that the longest length cuts while its tail still
/// rings: over the fade's length the level falls by its depth, in decibels
/// growing with the square of the time into the fade. Every band keeps its
/// own decay up to the fade, where the decay bends without a kink into a
/// steeper one, and no band stops while it is still loud.
struct EndFade {
    double length = 0.0;  ///< seconds; 0: the response ends as rendered
    double depth = 0.0;   ///< decibels at the last sample
};

/// The fade of a response of the given length in seconds. None where every
/// band's tail has fallen at least as far as an automatic length lets the
/// slowest fall (78 dB). Otherwise the fade takes the loudest band at the end
/// down to 100 dB below its level at the tail start, over a second or, the
/// deeper it has to reach, longer: its decay steepens by at most 60 dB a
/// second at the very end.
EndFade endFade(const TailDecay& decay, double seconds);

/// Fades the last samples of every channel in place.
void applyEndFade(std::vector<std::vector<double>>& channels, const EndFade& fade, double sampleRate);

}  // namespace corvane
