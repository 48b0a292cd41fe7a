/*
 * Converts rendered responses into single-precision cache entries and keeps the cache within a
 * byte bound. makeCacheEntry copies the channels and, for six-channel responses, derives the stage
 * gain from the correlation of the two stage pairs. pruneCache evicts entries by last use, passing
 * over spared requests while it can and the loaded one always. roomForAnother tells a caller
 * whether one more render would fit beside the entries it wants to keep. Bytes count sample data
 * only.
 */
#include "plugin/render_cache.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace corvane {

namespace {

/// A two-channel view of channels first and first + 1 of a response.
juce::AudioBuffer<float> channelPair(const juce::AudioBuffer<float>& response, int first) {
    // The view points at the response's own samples instead of copying them, so it must not
    // outlive the response; the cast is there because this constructor takes non-const pointers.
    float* const channels[] = {const_cast<float*>(response.getReadPointer(first)),
                               const_cast<float*>(response.getReadPointer(first + 1))};
    return juce::AudioBuffer<float>(channels, 2, response.getNumSamples());
}

// Six channels of 96000 samples count 6 × 96000 × 4 = 2,304,000 bytes.
std::size_t entryBytes(const RenderCacheEntry& entry) {
    return static_cast<std::size_t>(entry.response.getNumChannels()) *
           static_cast<std::size_t>(entry.response.getNumSamples()) * sizeof(float);
}

bool isAmong(const RenderRequest& request, std::span<const RenderRequest> requests) {
    return std::any_of(requests.begin(), requests.end(), [&](const auto& other) { return other == request; });
}

}  // namespace

float responseCorrelation(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b) {
    const int channels = std::min(a.getNumChannels(), b.getNumChannels());
    const int samples = std::min(a.getNumSamples(), b.getNumSamples());
    if (channels <= 0 || samples <= 0)
        return 0.0f;

    // All common channels are summed together, so a pair gets one correlation, not one per
    // channel; double keeps long sums from losing precision.
    double cross = 0.0, energyA = 0.0, energyB = 0.0;
    for (int channel = 0; channel < channels; ++channel) {
        const float* x = a.getReadPointer(channel);
        const float* y = b.getReadPointer(channel);
        for (int i = 0; i < samples; ++i) {
            const double xi = static_cast<double>(x[i]);
            const double yi = static_cast<double>(y[i]);
            cross += xi * yi;
            energyA += xi * xi;
            energyB += yi * yi;
        }
    }
    const double norm = std::sqrt(energyA * energyB);
    // A silent side would make the denominator zero; such pairs count as uncorrelated.
    if (norm < 1e-18)
        return 0.0f;
    // Rounding can push the ratio just past ±1.
    return static_cast<float>(std::clamp(cross / norm, -1.0, 1.0));
}

RenderCacheEntry makeCacheEntry(const RenderRequest& request, const ImpulseResponse& response, int lastUse) {
    const int channels = static_cast<int>(response.channels.size());
    const int length = channels > 0 ? static_cast<int>(response.channels[0].size()) : 0;

    RenderCacheEntry entry;
    entry.request = request;
    // A response with no channels or samples still gets a 1×1 buffer, and clearing it leaves
    // silence there and in any channel shorter than the first.
    entry.response.setSize(std::max(1, channels), std::max(1, length));
    entry.response.clear();
    for (int channel = 0; channel < channels; ++channel) {
        const auto& samples = response.channels[static_cast<std::size_t>(channel)];
        float* destination = entry.response.getWritePointer(channel);
        // A channel longer than channel 0 is cut to that length.
        const int count = std::min(length, static_cast<int>(samples.size()));
        for (int i = 0; i < count; ++i)
            destination[i] = static_cast<float>(samples[static_cast<std::size_t>(i)]);
    }
    entry.lastUse = lastUse;
    if (channels == 6) {
        // Two correlated stage sources add up louder than two unrelated ones.
        const float rho = responseCorrelation(channelPair(entry.response, 2), channelPair(entry.response, 4));
        // Channels 2–3 and 4–5 are the two stage pairs: unrelated ones (rho 0) give 1/√2 ≈ 0.707,
        // identical ones (rho 1) give 1/√4 = 0.5; a negative rho counts as 0.
        entry.stageGain = 1.0f / std::sqrt(2.0f * (1.0f + std::max(rho, 0.0f)));
    }
    return entry;
}

std::size_t cacheBytes(const std::vector<RenderCacheEntry>& cache) {
    std::size_t bytes = 0;
    for (const auto& entry : cache)
        bytes += entryBytes(entry);
    return bytes;
}

void pruneCache(std::vector<RenderCacheEntry>& cache, const RenderRequest* loaded,
                std::span<const RenderRequest> spared, std::size_t maxBytes) {
    // Erasing the playing response would leave the next switch without the
    // correlation that keeps its crossfade level.
    const auto isLoaded = [&](const RenderCacheEntry& entry) {
        return loaded != nullptr && entry.request == *loaded;
    };
    // The total is recounted after every erase; the loop stops at two entries even when still over
    // the bound.
    while (cacheBytes(cache) > maxBytes && cache.size() > 2) {
        auto victim = cache.end();
        for (auto entry = cache.begin(); entry != cache.end(); ++entry) {
            if (isLoaded(*entry))
                continue;
            // false sorts before true, so any unspared entry is taken before a spared one, and
            // within each group the smallest lastUse goes first.
            if (victim == cache.end() || std::pair(isAmong(entry->request, spared), entry->lastUse) <
                                             std::pair(isAmong(victim->request, spared), victim->lastUse))
                victim = entry;
        }
        // Only loaded entries remain, so nothing more can go.
        if (victim == cache.end())
            return;
        cache.erase(victim);
    }
}

bool roomForAnother(const std::vector<RenderCacheEntry>& cache, std::span<const RenderRequest> requests,
                    std::size_t maxBytes) {
    std::size_t kept = 0, largest = 0;
    for (const auto& entry : cache)
        if (isAmong(entry.request, requests)) {
            kept += entryBytes(entry);
            largest = std::max(largest, entryBytes(entry));
        }
    // Entries of other requests are left out, since pruning takes them first; kept 120,000,000
    // bytes plus a largest of 60,000,000 fits under 201,326,592.
    return kept + largest <= maxBytes;
}

}  // namespace corvane
