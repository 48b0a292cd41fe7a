/*
 * Measures one second of seeded stereo noise per iteration. The noise is cut into host-sized
 * blocks by inBlocks and fed either to WetStages, with all stages on or one alone as chosen by
 * stagesOn, or to a Convolver holding a rendered response. Each iteration first restores the wet
 * buffer from a fixed source, so every pass starts from the same input, while the processors keep
 * their internal state from pass to pass.
 */
#include <benchmark/benchmark.h>

#include <algorithm>

#include "convolution/convolver.h"
#include "pipeline/pipeline.h"
#include "plugin/wet_stages.h"

// The cost of one second of stereo audio at 48 kHz in 512-sample blocks:
// the wet stages with every stage running, beside the convolution with the
// bedroom's response that they follow.

namespace corvane {
namespace {

constexpr double kRate = 48000.0;
constexpr int kBlock = 512;
constexpr int kSecond = 48000;

// A fixed seed makes every call return identical samples, so source and dry below hold the same
// noise, scaled to within ±0.25.
juce::AudioBuffer<float> noiseSecond() {
    juce::AudioBuffer<float> buffer(2, kSecond);
    juce::Random random(3);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < kSecond; ++i)
            buffer.setSample(channel, i, 0.25f * (2.0f * random.nextFloat() - 1.0f));
    return buffer;
}

/// Runs process on consecutive blocks of the buffer, the last one shorter.
template <typename Process>
void inBlocks(juce::AudioBuffer<float>& buffer, Process&& process) {
    juce::dsp::AudioBlock<float> whole(buffer);
    // With 48000 samples this gives 93 blocks of 512 and a last one of 384.
    for (int start = 0; start < buffer.getNumSamples(); start += kBlock) {
        const int count = std::min(kBlock, buffer.getNumSamples() - start);
        auto block = whole.getSubBlock(static_cast<size_t>(start), static_cast<size_t>(count));
        process(block);
    }
}

/// Every stage running, or only the one numbered in processing order.
WetStageSettings stagesOn(int only) {
    // A negative argument turns every stage on; otherwise every stage but the numbered one gets
    // the value used here for off.
    const auto on = [only](int stage) { return only < 0 || only == stage; };
    WetStageSettings settings;
    settings.characterDrive = on(0) ? 0.55 : 0.0;
    settings.freeze = on(1);
    settings.tailModulation = on(2) ? 50.0f : 0.0f;
    settings.lowCut = on(3) ? 120.0f : 20.0f;
    settings.highCut = on(3) ? 8000.0f : 20000.0f;
    settings.width = on(4) ? 1.5f : 1.0f;
    settings.crossfeed = on(5) ? 50.0f : 0.0f;
    settings.duck = on(6) ? 12.0f : 0.0f;
    return settings;
}

void runWetStages(benchmark::State& state, const WetStageSettings& settings) {
    WetStages stages;
    stages.prepare({kRate, static_cast<juce::uint32>(kBlock), 2});
    const auto source = noiseSecond();
    const auto dry = noiseSecond();
    juce::AudioBuffer<float> wet(2, kSecond);
    for (auto _ : state) {
        // Restoring the input each pass keeps the stages from processing their own output; the
        // stages themselves are not reset between passes.
        wet.makeCopyOf(source, true);
        int start = 0;
        inBlocks(wet, [&](juce::dsp::AudioBlock<float>& block) {
            // start follows the samples already consumed, so each dry block lines up with the wet
            // block of the same span.
            const juce::dsp::AudioBlock<const float> dryBlock(
                dry.getArrayOfReadPointers(), 2, static_cast<size_t>(start), block.getNumSamples());
            stages.process(block, dryBlock, settings);
            start += static_cast<int>(block.getNumSamples());
        });
        benchmark::DoNotOptimize(wet.getReadPointer(0));
        benchmark::ClobberMemory();
    }
}

void wetStagesAllOn(benchmark::State& state) {
    runWetStages(state, stagesOn(-1));
}
BENCHMARK(wetStagesAllOn)->Unit(benchmark::kMicrosecond);

// One stage at a time: 0 character, 1 freeze, 2 tail modulation, 3 cut
// filters, 4 width, 5 crossfeed, 6 ducking.
void wetStageAlone(benchmark::State& state) {
    runWetStages(state, stagesOn(static_cast<int>(state.range(0))));
}
BENCHMARK(wetStageAlone)->DenseRange(0, 6)->Unit(benchmark::kMicrosecond);

void bedroomConvolution(benchmark::State& state) {
    // The response is rendered as doubles and copied into float vectors that the loaded source
    // points into.
    const auto response = renderSpace(0, {.sampleRate = kRate});
    const int length = static_cast<int>(response.channels[0].size());
    std::vector<std::vector<float>> channels(2, std::vector<float>(static_cast<std::size_t>(length)));
    for (std::size_t channel = 0; channel < 2; ++channel)
        std::transform(response.channels[channel].begin(), response.channels[channel].end(),
                       channels[channel].begin(), [](double sample) { return static_cast<float>(sample); });
    ResponseSource loaded;
    // Two paths pair left with left and right with right, with no cross paths.
    loaded.layout = {
        .inputs = 2, .outputs = 2, .paths = {{.input = 0, .output = 0}, {.input = 1, .output = 1}}};
    loaded.channels = {channels[0].data(), channels[1].data()};
    loaded.length = length;
    Convolver convolution;
    convolution.install(loadResponse(loaded));
    state.counters["response_samples"] = length;

    const auto source = noiseSecond();
    juce::AudioBuffer<float> wet(2, kSecond);
    for (auto _ : state) {
        wet.makeCopyOf(source, true);
        inBlocks(wet, [&](juce::dsp::AudioBlock<float>& block) {
            float* const pair[] = {block.getChannelPointer(0), block.getChannelPointer(1)};
            // Input and output share the same channel pointers, so the convolution runs in place.
            const float* const in[] = {pair[0], pair[1]};
            convolution.process(in, pair, static_cast<int>(block.getNumSamples()));
        });
        benchmark::DoNotOptimize(wet.getReadPointer(0));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(bedroomConvolution)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace corvane
