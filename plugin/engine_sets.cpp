/*
 * Runs the two convolver sets. load builds a response source whose channel-to-output paths follow
 * the response's channel count and installs it into a set; the audio thread then takes it up and
 * processes through it. A response of fewer than six channels convolves the wet pair channel by
 * channel in place. One of six or more takes left, right and their mean as three feeds into four
 * outputs, which process blends per sample by the mono detection's values. prepare must size the
 * feed and output buffers for the largest block before process runs.
 */
#include "plugin/engine_sets.h"

#include <algorithm>
#include <span>

namespace corvane {

namespace {

constexpr int stageChannels = 6;

enum Feed { leftFeed, rightFeed, centreFeed, feedCount };
enum StageOutput { stageLeft, stageRight, centreLeft, centreRight, outputCount };

/// The paths of a response's channels, in channel order.
ConvolutionLayout layoutFor(int channels, float stageGain) {
    // Fewer than six channels, a mono response included, get the plain two-path stereo layout; six
    // or more get the three-feed, four-output layout with six paths.
    if (channels < stageChannels)
        return {.inputs = 2, .outputs = 2, .paths = {{.input = 0, .output = 0}, {.input = 1, .output = 1}}};
    return {.inputs = feedCount,
            .outputs = outputCount,
            .paths = {{.input = centreFeed, .output = centreLeft},
                      {.input = centreFeed, .output = centreRight},
                      {.input = leftFeed, .output = stageLeft, .gain = stageGain},
                      {.input = leftFeed, .output = stageRight, .gain = stageGain},
                      {.input = rightFeed, .output = stageLeft, .gain = stageGain},
                      {.input = rightFeed, .output = stageRight, .gain = stageGain}}};
}

}  // namespace

void EngineSets::prepare(int maximumBlockSize) {
    // At least one sample, so the buffers are never sized to zero, even for a zero or negative
    // block size.
    const int size = std::max(maximumBlockSize, 1);
    feeds.setSize(feedCount, size);
    outputs.setSize(outputCount, size);
}

void EngineSets::reset() noexcept {
    for (auto& engine : engines)
        engine.reset();
}

void EngineSets::load(int set, const RenderCacheEntry& entry, std::uint64_t generation) {
    const auto& response = entry.response;
    const int channels = response.getNumChannels();
    ResponseSource source;
    source.layout = layoutFor(channels, entry.stageGain);
    // One pointer per path in layout order; a response with fewer channels than paths repeats its
    // last channel, so a mono response gives channel 0 to both paths.
    for (int channel = 0; channel < static_cast<int>(source.layout.paths.size()); ++channel)
        source.channels.push_back(response.getReadPointer(std::min(channel, channels - 1)));
    source.length = response.getNumSamples();
    source.generation = generation;
    source.shape = planShapeFor(entry.request.sampleRate);
    engines[set].install(loadResponse(source));
    // Kept apart from heldLength, which follows what the set has taken up rather than what was
    // last loaded.
    loadedLengths[set] = source.length;
}

void EngineSets::collectRetired() {
    for (auto& engine : engines)
        engine.collectRetired();
}

void EngineSets::takeUp(int set) noexcept {
    engines[set].takeUp();
}

std::uint64_t EngineSets::heldGeneration(int set) const noexcept {
    return engines[set].heldGeneration();
}

int EngineSets::heldLength(int set) const noexcept {
    return engines[set].heldLength();
}

bool EngineSets::atRest(int set) const noexcept {
    return engines[set].atRest();
}

void EngineSets::skipSilence(int set, int numSamples) noexcept {
    engines[set].skipSilence(numSamples);
}

bool EngineSets::holdsTwoSources(int set) const noexcept {
    const auto* layout = engines[set].heldLayout();
    // Only the stage layout has three inputs, so this tells the two forms apart; a set that holds
    // nothing counts as not.
    return layout != nullptr && layout->inputs == feedCount;
}

void EngineSets::process(int set, juce::AudioBuffer<float>& wet, const float* monoBlend, int numSamples,
                         bool takeUpLoaded) noexcept {
    auto& engine = engines[set];
    // Taken up before holdsTwoSources is asked, so the layout checked below is the one the engine
    // processes with.
    if (takeUpLoaded)
        engine.takeUp();
    float* const wetChannels[] = {wet.getWritePointer(0), wet.getWritePointer(1)};
    if (!holdsTwoSources(set)) {
        const float* const inputs[] = {wetChannels[0], wetChannels[1]};
        engine.process(inputs, wetChannels, numSamples, takeUpLoaded);
        return;
    }

    const float* left = wetChannels[0];
    const float* right = wetChannels[1];
    feeds.copyFrom(leftFeed, 0, left, numSamples);
    feeds.copyFrom(rightFeed, 0, right, numSamples);
    float* centre = feeds.getWritePointer(centreFeed);
    // The centre feed is the mean of left and right: 0.4 and 0.2 give 0.3.
    for (int i = 0; i < numSamples; ++i)
        centre[i] = (left[i] + right[i]) * 0.5f;
    const float* const inputs[] = {feeds.getReadPointer(leftFeed), feeds.getReadPointer(rightFeed),
                                   feeds.getReadPointer(centreFeed)};
    engine.process(inputs, std::span<float* const>(outputs.getArrayOfWritePointers(), outputCount),
                   numSamples, takeUpLoaded);

    // Each wet channel crossfades linearly from its stage output to its centre output: a blend of
    // 0.25 gives 75% stage and 25% centre.
    for (int channel = 0; channel < 2; ++channel) {
        float* out = wetChannels[channel];
        const float* stage = outputs.getReadPointer(stageLeft + channel);
        const float* fromCentre = outputs.getReadPointer(centreLeft + channel);
        for (int i = 0; i < numSamples; ++i) {
            const float m = monoBlend[i];
            out[i] = (1.0f - m) * stage[i] + m * fromCentre[i];
        }
    }
}

}  // namespace corvane
