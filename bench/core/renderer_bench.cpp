#include <benchmark/benchmark.h>
#include <malloc.h>
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "catalogue/room_model.h"
#include "catalogue/spaces.h"
#include "pipeline/room_render.h"
#include "renderer/fft.h"
#include "renderer/random.h"
#include "renderer/render.h"
#include "renderer/render_setup.h"
#include "renderer/spectral_assembly.h"

namespace corvane {
namespace {

/// Seconds of processor time of the calling thread, kernel time (page faults)
/// included: other work on a shared machine does not count against a render.
double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

double secondsSince(double start) {
    return threadSeconds() - start;
}

constexpr int kBedroom = 0;
constexpr int kConcertHall = 35;
constexpr int kCathedral = 42;
constexpr int kOpenField = 72;
constexpr int kTelephoneEarpiece = 102;

/// One render as the pipeline asks for it: distance 0.35, facing 0, speaker
/// rig, 48 kHz, the single-source seed and the default tuning.
RenderInputs pipelineInputs(int space, double decay, double size) {
    return renderInputs(
        {.row = spaceRow(space), .placement = {.distance = 0.35, .size = size, .decay = decay}});
}

/// The transforms the render cannot avoid: eight forward per channel, one
/// for the modal low end when the room has one, one inverse per channel.
int forwardTransforms(const RenderInputs& inputs) {
    const RenderSetup setup = currentRenderSetup(inputs);
    return 2 * kBandCount + (modalCrossoverFrequency(inputs.room, setup.decayTimes) > 0.0 ? 1 : 0);
}

std::size_t fftSize(const RenderInputs& inputs) {
    return fftSizeFor(currentRenderSetup(inputs).sampleCount);
}

struct FloorTime {
    double planning = 0.0;
    double transforms = 0.0;
};

/// The FFT work of one render alone: planning, then its transforms of size N
/// on buffers holding noise (copying the noise in is not counted).
FloorTime fftFloor(const RenderInputs& inputs) {
    const std::size_t n = fftSize(inputs);
    std::vector<double> noise(n);
    fillNoise(1u, 2u, noise);
    SpectrumBuffer buffer(n);
    FloorTime time;

    const double planStart = threadSeconds();
    const RealFft fft(n);
    time.planning = secondsSince(planStart);

    const int forwards = forwardTransforms(inputs);
    for (int i = 0; i < forwards + 2; ++i) {
        std::copy(noise.begin(), noise.end(), buffer.samples().begin());
        const double start = threadSeconds();
        if (i < forwards) {
            fft.forward(buffer);
        } else {
            fft.inverse(buffer);
        }
        time.transforms += secondsSince(start);
        benchmark::DoNotOptimize(buffer.samples().data());
    }
    return time;
}

void fftFloorBenchmark(benchmark::State& state, int space, double decay, double size) {
    const RenderInputs inputs = pipelineInputs(space, decay, size);
    FloorTime time;
    for (auto _ : state) {
        time = fftFloor(inputs);
        state.SetIterationTime(time.planning + time.transforms);
    }
    state.counters["planning_ms"] = 1e3 * time.planning;
    state.counters["N"] = static_cast<double>(fftSize(inputs));
}

/// A full render, timed against its FFT floor: every iteration also runs the
/// floor, untimed, and the ratio is that of the best times of the two, so
/// that load from elsewhere on the machine affects both alike.
void renderBenchmark(benchmark::State& state, int space, double decay, double size) {
    const RenderInputs inputs = pipelineInputs(space, decay, size);
    double bestRender = std::numeric_limits<double>::infinity();
    double bestFloor = std::numeric_limits<double>::infinity();
    double bestTransforms = std::numeric_limits<double>::infinity();
    for (auto _ : state) {
        const double start = threadSeconds();
        const RenderedResponse response = renderImpulseResponse(inputs);
        const double seconds = secondsSince(start);
        benchmark::DoNotOptimize(response.channels.data());
        state.SetIterationTime(seconds);
        bestRender = std::min(bestRender, seconds);
        const FloorTime floor = fftFloor(inputs);
        bestFloor = std::min(bestFloor, floor.planning + floor.transforms);
        bestTransforms = std::min(bestTransforms, floor.transforms);
    }
    state.counters["M"] = static_cast<double>(currentRenderSetup(inputs).sampleCount);
    state.counters["floor_ms"] = 1e3 * bestFloor;
    state.counters["ratio_to_floor"] = bestRender / bestFloor;
    state.counters["ratio_to_transforms"] = bestRender / bestTransforms;
}

std::size_t statusKilobytes(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0) {
            return std::stoul(line.substr(field.size()));
        }
    }
    return 0;
}

/// Peak resident memory of one render above what the process held before,
/// against the size of its band buffers (2 channels x 8 bands x M doubles):
/// the 12 s cathedral, and the smallest room with the most image sources.
/// Large blocks are mapped and unmapped with every allocation, so resident
/// memory follows what the render holds.
void peakMemory(benchmark::State& state, int space, double decay, double size) {
    mallopt(M_MMAP_THRESHOLD, 64 * 1024);
    const RenderInputs inputs = pipelineInputs(space, decay, size);
    const double bandBuffers =
        2.0 * kBandCount * static_cast<double>(currentRenderSetup(inputs).sampleCount) * sizeof(double);
    double peak = 0.0;
    for (auto _ : state) {
        std::ofstream("/proc/self/clear_refs") << "5";
        const std::size_t before = statusKilobytes("VmRSS:");
        const RenderedResponse response = renderImpulseResponse(inputs);
        benchmark::DoNotOptimize(response.channels.data());
        peak = 1024.0 * static_cast<double>(statusKilobytes("VmHWM:") - before);
    }
    state.counters["peak_MiB"] = peak / (1024.0 * 1024.0);
    state.counters["band_buffers_MiB"] = bandBuffers / (1024.0 * 1024.0);
    state.counters["peak_to_band_buffers"] = peak / bandBuffers;
}

#define CORVANE_RENDER_BENCHMARKS(name, space, decay, size)        \
    BENCHMARK_CAPTURE(renderBenchmark, name, space, decay, size)   \
        ->Unit(benchmark::kMillisecond)                            \
        ->UseManualTime()                                          \
        ->MinTime(2.0);                                            \
    BENCHMARK_CAPTURE(fftFloorBenchmark, name, space, decay, size) \
        ->Unit(benchmark::kMillisecond)                            \
        ->UseManualTime()                                          \
        ->MinTime(1.0)

CORVANE_RENDER_BENCHMARKS(bedroom, kBedroom, 1.0, 1.0);
CORVANE_RENDER_BENCHMARKS(concert_hall, kConcertHall, 1.0, 1.0);
CORVANE_RENDER_BENCHMARKS(cathedral_decay_2, kCathedral, 2.0, 1.0);
CORVANE_RENDER_BENCHMARKS(telephone_earpiece, kTelephoneEarpiece, 1.0, 1.0);
CORVANE_RENDER_BENCHMARKS(telephone_earpiece_size_quarter, kTelephoneEarpiece, 1.0, 0.25);
CORVANE_RENDER_BENCHMARKS(open_field, kOpenField, 1.0, 1.0);
BENCHMARK_CAPTURE(peakMemory, cathedral_decay_2, kCathedral, 2.0, 1.0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(peakMemory, telephone_earpiece_size_quarter, kTelephoneEarpiece, 1.0, 0.25)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
}  // namespace corvane
