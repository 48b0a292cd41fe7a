#include <benchmark/benchmark.h>

#include "pipeline/pipeline.h"
#include "plugin/decay_curves.h"
#include "plugin/render_cache.h"
#include "plugin/render_request.h"

namespace corvane {
namespace {

constexpr double rate = 48000.0;

RenderCacheEntry responseOf(int space) {
    RenderRequest request;
    request.spaceIndex = space;
    request.sampleRate = rate;
    return makeCacheEntry(request, renderSpace(space, {.distance = 11.0 / 32.0, .sampleRate = rate}), 0);
}

/// The editor's decay curves of a response, as the render thread measures
/// them after each hand-over; against the render of the same response.
void BM_DecayCurves(benchmark::State& state) {
    const auto entry = responseOf(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(measureDecayCurves(entry.response, rate));
    state.counters["response_seconds"] = entry.response.getNumSamples() / rate;
}

void BM_RenderForComparison(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(responseOf(static_cast<int>(state.range(0))));
}

// The bedroom and the cathedral: the shortest common response and a long one.
BENCHMARK(BM_DecayCurves)->ArgName("space")->Arg(0)->Arg(42)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderForComparison)
    ->ArgName("space")
    ->Arg(0)
    ->Arg(42)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

}  // namespace
}  // namespace corvane
