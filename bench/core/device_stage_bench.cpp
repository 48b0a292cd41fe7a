/*
 * Times DeviceStage processing one 512-sample stereo block at 48 kHz with a single voicing, and
 * reports items per second and, inverted, the time per sample.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "catalogue/device_stage.h"

namespace corvane {
namespace {

constexpr int kBlock = 512;

// train_pa_worn: four filters and a drive of 8, the heaviest voicing to run.
void deviceStageStereoBlock(benchmark::State& state) {
    DeviceStage stage;
    stage.prepare(48000.0);
    stage.setDevice(train_pa_worn);

    std::vector<float> source(kBlock);
    std::uint32_t seed = 12345u;
    for (int i = 0; i < kBlock; ++i) {
        // A linear congruential generator with a fixed seed makes the same noise on every run; its
        // top 24 bits divided by 2^23, minus 1, give noise in [-1, 1).
        seed = seed * 1664525u + 1013904223u;
        const float noise = static_cast<float>(seed >> 8) / 8388608.0f - 1.0f;
        source[static_cast<std::size_t>(i)] = 0.5f * static_cast<float>(std::sin(0.05 * i)) + 0.2f * noise;
    }
    std::vector<float> left(kBlock);
    std::vector<float> right(kBlock);
    float* channels[] = {left.data(), right.data()};

    for (auto _ : state) {
        // Copying the source back on each iteration makes every pass process the same input rather
        // than the previous pass's output.
        left = source;
        right = source;
        stage.process(channels, 2, kBlock);
        benchmark::DoNotOptimize(left.data());
        benchmark::DoNotOptimize(right.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
    state.counters["time_per_sample"] = benchmark::Counter(
        kBlock, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(deviceStageStereoBlock);

}  // namespace
}  // namespace corvane
