#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <fstream>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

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
void prepareOnSpace(CorvaneProcessor& processor, int space, int stereoMode, int block,
                    double sampleRate = rate) {
    set(processor, ids::stereoinput, static_cast<float>(stereoMode));
    set(processor, ids::scene, static_cast<float>(space));
    processor.prepareToPlay(sampleRate, block);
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
constexpr int concertHall = 35;
constexpr int stageMode = 2;

/// "Cathedral" in the default stage mode as a host runs it at a rate: CPU per
/// second of audio at 512-sample blocks, and the resident set the instance
/// adds by loading its response (the render thread is stopped at once, before
/// any pre-render adds to its cache).
void BM_CathedralStage(benchmark::State& state) {
    const auto sampleRate = static_cast<double>(state.range(0));
    const double before = residentBytes();
    auto processor = std::make_unique<CorvaneProcessor>();
    prepareOnSpace(*processor, cathedral, stageMode, blockSize, sampleRate);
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

    const int blocks = static_cast<int>(seconds * sampleRate) / blockSize;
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

/// The longest CPU time of a single block over twenty seconds of the
/// cathedral in stage mode, as a fraction of the block's duration. The
/// engine's work repeats with the period of its largest partition: the cost
/// of each block of the period is the median over its repetitions (leaving out
/// what other work on a shared machine adds now and then), and the worst of
/// these is the worst block; the worst single block measured is kept beside it.
void BM_CathedralStageWorstBlock(benchmark::State& state) {
    const auto sampleRate = static_cast<double>(state.range(0));
    const int size = static_cast<int>(state.range(1));
    constexpr int audioSeconds = 20;
    CorvaneProcessor processor;
    prepareOnSpace(processor, cathedral, stageMode, size, sampleRate);
    const auto input = noise(size * 64);
    juce::AudioBuffer<float> block(2, size);
    juce::MidiBuffer midi;
    const int blocks = static_cast<int>(audioSeconds * sampleRate) / size;
    const auto period = static_cast<std::size_t>(std::max(1, planShapeFor(sampleRate).maxPartition / size));
    std::vector<std::vector<double>> byPosition(period);
    double worst = 0.0, total = 0.0;
    for (auto _ : state)
        for (int b = 0; b < blocks; ++b) {
            nextBlock(block, input, b);
            const double start = threadSeconds();
            processor.processBlock(block, midi);
            const double spent = threadSeconds() - start;
            byPosition[static_cast<std::size_t>(b) % period].push_back(spent);
            worst = std::max(worst, spent);
            total += spent;
        }
    double typical = 0.0;
    for (auto& costs : byPosition) {
        std::sort(costs.begin(), costs.end());
        typical = std::max(typical, costs[costs.size() / 2]);
    }
    const double blockSeconds = size / sampleRate;
    state.counters["worst_block_us"] = typical * 1e6;
    state.counters["worst_of_block_duration"] = typical / blockSeconds;
    state.counters["worst_any_of_block_duration"] = worst / blockSeconds;
    state.counters["cpu_per_audio_second"] = total / (static_cast<double>(state.iterations()) * audioSeconds);
}

/// The cathedral in stage mode: ten seconds of noise, then silence until the
/// processor rests (the tail rung out), then ten seconds of silence. CPU of
/// the silence over that of the noise, both measured here.
void BM_SilenceAfterTail(benchmark::State& state) {
    const auto sampleRate = static_cast<double>(state.range(0));
    CorvaneProcessor processor;
    prepareOnSpace(processor, cathedral, stageMode, blockSize, sampleRate);
    const ProcessorProbe probe{processor};
    const auto input = noise(blockSize * 8);
    juce::AudioBuffer<float> block(2, blockSize);
    juce::MidiBuffer midi;
    const int blocks = static_cast<int>(seconds * sampleRate) / blockSize;
    double noiseSeconds = 0.0, silenceSeconds = 0.0, waited = 0.0;
    for (auto _ : state) {
        double start = threadSeconds();
        for (int b = 0; b < blocks; ++b) {
            nextBlock(block, input, b);
            processor.processBlock(block, midi);
        }
        noiseSeconds += threadSeconds() - start;
        int tail = 0;
        for (; !probe.resting(); ++tail) {
            block.clear();
            processor.processBlock(block, midi);
        }
        waited = tail * blockSize / sampleRate;
        start = threadSeconds();
        for (int b = 0; b < blocks; ++b) {
            block.clear();
            processor.processBlock(block, midi);
        }
        silenceSeconds += threadSeconds() - start;
    }
    const auto audio = static_cast<double>(state.iterations()) * seconds;
    state.counters["noise_cpu_per_audio_second"] = noiseSeconds / audio;
    state.counters["silence_cpu_per_audio_second"] = silenceSeconds / audio;
    state.counters["silence_over_noise"] = silenceSeconds / noiseSeconds;
    state.counters["seconds_to_rest"] = waited;
}

/// An offline bounce of noise through the concert hall on a stage at a rate,
/// with "Distance" moved at the listed samples; the audio thread's CPU time.
struct Bounce {
    std::vector<float> left, right;
    double cpu = 0.0;
};

Bounce bounce(double sampleRate, int length, int noiseEnd,
              const std::vector<std::pair<int, float>>& changes) {
    CorvaneProcessor processor;
    set(processor, ids::scene, static_cast<float>(concertHall));
    set(processor, ids::distance, 11.0f / 32.0f);
    processor.setNonRealtime(true);
    processor.prepareToPlay(sampleRate, blockSize);
    juce::Random random(17);
    juce::AudioBuffer<float> block(2, blockSize);
    juce::MidiBuffer midi;
    Bounce out;
    std::size_t next = 0;
    for (int done = 0; done < length; done += blockSize) {
        for (; next < changes.size() && changes[next].first <= done; ++next)
            set(processor, ids::distance, changes[next].second);
        for (int i = 0; i < blockSize; ++i)
            for (int c = 0; c < 2; ++c)
                block.setSample(c, i, done + i < noiseEnd ? (random.nextFloat() - 0.5f) * 0.5f : 0.0f);
        const double start = threadSeconds();
        processor.processBlock(block, midi);
        out.cpu += threadSeconds() - start;
        out.left.insert(out.left.end(), block.getReadPointer(0), block.getReadPointer(0) + blockSize);
        out.right.insert(out.right.end(), block.getReadPointer(1), block.getReadPointer(1) + blockSize);
    }
    processor.releaseResources();
    return out;
}

/// Energies of 100 ms windows of two bounces, in dB of the second's, from a
/// sample on, where the second's is within 80 dB of its loudest since a
/// change (the set heard before may stop 90 dB below its loudest).
std::vector<double> windowDecibels(const Bounce& a, const Bounce& b, double sampleRate, int change,
                                   int from) {
    const auto window = static_cast<std::size_t>(sampleRate / 10);
    const auto energy = [&](const Bounce& x, std::size_t w) {
        double sum = 0.0;
        for (std::size_t i = w * window; i < (w + 1) * window; ++i) {
            const double l = x.left[i], r = x.right[i];
            sum += l * l + r * r;
        }
        return sum;
    };
    const std::size_t first = static_cast<std::size_t>(from) / window + 1, last = b.left.size() / window;
    double loudest = 0.0;
    for (auto w = static_cast<std::size_t>(change) / window; w < last; ++w)
        loudest = std::max(loudest, energy(b, w));
    std::vector<double> decibels;
    for (auto w = first; w < last; ++w)
        if (energy(b, w) >= loudest * 1e-8)
            decibels.push_back(10.0 * std::log10(energy(a, w) / energy(b, w)));
    return decibels;
}

double largestStep(const Bounce& x, int from) {
    float largest = 0.0f;
    for (const auto* channel : {&x.left, &x.right})
        for (std::size_t i = static_cast<std::size_t>(from) + 1; i < channel->size(); ++i)
            largest = std::max(largest, std::abs((*channel)[i] - (*channel)[i - 1]));
    return static_cast<double>(largest);
}

/// One step of "Distance" at 2.05 s through the concert hall on a stage,
/// offline: after 2 s of noise (argument 0), or with the noise going on
/// (argument 1). The largest departure of a 100 ms window from 0.3 s after
/// the change on from the bounce without the change, in dB.
void BM_ConcertHallStep(benchmark::State& state) {
    const auto sampleRate = static_cast<double>(state.range(0));
    const bool noiseGoesOn = state.range(1) == 1;
    const int length = static_cast<int>(5.5 * sampleRate);
    const int noiseEnd = noiseGoesOn ? length : static_cast<int>(2.0 * sampleRate);
    const int changeAt = static_cast<int>(2.05 * sampleRate);
    double largest = 0.0;
    for (auto _ : state) {
        const auto unchanged = bounce(sampleRate, length, noiseEnd, {});
        const auto changed = bounce(sampleRate, length, noiseEnd, {{changeAt, 12.0f / 32.0f}});
        for (const double decibels : windowDecibels(changed, unchanged, sampleRate, changeAt,
                                                    changeAt + static_cast<int>(0.3 * sampleRate)))
            largest = std::max(largest, std::abs(decibels));
    }
    state.counters["largest_window_departure_dB"] = largest;
}

/// "Distance" swept over twenty steps in four seconds under noise through the
/// concert hall on a stage, offline: the lowest 100 ms window against the
/// unswept bounce in dB, the largest step from sample to sample over the
/// unswept one's, and the audio thread's CPU over the unswept one's.
void BM_ConcertHallSweep(benchmark::State& state) {
    const auto sampleRate = static_cast<double>(state.range(0));
    const int length = static_cast<int>(6.0 * sampleRate);
    std::vector<std::pair<int, float>> sweep;
    for (int step = 1; step <= 20; ++step)
        sweep.emplace_back(static_cast<int>((0.8 + 0.2 * step) * sampleRate), (11.0f + step) / 32.0f);
    double lowest = 0.0, steps = 0.0, cpu = 0.0;
    for (auto _ : state) {
        const auto unswept = bounce(sampleRate, length, length, {});
        const auto swept = bounce(sampleRate, length, length, sweep);
        for (const double decibels : windowDecibels(swept, unswept, sampleRate, static_cast<int>(sampleRate),
                                                    static_cast<int>(sampleRate)))
            lowest = std::min(lowest, decibels);
        steps = largestStep(swept, static_cast<int>(sampleRate)) /
                largestStep(unswept, static_cast<int>(sampleRate));
        cpu = swept.cpu / unswept.cpu;
    }
    state.counters["lowest_window_dB"] = lowest;
    state.counters["largest_step_over_unswept"] = steps;
    state.counters["cpu_over_unswept"] = cpu;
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
BENCHMARK(BM_CathedralStage)
    ->ArgName("rate")
    ->Arg(44100)
    ->Arg(48000)
    ->Arg(96000)
    ->Arg(192000)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);
BENCHMARK(BM_CathedralStageWorstBlock)
    ->ArgNames({"rate", "block"})
    ->ArgsProduct({{44100, 48000, 96000, 192000}, {512}})
    ->Args({48000, 64})
    ->Args({192000, 256})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_SilenceAfterTail)
    ->ArgName("rate")
    ->Arg(44100)
    ->Arg(48000)
    ->Arg(96000)
    ->Arg(192000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_ConcertHallStep)
    ->ArgNames({"rate", "noise_goes_on"})
    ->ArgsProduct({{44100, 48000, 96000, 192000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_ConcertHallSweep)
    ->ArgName("rate")
    ->Arg(44100)
    ->Arg(48000)
    ->Arg(96000)
    ->Arg(192000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_SpaceChangeToFirstBlock)
    ->ArgName("cached")
    ->Arg(1)
    ->Arg(0)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace corvane
