#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstddef>
#include <span>
#include <vector>

#include "plugin/render_request.h"
#include "renderer/records.h"

namespace corvane {

/// One rendered response, ready for the convolution engines.
struct RenderCacheEntry {
    RenderRequest request;
    /// Two channels (left, right) or six (centre pair, left stage pair, right stage pair).
    juce::AudioBuffer<float> response;
    /// Cache clock of the entry's making or last use.
    int lastUse = 0;
    /// Gain on the sum of the two stage sources: 1 for a single source.
    float stageGain = 1.0f;
};

/// The cache holds at most this many bytes of samples (unless only two entries are left).
inline constexpr std::size_t maxCacheBytes = 201326592;

/// Correlation of two responses over their common channels and samples; 0
/// when either is empty or silent.
float responseCorrelation(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b);

/// Converts a finished response to single precision and works out its stage gain.
RenderCacheEntry makeCacheEntry(const RenderRequest& request, const ImpulseResponse& response, int lastUse);

/// Bytes of sample data held by the cache.
std::size_t cacheBytes(const std::vector<RenderCacheEntry>& cache);

/// Erases entries while the cache is over its bound and holds more than two:
/// the least recently used first, the entries of spared requests only once no
/// other is left, and never the entry of the loaded request (when given).
void pruneCache(std::vector<RenderCacheEntry>& cache, const RenderRequest* loaded,
                std::span<const RenderRequest> spared = {}, std::size_t maxBytes = maxCacheBytes);

/// Whether one more entry, as large as the largest cached entry of the given
/// requests, fits beside the cached entries of those requests within the bound.
bool roomForAnother(const std::vector<RenderCacheEntry>& cache, std::span<const RenderRequest> requests,
                    std::size_t maxBytes = maxCacheBytes);

}  // namespace corvane
