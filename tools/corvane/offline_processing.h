#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "plugin/processor.h"

namespace corvane::cli {

/// How the processor is set up before it plays: a state saved by the
/// plug-in, then single parameter values (identifier, plain value text),
/// applied in that order.
struct ProcessorSettings {
    std::optional<juce::MemoryBlock> state;
    std::vector<std::pair<std::string, std::string>> values;
};

/// Reads a state saved by the plug-in: its binary blob, or the same state as
/// XML text. Anything else is an input error.
juce::MemoryBlock readSavedState(const juce::File& file);

/// Applies the settings as a host would between blocks: the state restored,
/// each value set, and the space-selection handles followed, so that a new
/// category, position or random press has chosen its space before the
/// processor renders.
void applySettings(CorvaneProcessor& processor, const ProcessorSettings& settings);

/// Fills the input channels of a block; the rest of the block is silent.
using BlockSource = std::function<void(juce::AudioBuffer<float>& block, int numSamples)>;
/// Takes the two output channels of a block.
using BlockSink = std::function<void(const juce::AudioBuffer<float>& block, int numSamples)>;
/// Hears of each block done: its length and the length of the whole run.
using ProgressReport = std::function<void(std::int64_t blockSamples, std::int64_t totalSamples)>;

/// The input an offline run plays and how the processor is prepared for it.
struct OfflineInput {
    int channels = 2;  ///< 1 or 2
    double sampleRate = 48000.0;
    int blockSize = 512;
    std::int64_t length = 0;  ///< in samples
};

/// Runs audio through the processor offline, as a host rendering a mixdown
/// would: the processor is prepared for a mono or stereo input at the rate
/// and block size (which renders the response before any audio), fed the
/// input in blocks, then fed silence for its tail. Returns the number of
/// output samples: the input's length plus the tail.
std::int64_t processOffline(CorvaneProcessor& processor, const OfflineInput& input, const BlockSource& source,
                            const BlockSink& sink, const ProgressReport& report = {});

/// The whole of a buffer run through the processor, tail included.
juce::AudioBuffer<float> processBuffer(CorvaneProcessor& processor, const juce::AudioBuffer<float>& input,
                                       double sampleRate, int blockSize);

}  // namespace corvane::cli
