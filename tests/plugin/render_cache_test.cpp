/*
 * Tests the render cache's helpers: the correlation of two responses, the conversion of a
 * double-precision ImpulseResponse into a float cache entry with a gain for its stage sources, the
 * pruning that holds the cache under a byte bound by erasing the least recently used entries, and
 * the check that one more render would fit. Responses come from deterministic sample functions, so
 * every expected number repeats from run to run, and entries for pruning are sized so their bytes
 * are easy to add up.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <span>

#include "plugin/render_cache.h"

namespace corvane {
namespace {

// Fills every channel independently by calling sample for each index, so one function decides the
// whole response.
ImpulseResponse responseOf(int channels, int length, double (*sample)(int channel, int i)) {
    ImpulseResponse response;
    response.channels.resize(static_cast<std::size_t>(channels));
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
            response.channels[static_cast<std::size_t>(c)].push_back(sample(c, i));
    return response;
}

// A deterministic, noise-like sequence that differs from channel to channel.
double noise(int channel, int i) {
    return std::sin(12.9898 * (i + 1) * (channel + 1) + 78.233 * channel);
}
// Even channels all carry one sine and odd channels the same sine one radian later, so in six
// channels each stage source repeats the others.
double sameForEverySource(int channel, int i) {
    return std::sin(0.37 * i + (channel % 2));
}
double unrelatedSources(int channel, int i) {
    // The right stage pair is the left one at another frequency, which sums to nothing.
    return channel < 4 ? std::sin(0.37 * i) : std::sin(0.53 * i);
}

TEST(ResponseCorrelation, IdenticalOppositeSilentAndEmpty) {
    auto a = makeCacheEntry({}, responseOf(2, 256, noise), 0).response;
    juce::AudioBuffer<float> negated(a);
    negated.applyGain(-1.0f);
    juce::AudioBuffer<float> silent(2, 256);
    silent.clear();

    // The correlation is normalised: 1 for a copy, -1 for a negated copy, and exactly 0 when the
    // other buffer is silent or has no channels.
    EXPECT_NEAR(responseCorrelation(a, a), 1.0f, 1e-6f);
    EXPECT_NEAR(responseCorrelation(a, negated), -1.0f, 1e-6f);
    EXPECT_EQ(responseCorrelation(a, silent), 0.0f);
    EXPECT_EQ(responseCorrelation(a, juce::AudioBuffer<float>()), 0.0f);
}

TEST(CacheEntry, ConvertsToSinglePrecisionAndWeighsTheStageSources) {
    const auto stereo = makeCacheEntry({}, responseOf(2, 100, noise), 7);
    EXPECT_EQ(stereo.response.getNumChannels(), 2);
    EXPECT_EQ(stereo.response.getNumSamples(), 100);
    EXPECT_EQ(stereo.lastUse, 7);
    // Two channels get a stage gain of 1, and lastUse keeps the counter passed in.
    EXPECT_EQ(stereo.stageGain, 1.0f);
    EXPECT_FLOAT_EQ(stereo.response.getSample(1, 5), static_cast<float>(noise(1, 5)));

    // Six channels whose stage sources are identical get a gain of 0.5, as equal signals sum to
    // twice the amplitude; unrelated sources get 1/√2, as only their powers add.
    EXPECT_NEAR(makeCacheEntry({}, responseOf(6, 4800, sameForEverySource), 0).stageGain, 0.5f, 1e-4f);
    EXPECT_NEAR(makeCacheEntry({}, responseOf(6, 4800, unrelatedSources), 0).stageGain,
                1.0f / std::sqrt(2.0f), 1e-3f);

    // An empty response still gives the engines one silent sample.
    const auto empty = makeCacheEntry({}, ImpulseResponse{}, 0);
    EXPECT_EQ(empty.response.getNumChannels(), 1);
    EXPECT_EQ(empty.response.getNumSamples(), 1);
    EXPECT_EQ(empty.response.getSample(0, 0), 0.0f);
}

// Only the space, size and lastUse are set: pruning weighs an entry by channels × samples × 4
// bytes of float, so the samples themselves do not matter.
RenderCacheEntry entryOf(int space, int channels, int length, int lastUse) {
    RenderCacheEntry entry;
    entry.request.spaceIndex = space;
    entry.response.setSize(channels, length);
    entry.lastUse = lastUse;
    return entry;
}

TEST(CachePruning, StaysWithinItsBoundAndErasesTheLeastRecentlyUsed) {
    // The bound used in production is 192 MiB; the tests below pass their own, far smaller bound.
    EXPECT_EQ(maxCacheBytes, 192u * 1024u * 1024u);
    constexpr std::size_t bound = 100'000;  // twelve stereo entries of 1000 samples
    std::vector<RenderCacheEntry> cache;
    for (int i = 0; i < 40; ++i) {
        // Every third entry has six channels (24000 bytes), the rest two (8000 bytes); lastUse
        // rises with the index, so the front entry is the oldest.
        cache.push_back(entryOf(i, i % 3 == 0 ? 6 : 2, 1000, i + 1));
        if (i == 20)
            cache.front().lastUse = 1000;  // a recent cache hit keeps the oldest entry
        pruneCache(cache, nullptr, {}, bound);
        // Below three entries the bound may be exceeded, as pruning keeps at least two.
        if (cache.size() >= 3) {
            EXPECT_LE(cacheBytes(cache), bound);
        }
        // The entry just added has the highest lastUse, so it is never the one erased.
        EXPECT_EQ(cache.back().request.spaceIndex, i);
    }
    // Raised to 1000 at step 20, the front entry outranks every later lastUse (at most 40) and
    // survives all the pruning.
    EXPECT_EQ(cache.front().lastUse, 1000);
}

TEST(CachePruning, NeverBelowTwoEntries) {
    std::vector<RenderCacheEntry> cache;
    cache.push_back(entryOf(0, 6, 10'000, 1));
    cache.push_back(entryOf(1, 6, 10'000, 2));
    // Each entry is 240000 bytes, far over the bound of 100, yet two are kept.
    pruneCache(cache, nullptr, {}, 100);
    EXPECT_EQ(cache.size(), 2u);
    cache.push_back(entryOf(2, 2, 10, 3));
    // The third entry forces one out: the least recently used, space 0, goes, and the rest keep
    // their order.
    pruneCache(cache, nullptr, {}, 100);
    ASSERT_EQ(cache.size(), 2u);
    EXPECT_EQ(cache[0].request.spaceIndex, 1);
    EXPECT_EQ(cache[1].request.spaceIndex, 2);
}

RenderRequest requestOf(int space) {
    RenderRequest request;
    request.spaceIndex = space;
    return request;
}

// The loaded entry stays whatever its age; the spared ones go only once
// nothing else is left, the least recently used of them first.
TEST(CachePruning, KeepsTheLoadedEntryAndSparesWhatItIsAskedTo) {
    std::vector<RenderCacheEntry> cache;
    for (int space = 0; space < 6; ++space)
        cache.push_back(entryOf(space, 2, 1000, space + 1));
    const RenderRequest loaded = requestOf(0);
    const RenderRequest spared[] = {requestOf(1), requestOf(2), requestOf(5)};

    // Six entries of 8000 bytes make 48000 against a bound of 32000, so two go: spaces 3 and 4,
    // neither loaded nor spared, go first and the order of the rest stays.
    pruneCache(cache, &loaded, spared, 4 * 8000);
    ASSERT_EQ(cache.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(cache[i].request.spaceIndex, (std::array{0, 1, 2, 5}[i]));

    // At 16000 only loaded and spared entries are left, so the spared ones go by lastUse: space 1,
    // then space 2, leaving 0 and 5.
    pruneCache(cache, &loaded, spared, 2 * 8000);
    ASSERT_EQ(cache.size(), 2u);
    EXPECT_EQ(cache[0].request.spaceIndex, 0);
    EXPECT_EQ(cache[1].request.spaceIndex, 5);

    // With the loaded entry and one other left, the bound gives way.
    pruneCache(cache, &loaded, {}, 0);
    EXPECT_EQ(cache.size(), 2u);
}

TEST(CacheRoom, OneMoreAsLargeAsTheLargestOfTheRequestsMustFitBesideThem) {
    std::vector<RenderCacheEntry> cache;
    cache.push_back(entryOf(0, 6, 1000, 1));  // 24000 bytes
    cache.push_back(entryOf(1, 2, 1000, 2));  // 8000 bytes
    cache.push_back(entryOf(2, 2, 5000, 3));  // 40000 bytes, not among the requests
    const RenderRequest both[] = {requestOf(0), requestOf(1), requestOf(7)};
    // The room needed is the cached entries the requests name plus one more as large as the
    // largest of them: 24000 + 8000 + 24000 = 56000 bytes. Space 2 is not requested and is left
    // out, and request 7 names no entry.
    EXPECT_TRUE(roomForAnother(cache, both, 56000));
    EXPECT_FALSE(roomForAnother(cache, both, 55999));
    // With no requests nothing needs to fit, so even a zero bound has room.
    EXPECT_TRUE(roomForAnother(cache, std::span<const RenderRequest>{}, 0));
}

}  // namespace
}  // namespace corvane
