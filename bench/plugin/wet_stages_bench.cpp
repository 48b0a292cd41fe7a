#include <benchmark/benchmark.h>

#include <algorithm>

#include "catalogue/pipeline.h"
#include "plugin/wet_stages.h"

// The cost of one second of stereo audio at 48 kHz in 512-sample blocks:
// the wet stages with every stage running, beside the convolution with the
// bedroom's response that they follow.

namespace corvane {
namespace {

constexpr double kRate = 48000.0;
constexpr int kBlock = 512;
constexpr int kSecond = 48000;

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
    for (int start = 0; start < buffer.getNumSamples(); start += kBlock) {
        const int count = std::min(kBlock, buffer.getNumSamples() - start);
        auto block = whole.getSubBlock(static_cast<size_t>(start), static_cast<size_t>(count));
        process(block);
    }
}

/// Every stage running, or only the one numbered in processing order.
WetStageSettings stagesOn(int only) {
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
        wet.makeCopyOf(source, true);
        int start = 0;
        inBlocks(wet, [&](juce::dsp::AudioBlock<float>& block) {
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
    const auto response = renderSpace(0, 0.35, 1, 1, 0, 1, kRate, kRenderSeed, RenderTuning{});
    const int length = static_cast<int>(response.channels[0].size());
    juce::AudioBuffer<float> impulse(2, length);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < length; ++i)
            impulse.setSample(
                channel, i,
                static_cast<float>(response.channels[static_cast<size_t>(channel)][static_cast<size_t>(i)]));

    juce::dsp::Convolution convolution{juce::dsp::Convolution::NonUniform{1024}};
    convolution.prepare({kRate, static_cast<juce::uint32>(kBlock), 2});
    convolution.loadImpulseResponse(std::move(impulse), kRate, juce::dsp::Convolution::Stereo::yes,
                                    juce::dsp::Convolution::Trim::no, juce::dsp::Convolution::Normalise::no);
    // The engine takes a loaded response up only inside its process call.
    juce::AudioBuffer<float> silence(2, kBlock);
    while (convolution.getCurrentIRSize() != length) {
        silence.clear();
        juce::dsp::AudioBlock<float> block(silence);
        convolution.process(juce::dsp::ProcessContextReplacing<float>(block));
        juce::Thread::sleep(1);
    }
    state.counters["response_samples"] = length;

    const auto source = noiseSecond();
    juce::AudioBuffer<float> wet(2, kSecond);
    for (auto _ : state) {
        wet.makeCopyOf(source, true);
        inBlocks(wet, [&](juce::dsp::AudioBlock<float>& block) {
            convolution.process(juce::dsp::ProcessContextReplacing<float>(block));
        });
        benchmark::DoNotOptimize(wet.getReadPointer(0));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(bedroomConvolution)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace corvane
