#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <fstream>
#include <memory>
#include <thread>

#include "parameters/ids.h"
#include "pipeline/pipeline.h"
#include "plugin/processor_probe.h"

namespace corvane {
namespace {

constexpr double rate = 48000.0;
constexpr int blockSize = 512;
constexpr int seconds = 10;

void set(CorvaneProcessor& processor, const char* id, float value) {
    auto* parameter = processor.getParameterState().getParameter(id);
    setPlainValue(*parameter, value);
}

/// Prepares the processor on the space with the stereo-input mode and stops
/// its render thread once the response is loaded, so that idle pre-renders do
/// not share the machine with the measurement.
void prepareOnSpace(CorvaneProcessor& processor, int space, int stereoMode, int block) {
    set(processor, ids::stereoinput, static_cast<float>(stereoMode));
    set(processor, ids::scene, static_cast<float>(space));
    processor.prepareToPlay(rate, block);
    ProcessorProbe{processor}.stopRenderThread();
}

/// Fills a host block from a cycle of the noise.
void nextBlock(juce::AudioBuffer<float>& block, const juce::AudioBuffer<float>& source, int index) {
    const int offset = (index * block.getNumSamples()) % source.getNumSamples();
    for (int c = 0; c < 2; ++c)
        block.copyFrom(c, 0, source, c, offset, block.getNumSamples());
}

juce::AudioBuffer<float> noise(int samples) {
    juce::AudioBuffer<float> buffer(2, samples);
    juce::Random random(42);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < samples; ++i)
            buffer.setSample(c, i, random.nextFloat() * 2.0f - 1.0f);
    return buffer;
}

/// Ten seconds of stereo noise through the processor, in host blocks.
void BM_Processor(benchmark::State& state) {
    const int space = static_cast<int>(state.range(0));
    const int stereoMode = static_cast<int>(state.range(1));
    CorvaneProcessor processor;
    prepareOnSpace(processor, space, stereoMode, blockSize);

    const auto input = noise(blockSize * 8);
    juce::AudioBuffer<float> block(2, blockSize);
    juce::MidiBuffer midi;
    const int blocks = static_cast<int>(seconds * rate) / blockSize;
    for (auto _ : state)
        for (int b = 0; b < blocks; ++b) {
            nextBlock(block, input, b);
            processor.processBlock(block, midi);
            benchmark::DoNotOptimize(block.getReadPointer(0));
        }
    state.counters["audio_seconds"] = seconds;
    state.counters["realtime_factor"] =
        benchmark::Counter(seconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

/// The process's resident set in bytes.
double residentBytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

/// CPU time of the calling thread, in seconds.
double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

constexpr int cathedral = 42;
constexpr int stageMode = 2;

/// "Cathedral" in the default stage mode as a host runs it: CPU per second of
/// audio at 512-sample blocks, and the resident set the instance adds by
/// loading its response (the render thread is stopped at once, before any
/// pre-render adds to its cache).
void BM_CathedralStage(benchmark::State& state) {
    const double before = residentBytes();
    auto processor = std::make_unique<CorvaneProcessor>();
    prepareOnSpace(*processor, cathedral, stageMode, blockSize);
    const ProcessorProbe probe{*processor};
    const auto input = noise(blockSize * 8);
    juce::AudioBuffer<float> block(2, blockSize);
    juce::MidiBuffer midi;
    // The engines take their response up in their first blocks.
    for (int b = 0; b < 100; ++b) {
        nextBlock(block, input, b);
        processor->processBlock(block, midi);
    }
    const double grown = residentBytes() - before;
    const auto cached = static_cast<double>(cacheBytes(probe.cache()));

    const int blocks = static_cast<int>(seconds * rate) / blockSize;
    for (auto _ : state)
        for (int b = 0; b < blocks; ++b) {
            nextBlock(block, input, b);
            processor->processBlock(block, midi);
            benchmark::DoNotOptimize(block.getReadPointer(0));
        }
    state.counters["cpu_per_audio_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * seconds,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["resident_growth_MB"] = grown / 1e6;
    state.counters["cache_MB"] = cached / 1e6;
}

/// The longest CPU time of a single 64-sample block over twenty seconds of
/// the cathedral in stage mode, as a fraction of the block's duration.
void BM_CathedralStageWorstBlock(benchmark::State& state) {
    constexpr int smallBlock = 64;
    constexpr int audioSeconds = 20;
    CorvaneProcessor processor;
    prepareOnSpace(processor, cathedral, stageMode, smallBlock);
    const auto input = noise(smallBlock * 64);
    juce::AudioBuffer<float> block(2, smallBlock);
    juce::MidiBuffer midi;
    const int blocks = static_cast<int>(audioSeconds * rate) / smallBlock;
    double worst = 0.0, total = 0.0;
    for (auto _ : state)
        for (int b = 0; b < blocks; ++b) {
            nextBlock(block, input, b);
            const double start = threadSeconds();
            processor.processBlock(block, midi);
            const double spent = threadSeconds() - start;
            worst = std::max(worst, spent);
            total += spent;
        }
    const double blockSeconds = smallBlock / rate;
    state.counters["worst_block_us"] = worst * 1e6;
    state.counters["worst_of_block_duration"] = worst / blockSeconds;
    state.counters["cpu_per_audio_second"] = total / (static_cast<double>(state.iterations()) * audioSeconds);
}

/// Wall time from a change of "Space" to the first block that plays the new
/// response, with blocks coming as fast as they can. Argument 1 asks for a
/// neighbour that the idle pre-render has already cached.
void BM_SpaceChangeToFirstBlock(benchmark::State& state) {
    const bool cached = state.range(0) == 1;
    juce::AudioBuffer<float> block(2, blockSize);
    juce::MidiBuffer midi;
    for (auto _ : state) {
        CorvaneProcessor processor;
        prepareOnSpace(processor, 20, 0, blockSize);
        ProcessorProbe probe{processor};
        if (cached)
            probe.preRenderNeighbours();
        probe.startRenderThread();

        const auto start = std::chrono::steady_clock::now();
        set(processor, ids::scene, cached ? 21.0f : 35.0f);
        do {
            block.clear();
            processor.processBlock(block, midi);
        } while (!probe.crossfading());
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

BENCHMARK(BM_Processor)
    ->ArgNames({"space", "stereo_mode"})
    ->Args({0, 0})
    ->Args({0, 2})
    ->Args({42, 0})
    ->Args({42, 2})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);
BENCHMARK(BM_CathedralStage)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_CathedralStageWorstBlock)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SpaceChangeToFirstBlock)
    ->ArgName("cached")
    ->Arg(1)
    ->Arg(0)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace corvane
