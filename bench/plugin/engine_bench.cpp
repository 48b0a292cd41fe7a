#include <benchmark/benchmark.h>
#include <sched.h>
#include <zita-convolver.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <deque>
#include <map>
#include <memory>
#include <random>
#include <span>
#include <tuple>
#include <vector>

#include "convolution/convolver.h"
#include "parameters/render_steps.h"
#include "plugin/processor.h"
#include "plugin/render_cache.h"
#include "plugin/requested_response.h"

// The engine alone on a stage response (three feeds into two outputs, six
// paths) at 44.1, 48, 96 and 192 kHz, against zita-convolver and JUCE's
// convolution doing the same work. CPU time is the whole process's, so that
// zita-convolver's worker threads count.

namespace corvane {
namespace {

constexpr int audioSeconds = 10;
constexpr int feeds = 3;
constexpr int outputs = 2;
constexpr int cathedral = 42;
constexpr int concertHall = 35;

/// The six channels of a space on a stage, rendered at a rate, and their stage gain.
const RenderCacheEntry& stageResponse(int space, double rate, float distance = 11.0f / 32.0f) {
    static std::map<std::tuple<int, double, float>, RenderCacheEntry> rendered;
    const auto key = std::tuple{space, rate, distance};
    if (const auto found = rendered.find(key); found != rendered.end())
        return found->second;
    CorvaneProcessor processor;
    processor.getParameterSet().space.set(space);
    processor.getParameterSet().distance.set(distance);
    processor.getParameterSet().stereoInput.set(StereoInput::twoStageSources);
    const auto request = makeRenderRequest(processor.getParameterSet(), rate, 2);
    return rendered.emplace(key, makeCacheEntry(request, renderRequestedResponse(request), 0)).first->second;
}

const RenderCacheEntry& cathedralStage(double rate) {
    return stageResponse(cathedral, rate);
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

std::unique_ptr<LoadedResponse> loadStage(const RenderCacheEntry& entry, const PlanShape& shape) {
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
    return loadResponse(source);
}

/// The engine loaded with the cathedral's stage response; also gives the
/// bytes the loaded response holds per response sample and path.
std::unique_ptr<Convolver> loadedEngine(double rate, const PlanShape& shape, double& bytesPerSamplePath) {
    auto loaded = loadStage(cathedralStage(rate), shape);
    bytesPerSamplePath = static_cast<double>(loaded->bytes()) / (static_cast<double>(loaded->length) * 6.0);
    auto engine = std::make_unique<Convolver>();
    engine->install(std::move(loaded));
    return engine;
}

void setCounters(benchmark::State& state) {
    state.counters["cpu_per_audio_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * audioSeconds,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

/// The longest CPU time of a single block. The engine's work repeats with
/// the period of its largest partition: the cost of each block of the period
/// is taken as the median over its repetitions, which leaves out what other
/// work on a shared machine adds now and then, and the worst of these is the
/// schedule's worst block. The worst single block measured is kept beside it.
struct WorstBlock {
    std::vector<std::vector<double>> byPosition;
    double overAll = 0.0;

    WorstBlock(int largestPartition, int block)
        : byPosition(static_cast<std::size_t>(std::max(1, largestPartition / block))) {}
    void add(std::size_t blockIndex, double seconds) {
        byPosition[blockIndex % byPosition.size()].push_back(seconds);
        overAll = std::max(overAll, seconds);
    }
    double ofSchedule() {
        double worst = 0.0;
        for (auto& costs : byPosition) {
            std::sort(costs.begin(), costs.end());
            if (!costs.empty())
                worst = std::max(worst, costs[costs.size() / 2]);
        }
        return worst;
    }
    void setCounters(benchmark::State& state, double blockSeconds) {
        const double worst = ofSchedule();
        state.counters["worst_block_us"] = worst * 1e6;
        state.counters["worst_of_block_duration"] = worst / blockSeconds;
        state.counters["worst_any_of_block_duration"] = overAll / blockSeconds;
    }
};

/// Runs the engine over blocks of noise (or silence), ten seconds of audio
/// per iteration, and times each block.
void runBlocks(benchmark::State& state, Convolver& engine, double rate, int block, bool silent,
               WorstBlock& worst) {
    auto input = noiseFeeds(block * 64);
    if (silent)
        for (auto& feed : input)
            std::fill(feed.begin(), feed.end(), 0.0f);
    std::vector<std::vector<float>> out(outputs, std::vector<float>(static_cast<std::size_t>(block)));
    float* const outPointers[] = {out[0].data(), out[1].data()};
    const int blocks = static_cast<int>(audioSeconds * rate) / block;
    std::size_t index = 0;
    for (auto _ : state)
        for (int b = 0; b < blocks; ++b) {
            const auto offset = static_cast<std::size_t>((b % 64) * block);
            const float* const in[] = {input[0].data() + offset, input[1].data() + offset,
                                       input[2].data() + offset};
            const double start = threadSeconds();
            engine.process(in, outPointers, block);
            worst.add(index++, threadSeconds() - start);
            benchmark::DoNotOptimize(out[0].data());
        }
}

/// The engine at a rate and host block size with a partition plan: CPU per
/// second of audio, and the longest CPU time of a single block as a fraction
/// of the block's duration (see WorstBlock).
void BM_Engine(benchmark::State& state) {
    const auto rate = static_cast<double>(state.range(0));
    const int block = static_cast<int>(state.range(1));
    const PlanShape shape{.basePartition = static_cast<int>(state.range(2)),
                          .growth = static_cast<int>(state.range(3)),
                          .maxPartition = static_cast<int>(state.range(4))};
    double bytesPerSamplePath = 0.0;
    auto engine = loadedEngine(rate, shape, bytesPerSamplePath);
    WorstBlock worst(shape.maxPartition, block);
    runBlocks(state, *engine, rate, block, false, worst);
    setCounters(state);
    worst.setCounters(state, block / rate);
    state.counters["bytes_per_sample_path"] = bytesPerSamplePath;
}

/// The engine with its plan for the rate, on silence once the noise before it
/// has rung out: CPU per second of silence.
void BM_EngineSilence(benchmark::State& state) {
    const auto rate = static_cast<double>(state.range(0));
    constexpr int block = 512;
    double bytesPerSamplePath = 0.0;
    auto engine = loadedEngine(rate, planShapeFor(rate), bytesPerSamplePath);
    const auto noise = noiseFeeds(block);
    const std::vector<float> silence(block, 0.0f);
    std::vector<float> left(block), right(block);
    float* const out[] = {left.data(), right.data()};
    const float* const sound[] = {noise[0].data(), noise[1].data(), noise[2].data()};
    const float* const quiet[] = {silence.data(), silence.data(), silence.data()};
    for (int b = 0; b < static_cast<int>(rate) / block; ++b)
        engine->process(sound, out, block);
    while (!engine->atRest())
        engine->process(quiet, out, block);
    WorstBlock worst(planShapeFor(rate).maxPartition, block);
    runBlocks(state, *engine, rate, block, true, worst);
    setCounters(state);
}

/// zita-convolver in vector mode with measured FFTW plans, partitions from
/// the period up to its largest (8192) at every rate. It runs one period
/// behind its input. Argument 2 feeds it silence.
void BM_Zita(benchmark::State& state) {
    const auto rate = static_cast<double>(state.range(0));
    const int block = static_cast<int>(state.range(1));
    const bool silent = state.range(2) == 1;
    const auto& entry = cathedralStage(rate);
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
    auto input = noiseFeeds(block * 64);
    if (silent)
        for (auto& feed : input)
            std::fill(feed.begin(), feed.end(), 0.0f);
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
    const auto rate = static_cast<double>(state.range(0));
    const int block = static_cast<int>(state.range(1));
    const auto& entry = cathedralStage(rate);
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

/// One engine set of the sweep: its engine, the input's gain, and its ring.
struct SweepSet {
    Convolver engine;
    int response = -1;
    /// Samples since the input began moving to another set, or -1.
    int leaving = -1;
    /// Samples since the input began moving to this set, or -1.
    int arriving = -1;
    bool ringing = false;
    int fadeOut = -1;
    /// The gain law's correlation with the response heard before.
    float correlation = 0.0f;
    double loudest = 0.0, window = 0.0;
    int fill = 0;
    std::int64_t ringLeft = 0;
};

/// The policy for a change while a set still rings, measured on "Distance"
/// swept over twenty steps in four seconds under noise through the concert
/// hall on a stage, each change heard at once: at most `ringing` sets ring
/// beside the one that hears the input, and a change that would need one
/// more fades the oldest out over 30 ms before its switch begins. Gives the
/// CPU of the sweep over that of the same noise through one set, the lowest
/// 100 ms window against the unswept one in dB, and the largest step from one
/// sample to the next over the unswept one's.
void BM_SwitchPolicy(benchmark::State& state) {
    const auto rate = static_cast<double>(state.range(0));
    const int ringingSets = static_cast<int>(state.range(1));
    constexpr int block = 512;
    const int crossfade = static_cast<int>(0.12 * rate), fadeOut = static_cast<int>(0.03 * rate);
    const int window = static_cast<int>(rate / 10), ringWindow = static_cast<int>(rate / 100);
    const int length = static_cast<int>(6.0 * rate);
    const auto shape = planShapeFor(rate);
    std::vector<const RenderCacheEntry*> steps;
    for (int step = 11; step <= 31; ++step)
        steps.push_back(&stageResponse(concertHall, rate, static_cast<float>(step) / distanceSteps));
    const auto noise = noiseFeeds(length);

    struct Run {
        std::vector<float> left, right;
        double cpu = 0.0;
    };
    const auto run = [&](bool sweep) {
        std::deque<SweepSet> sets(static_cast<std::size_t>(ringingSets) + 2);
        sets[0].engine.install(loadStage(*steps[0], shape));
        sets[0].response = 0;
        int current = 0, nextStep = 1;
        Run result;
        std::vector<float> in(3 * block), out(2 * block), sum(2 * block);
        for (int done = 0; done + block <= length; done += block) {
            const bool changeDue =
                sweep && nextStep <= 20 && done >= static_cast<int>((0.8 + 0.2 * nextStep) * rate);
            bool moving = false;
            int ringing = 0, oldest = -1, free = -1;
            for (int s = 0; s < static_cast<int>(sets.size()); ++s) {
                const auto& set = sets[static_cast<std::size_t>(s)];
                moving |= set.leaving >= 0 || set.arriving >= 0;
                ringing += set.ringing ? 1 : 0;
                if (set.ringing &&
                    (oldest < 0 || set.ringLeft < sets[static_cast<std::size_t>(oldest)].ringLeft))
                    oldest = s;
                if (s != current && !set.ringing && set.leaving < 0)
                    free = s;
            }
            // As in the plug-in, a switch waits for the last one's move of the input.
            if (changeDue && !moving && ringing >= ringingSets) {
                auto& set = sets[static_cast<std::size_t>(oldest)];
                if (set.fadeOut < 0)
                    set.fadeOut = 0;
            } else if (changeDue && !moving && free >= 0) {
                auto& next = sets[static_cast<std::size_t>(free)];
                const auto& response = *steps[static_cast<std::size_t>(nextStep)];
                next.engine.install(loadStage(response, shape));
                next.correlation = responseCorrelation(
                    steps[static_cast<std::size_t>(sets[static_cast<std::size_t>(current)].response)]
                        ->response,
                    response.response);
                next.response = nextStep++;
                next.arriving = 0;
                auto& old = sets[static_cast<std::size_t>(current)];
                old.leaving = 0;
                old.correlation = next.correlation;
                old.ringLeft = old.engine.heldLength();
                old.loudest = old.window = 0.0;
                old.fill = 0;
                current = free;
            }
            std::fill(sum.begin(), sum.end(), 0.0f);
            for (auto& set : sets) {
                const bool runs =
                    &set == &sets[static_cast<std::size_t>(current)] || set.leaving >= 0 || set.ringing;
                if (!runs)
                    continue;
                for (int i = 0; i < block; ++i) {
                    // The plug-in's move of the input, its power kept for the correlation.
                    const int moved = std::max(set.arriving, set.leaving) + i;
                    const float angle =
                        1.5707964f * static_cast<float>(std::min(moved, crossfade)) / crossfade;
                    const float c = std::cos(angle), s = std::sin(angle);
                    const float r = std::clamp(set.correlation, -0.95f, 1.0f);
                    const float k = 1.0f / std::sqrt(std::max(2.0f * r * c * s + 1.0f, 0.05f));
                    float gain = 1.0f;
                    if (set.arriving >= 0)
                        gain = moved < crossfade ? k * s : 1.0f;
                    if (set.leaving >= 0)
                        gain = moved < crossfade ? k * c : 0.0f;
                    if (set.ringing)
                        gain = 0.0f;
                    const float left = noise[0][static_cast<std::size_t>(done + i)] * gain;
                    const float right = noise[1][static_cast<std::size_t>(done + i)] * gain;
                    in[static_cast<std::size_t>(i)] = left;
                    in[static_cast<std::size_t>(block + i)] = right;
                    in[static_cast<std::size_t>(2 * block + i)] = (left + right) * 0.5f;
                }
                const float* const inputs[] = {in.data(), in.data() + block, in.data() + 2 * block};
                float* const outs[] = {out.data(), out.data() + block};
                const double start = threadSeconds();
                set.engine.process(inputs, outs, block);
                result.cpu += threadSeconds() - start;
                for (int i = 0; i < block && set.response >= 0; ++i) {
                    float gain = 1.0f;
                    if (set.fadeOut >= 0)
                        gain = std::max(0.0f, 1.0f - static_cast<float>(set.fadeOut + i) / fadeOut);
                    const double l = out[static_cast<std::size_t>(i)],
                                 r = out[static_cast<std::size_t>(block + i)];
                    sum[static_cast<std::size_t>(i)] += gain * out[static_cast<std::size_t>(i)];
                    sum[static_cast<std::size_t>(block + i)] +=
                        gain * out[static_cast<std::size_t>(block + i)];
                    if (set.leaving < 0 && !set.ringing)
                        continue;
                    set.window += l * l + r * r;
                    if (++set.fill == ringWindow) {
                        set.loudest = std::max(set.loudest, set.window);
                        if (set.ringing && set.window <= set.loudest * 1e-9)
                            set.ringLeft = 0;
                        set.window = 0.0;
                        set.fill = 0;
                    }
                    if (set.ringing)
                        --set.ringLeft;
                }
                if (set.arriving >= 0 && (set.arriving += block) >= crossfade)
                    set.arriving = -1;
                if (set.leaving >= 0 && (set.leaving += block) >= crossfade) {
                    set.leaving = -1;
                    set.ringing = true;
                }
                if (set.fadeOut >= 0 && (set.fadeOut += block) >= fadeOut)
                    set.ringLeft = 0;
                if (set.ringing && set.ringLeft <= 0) {
                    set.ringing = false;
                    set.fadeOut = -1;
                }
            }
            result.left.insert(result.left.end(), sum.begin(), sum.begin() + block);
            result.right.insert(result.right.end(), sum.begin() + block, sum.end());
        }
        return result;
    };

    Run unswept, swept;
    for (auto _ : state) {
        unswept = run(false);
        swept = run(true);
    }
    const auto energy = [&](const Run& r, int w) {
        double e = 0.0;
        for (int i = w * window; i < (w + 1) * window; ++i) {
            const double l = r.left[static_cast<std::size_t>(i)], rr = r.right[static_cast<std::size_t>(i)];
            e += l * l + rr * rr;
        }
        return e;
    };
    const auto largestStep = [&](const Run& r) {
        float largest = 0.0f;
        for (const auto* channel : {&r.left, &r.right})
            for (std::size_t i = static_cast<std::size_t>(rate) + 1; i < channel->size(); ++i)
                largest = std::max(largest, std::abs((*channel)[i] - (*channel)[i - 1]));
        return static_cast<double>(largest);
    };
    double lowest = 0.0;
    for (int w = static_cast<int>(rate) / window; w < static_cast<int>(unswept.left.size()) / window; ++w)
        lowest = std::min(lowest, 10.0 * std::log10(energy(swept, w) / energy(unswept, w)));
    state.counters["cpu_over_one_set"] = swept.cpu / unswept.cpu;
    state.counters["lowest_window_dB"] = lowest;
    state.counters["largest_step_over_unswept"] = largestStep(swept) / largestStep(unswept);
}

constexpr int rates[] = {44100, 48000, 96000, 192000};

void engineArguments(benchmark::internal::Benchmark* benchmark) {
    benchmark->ArgNames({"rate", "block", "base", "growth", "largest"});
    // The plan each rate uses, at 512-sample blocks and at the smallest the
    // goals name, then the largest partition's neighbours.
    for (const int rate : rates) {
        const int largest = planShapeFor(rate).maxPartition;
        benchmark->Args({rate, 512, 64, 8, largest});
        for (const int other : {8192, 16384, 32768, 65536})
            if (other != largest && other <= 8192 * rate / 24000)
                benchmark->Args({rate, 512, 64, 8, other});
    }
    benchmark->Args({48000, 64, 64, 8, 8192});
    for (const int largest : {8192, 16384, 32768})
        benchmark->Args({192000, 256, 64, 8, largest});
    // The rest of the shape at 48 kHz.
    for (const int base : {32, 128})
        benchmark->Args({48000, 512, base, 8, 8192});
    benchmark->Args({48000, 512, 64, 4, 8192});
}

BENCHMARK(BM_Engine)
    ->Apply(engineArguments)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0);
BENCHMARK(BM_EngineSilence)
    ->ArgName("rate")
    ->Arg(44100)
    ->Arg(48000)
    ->Arg(96000)
    ->Arg(192000)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);
BENCHMARK(BM_Zita)
    ->ArgNames({"rate", "block", "silent"})
    ->ArgsProduct({{44100, 48000, 96000, 192000}, {512}, {0, 1}})
    ->Args({192000, 256, 0})
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0);
BENCHMARK(BM_Juce)
    ->ArgNames({"rate", "block"})
    ->Args({48000, 512})
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0);
BENCHMARK(BM_SwitchPolicy)
    ->ArgNames({"rate", "ringing"})
    ->ArgsProduct({{48000}, {1, 2}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace corvane
