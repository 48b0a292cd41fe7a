/*
 * Sums the squared samples of all channels from the start of the direct window onward, counting
 * those before the window's end as direct and the rest as reverberant, and gives their ratio in
 * decibels.
 */
#include "analysis/direct_to_reverberant.h"

#include <algorithm>
#include <cmath>

namespace corvane {

std::optional<double> directToReverberantRatio(const ImpulseResponse& response, double onset) {
    const double rate = response.sampleRate;
    const auto sample = [rate](double seconds) {
        // Clamping keeps an onset under 2.5 ms from giving a negative sample: an onset of 1 ms
        // starts the direct window at sample 0.
        return static_cast<std::size_t>(std::max(0.0, std::round(seconds * rate)));
    };
    const std::size_t directStart = sample(onset - kDirectHalfWindowSeconds);
    const std::size_t directEnd = sample(onset + kDirectHalfWindowSeconds);
    double direct = 0.0;
    double reverberant = 0.0;
    for (const auto& channel : response.channels) {
        for (std::size_t i = directStart; i < channel.size(); ++i) {
            (i < directEnd ? direct : reverberant) += channel[i] * channel[i];
        }
    }
    if (!(reverberant > 0.0) || !(direct > 0.0)) {
        return std::nullopt;
    }
    return 10.0 * std::log10(direct / reverberant);
}

}  // namespace corvane
