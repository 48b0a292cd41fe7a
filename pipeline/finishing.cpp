/*
 * Turns raw renders into finished impulse responses. finishImpulseResponse may voice the render
 * with device filters, then trims every channel to the direct sound, high-passes away the
 * infrasound and normalises. combineStageRenders trims two renders at their earlier direct sound,
 * lays them into four channels and finishes them the same way. The order matters: the trim comes
 * before the infrasound filter so that filter starts at the direct sound, and normalising comes
 * last so no later step changes the level.
 */
#include "pipeline/finishing.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <span>
#include <utility>
#include <vector>

#include "catalogue/device_stage.h"
#include "pipeline/biquad_cascade.h"
#include "pipeline/infrasound_filter.h"

namespace corvane {
namespace {

using Channels = std::vector<std::vector<double>>;

// One total over every channel, so gains derived from it treat the channels together.
double sumOfSquares(std::span<const std::vector<double>> channels) {
    double sum = 0.0;
    for (const auto& channel : channels) {
        for (const double sample : channel) {
            sum += sample * sample;
        }
    }
    return sum;
}

double peakOf(const Channels& channels) {
    double peak = 0.0;
    for (const auto& channel : channels) {
        for (const double sample : channel) {
            peak = std::max(peak, std::abs(sample));
        }
    }
    return peak;
}

/// The first sample kept: the direct sound, rounded half away from zero, within the response.
std::size_t trimPoint(double sampleRate, double directArrival, std::size_t length) {
    // lround rounds half away from zero; 48 kHz and a 2.5 ms arrival give 120. The clamp keeps a
    // negative point at 0 and a late one at the last sample, and an empty response gives 0.
    const long point = std::lround(sampleRate * directArrival);
    const long last = std::max(static_cast<long>(length) - 1, 0L);
    return static_cast<std::size_t>(std::clamp(point, 0L, last));
}

/// Scales to the given energy's worth of 0.5, unless that would lift the peak above 0.95.
void normalise(Channels& channels, double energy, double peak) {
    // The negated test also returns on NaN energy, and near silence gets no huge gain.
    if (!(energy > 1e-18)) {
        return;
    }
    // Energy 2.0 gives gain 0.5; with a peak of 2.4 that would reach 1.2, above 0.95, so the gain
    // becomes 0.95 / 2.4, about 0.396.
    double gain = std::sqrt(0.5 / energy);
    if (gain * peak > 0.95) {
        gain = 0.95 / peak;
    }
    for (auto& channel : channels) {
        for (double& sample : channel) {
            sample *= gain;
        }
    }
}

}  // namespace

void applyDeviceFilters(RenderedResponse& response, std::span<const DeviceFilter> filters,
                        double sampleRate) {
    if (response.channels.empty() || filters.empty()) {
        return;
    }
    // Coefficients are computed once and shared by every channel.
    std::vector<BiquadCoefficients> sections;
    sections.reserve(filters.size());
    for (const DeviceFilter& filter : filters) {
        sections.push_back(deviceFilterCoefficients(filter, sampleRate));
    }

    const double energyBefore = sumOfSquares(response.channels);
    for (auto& channel : response.channels) {
        filterFromRest(channel, sections);
    }
    const double energyAfter = sumOfSquares(response.channels);

    std::size_t total = 0;
    for (const auto& channel : response.channels) {
        total += channel.size();
    }
    // All channels empty: returning here keeps the RMS from dividing by zero.
    if (total == 0) {
        return;
    }
    const double rmsBefore = std::sqrt(energyBefore / static_cast<double>(total));
    const double rmsAfter = std::sqrt(energyAfter / static_cast<double>(total));
    // Both RMS values use the same sample count, so matching them restores the energy. The gain is
    // skipped when either side is near silent, which would make it huge.
    if (rmsBefore > 1e-12 && rmsAfter > 1e-12) {
        const double gain = rmsBefore / rmsAfter;
        for (auto& channel : response.channels) {
            for (double& sample : channel) {
                sample *= gain;
            }
        }
    }
}

ImpulseResponse finishImpulseResponse(RenderedResponse rendered, const SpaceRow& row, double sampleRate,
                                      Voicing voicing) {
    ImpulseResponse finished;
    finished.sampleRate = sampleRate;

    // Device 0 and indices at or past kDeviceCount get no voicing.
    if (voicing == Voicing::On && row.device >= 1 && row.device < kDeviceCount) {
        applyDeviceFilters(rendered, legacyVoicingFilters(row.device).active(), sampleRate);
    }

    // The front channel's length sets the trim point; the min in the erase clears any channel
    // shorter than that point entirely.
    const std::size_t length = rendered.channels.empty() ? 0 : rendered.channels.front().size();
    const std::size_t start = trimPoint(sampleRate, rendered.directArrival, length);
    for (auto& channel : rendered.channels) {
        channel.erase(channel.begin(),
                      channel.begin() + static_cast<std::ptrdiff_t>(std::min(start, channel.size())));
    }
    finished.channels = std::move(rendered.channels);
    // After the trim: the response then begins at its direct sound, and the
    // lowest band's lead-in cut there leaves no offset behind.
    removeInfrasound(finished.channels, sampleRate);
    normalise(finished.channels, sumOfSquares(finished.channels), peakOf(finished.channels));
    return finished;
}

ImpulseResponse combineStageRenders(RenderedResponse first, RenderedResponse second, double sampleRate) {
    ImpulseResponse combined;
    combined.sampleRate = sampleRate;

    const auto firstLength = [](const RenderedResponse& r) {
        return r.channels.empty() ? std::size_t{0} : r.channels.front().size();
    };
    // The longer render sets the length, so the shorter one's channels are left zero-padded after
    // their copied part.
    const std::size_t length = std::max(firstLength(first), firstLength(second));
    const std::size_t start =
        trimPoint(sampleRate, std::min(first.directArrival, second.directArrival), length);
    const std::size_t kept = length - std::min(start, length);

    // Channels 0 and 1 are the first source's ears, 2 and 3 the second's.
    combined.channels.assign(4, std::vector<double>(kept, 0.0));
    const std::array<const RenderedResponse*, 2> sources = {&first, &second};
    for (std::size_t s = 0; s < sources.size(); ++s) {
        const Channels& rendered = sources[s]->channels;
        if (rendered.empty()) {
            continue;
        }
        for (std::size_t ear = 0; ear < 2; ++ear) {
            // A mono render supplies index 0 to both ears.
            const std::vector<double>& from = rendered[std::min(ear, rendered.size() - 1)];
            std::vector<double>& to = combined.channels[2 * s + ear];
            // A channel that ends before the trim point contributes nothing.
            const std::size_t count = from.size() > start ? std::min(from.size() - start, kept) : 0;
            std::copy_n(from.begin() + static_cast<std::ptrdiff_t>(start), count, to.begin());
        }
    }
    // Frees the rendered samples before filtering.
    first.channels.clear();
    second.channels.clear();

    removeInfrasound(combined.channels, sampleRate);
    const auto energyOf = [&](std::size_t s) {
        return sumOfSquares(std::span(combined.channels).subspan(2 * s, 2));
    };
    // The mean of the two sources' energies is brought to 0.5, so the four channels together end
    // near 1.0, unless the peak limit lowers the gain.
    normalise(combined.channels, (energyOf(0) + energyOf(1)) / 2.0, peakOf(combined.channels));
    return combined;
}

}  // namespace corvane
