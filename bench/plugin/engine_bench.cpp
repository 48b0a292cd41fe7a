#include <benchmark/benchmark.h>
#include <sched.h>
#include <zita-convolver.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <random>
#include <span>
#include <vector>

#include "convolution/convolver.h"
#include "plugin/processor.h"
#include "plugin/render_cache.h"
#include "plugin/requested_response.h"

// The engine alone on the cathedral's stage response (three feeds into two
// outputs, six paths), against zita-convolver and JUCE's convolution doing
// the same work. CPU time is the whole process's, so that zita-convolver's
// worker threads count.

namespace corvane {
namespace {

constexpr double rate = 48000.0;
constexpr int audioSeconds = 10;
constexpr int feeds = 3;
constexpr int outputs = 2;

/// The six channels of the cathedral on a stage and their stage gain.
const RenderCacheEntry& cathedralStage() {
    static const RenderCacheEntry entry = [] {
        CorvaneProcessor processor;
        processor.getParameterSet().space.set(42);
        processor.getParameterSet().stereoInput.set(StereoInput::twoStageSources);
        const auto request = processor.makeRenderRequest();
        return makeCacheEntry(request, renderRequestedResponse(request), 0);
    }();
    return entry;
}

/// Feed and output of each of the six channels: the centre pair, then the
/// left and right sources' pairs.
struct Route {
    int feed;
    int output;
};
constexpr Route routes[] = {{2, 0}, {2, 1}, {0, 0}, {0, 1}, {1, 0}, {1, 1}};

std::vector<std::vector<float>> noiseFeeds(int samples) {
    std::mt19937 random(42);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    std::vector<std::vector<float>> signals(feeds, std::vector<float>(static_cast<std::size_t>(samples)));
    for (auto& signal : signals)
        for (auto& sample : signal)
            sample = uniform(random);
    return signals;
}

double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

/// The engine loaded with the stage response; also gives the bytes the loaded
/// response holds per response sample and path.
std::unique_ptr<Convolver> loadedEngine(const PlanShape& shape, double& bytesPerSamplePath) {
    const auto& entry = cathedralStage();
    ResponseSource source;
    source.layout = {.inputs = feeds, .outputs = outputs, .paths = {}};
    for (int channel = 0; channel < 6; ++channel) {
        const auto route = routes[channel];
        source.layout.paths.push_back({.input = route.feed, .output = route.output});
        source.channels.push_back(entry.response.getReadPointer(channel));
    }
    source.length = entry.response.getNumSamples();
    source.generation = 1;
    source.shape = shape;
    auto loaded = loadResponse(source);
    bytesPerSamplePath = static_cast<double>(loaded->bytes()) / (static_cast<double>(source.length) * 6.0);
    auto engine = std::make_unique<Convolver>();
    engine->install(std::move(loaded));
    return engine;
}

void setCounters(benchmark::State& state) {
    state.counters["cpu_per_audio_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * audioSeconds,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

/// The engine at a host block size with a partition plan: CPU per second of
/// audio, and the longest CPU time of a single block as a fraction of the
/// block's duration.
void BM_Engine(benchmark::State& state) {
    const int block = static_cast<int>(state.range(0));
    const PlanShape shape{.basePartition = static_cast<int>(state.range(1)),
                          .growth = static_cast<int>(state.range(2)),
                          .maxPartition = static_cast<int>(state.range(3))};
    double bytesPerSamplePath = 0.0;
    auto engine = loadedEngine(shape, bytesPerSamplePath);
    const auto input = noiseFeeds(block * 64);
    std::vector<std::vector<float>> out(outputs, std::vector<float>(static_cast<std::size_t>(block)));
    float* const outPointers[] = {out[0].data(), out[1].data()};
    const int blocks = static_cast<int>(audioSeconds * rate) / block;
    double worst = 0.0;
    for (auto _ : state)
        for (int b = 0; b < blocks; ++b) {
            const auto offset = static_cast<std::size_t>((b % 64) * block);
            const float* const in[] = {input[0].data() + offset, input[1].data() + offset,
                                       input[2].data() + offset};
            const double start = threadSeconds();
            engine->process(in, outPointers, block);
            worst = std::max(worst, threadSeconds() - start);
            benchmark::DoNotOptimize(out[0].data());
        }
    setCounters(state);
    state.counters["worst_block_us"] = worst * 1e6;
    state.counters["worst_of_block_duration"] = worst / (block / rate);
    state.counters["bytes_per_sample_path"] = bytesPerSamplePath;
}

/// zita-convolver in vector mode with measured FFTW plans, partitions from
/// the period up to its largest (8192). It runs one period behind its input.
void BM_Zita(benchmark::State& state) {
    const int block = static_cast<int>(state.range(0));
    const auto& entry = cathedralStage();
    const int length = entry.response.getNumSamples();
    Convproc zita;
    zita.set_options(Convproc::OPT_VECTOR_MODE | Convproc::OPT_FFTW_MEASURE);
    if (zita.configure(feeds, outputs, static_cast<uint32_t>(length), static_cast<uint32_t>(block),
                       static_cast<uint32_t>(block), Convproc::MAXPART, 1.0f) != 0) {
        state.SkipWithError("zita-convolver refused the configuration");
        return;
    }
    for (int channel = 0; channel < 6; ++channel) {
        const auto route = routes[channel];
        zita.impdata_create(static_cast<uint32_t>(route.feed), static_cast<uint32_t>(route.output), 1,
                            const_cast<float*>(entry.response.getReadPointer(channel)), 0, length);
    }
    zita.start_process(0, SCHED_OTHER);
    const auto input = noiseFeeds(block * 64);
    const int blocks = static_cast<int>(audioSeconds * rate) / block;
    for (auto _ : state)
        for (int b = 0; b < blocks; ++b) {
            const auto offset = static_cast<std::size_t>((b % 64) * block);
            for (int feed = 0; feed < feeds; ++feed)
                std::copy_n(input[static_cast<std::size_t>(feed)].data() + offset, block,
                            zita.inpdata(static_cast<uint32_t>(feed)));
            // Synchronous: waits for its worker threads' partitions, as a
            // period running faster than real time must.
            zita.process(true);
            benchmark::DoNotOptimize(zita.outdata(0));
        }
    zita.stop_process();
    while (!zita.check_stop())
        sched_yield();
    zita.cleanup();
    setCounters(state);
}

/// JUCE's convolution as the plug-in ran it: three stereo engines (head 1024),
/// each fed one feed on both channels.
void BM_Juce(benchmark::State& state) {
    const int block = static_cast<int>(state.range(0));
    const auto& entry = cathedralStage();
    const int length = entry.response.getNumSamples();
    using juce::dsp::Convolution;
    std::vector<std::unique_ptr<Convolution>> engines;
    for (int engine = 0; engine < feeds; ++engine) {
        engines.push_back(std::make_unique<Convolution>(Convolution::NonUniform{1024}));
        engines.back()->prepare({rate, static_cast<juce::uint32>(block), 2});
        // Channels 0-1 are the centre (feed 2), 2-3 the left (feed 0), 4-5 the right (feed 1).
        const int first = engine == 2 ? 0 : 2 + 2 * engine;
        juce::AudioBuffer<float> pair(2, length);
        pair.copyFrom(0, 0, entry.response, first, 0, length);
        pair.copyFrom(1, 0, entry.response, first + 1, 0, length);
        engines.back()->loadImpulseResponse(std::move(pair), rate, Convolution::Stereo::yes,
                                            Convolution::Trim::no, Convolution::Normalise::no);
    }
    std::vector<juce::AudioBuffer<float>> buffers(feeds, juce::AudioBuffer<float>(2, block));
    for (auto& engine : engines)
        while (engine->getCurrentIRSize() != length) {
            buffers[0].clear();
            juce::dsp::AudioBlock<float> view(buffers[0]);
            engine->process(juce::dsp::ProcessContextReplacing<float>(view));
            juce::Thread::sleep(1);
        }

    const auto input = noiseFeeds(block * 64);
    const int blocks = static_cast<int>(audioSeconds * rate) / block;
    for (auto _ : state)
        for (int b = 0; b < blocks; ++b) {
            const auto offset = static_cast<std::size_t>((b % 64) * block);
            for (int feed = 0; feed < feeds; ++feed) {
                auto& buffer = buffers[static_cast<std::size_t>(feed)];
                for (int channel = 0; channel < 2; ++channel)
                    buffer.copyFrom(channel, 0, input[static_cast<std::size_t>(feed)].data() + offset, block);
                juce::dsp::AudioBlock<float> view(buffer);
                engines[static_cast<std::size_t>(feed)]->process(
                    juce::dsp::ProcessContextReplacing<float>(view));
            }
            benchmark::DoNotOptimize(buffers[0].getReadPointer(0));
        }
    setCounters(state);
}

// The plan the engine uses (64, 8, 8192) first, then its neighbours.
BENCHMARK(BM_Engine)
    ->ArgNames({"block", "base", "growth", "largest"})
    ->ArgsProduct({{512, 64}, {64}, {8}, {8192}})
    ->ArgsProduct({{512, 64}, {32, 128}, {8}, {8192}})
    ->ArgsProduct({{512, 64}, {64}, {4}, {8192}})
    ->ArgsProduct({{512, 64}, {64}, {8}, {16384, 32768}})
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0);
BENCHMARK(BM_Zita)
    ->ArgName("block")
    ->Arg(512)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0);
BENCHMARK(BM_Juce)
    ->ArgName("block")
    ->Arg(512)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0);

}  // namespace
}  // namespace corvane
