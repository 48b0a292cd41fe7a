/*
 * Runs a partitioned multi-input convolution in the audio callback. install offers a
 * LoadedResponse to an exchange, and takeUp swaps it in at the start of a block and publishes its
 * length and generation. process splits each block at base-partition boundaries. runChunk stores
 * the input, drains the output ring and adds the direct head taps. At each boundary, tick runs one
 * step of every segment's schedule of forward transforms, spectral products and inverse
 * transforms, which add later parts of the response into the output ring. The absolute sample
 * count time ties all ring and history positions together.
 */
#include "convolution/convolver.h"

#include "platform/vector_clones.h"

#include <algorithm>
#include <bit>
#include <cstdint>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace corvane {

namespace {

// The products are most of the work, so they are built for the wider vector
// units too.

/// sum += x * h over split spectra.
CORVANE_VECTOR_CLONES
void multiplyAdd(const float* __restrict xr, const float* __restrict xi, const float* __restrict hr,
                 const float* __restrict hi, float* __restrict sumRe, float* __restrict sumIm, int bins) {
    // Complex multiply-accumulate, with real and imaginary parts kept in separate arrays.
    for (int k = 0; k < bins; ++k) {
        sumRe[k] += xr[k] * hr[k] - xi[k] * hi[k];
        sumIm[k] += xr[k] * hi[k] + xi[k] * hr[k];
    }
}

/// out[j] += sum of taps[k] * x[j - k], for j < count.
CORVANE_VECTOR_CLONES
void convolveDirect(const float* __restrict taps, int tapCount, const float* x, float* __restrict out,
                    int count) {
    for (int k = 0; k < tapCount; ++k) {
        const float tap = taps[k];
        // Reads up to tapCount - 1 samples before x; runChunk supplies them from the previous base
        // block kept at the front of directInput.
        const float* from = x - k;
        for (int j = 0; j < count; ++j)
            out[j] += tap * from[j];
    }
}

/// Denormals flushed to zero for the scope: decaying tails would otherwise
/// slow the products down.
class FlushDenormals {
public:
#if defined(__SSE__)
    // Restores the saved control register on scope exit, so the caller's floating-point mode comes
    // back after process. Without SSE the class is empty.
    FlushDenormals() noexcept : saved(_mm_getcsr()) { _mm_setcsr(saved | flushBits); }
    ~FlushDenormals() { _mm_setcsr(saved); }

private:
    static constexpr unsigned flushBits = 0x8040;  // flush to zero, denormals are zero
    unsigned saved;
#endif
};

}  // namespace

Convolver::~Convolver() {
    // held is the response currently in use and is deleted with the convolver.
    delete held;
}

void Convolver::install(std::unique_ptr<LoadedResponse> response) {
    // Only offers the response; process or skipSilence picks it up through takeUp.
    exchange.offer(std::move(response));
}

void Convolver::collectRetired() {
    exchange.collect();
}

void Convolver::takeUp() noexcept {
    // A null result leaves the current response in place.
    if (auto* taken = exchange.swap(held)) {
        held = taken;
        // Stored with release order after held changes.
        length.store(taken->length, std::memory_order_release);
        generation.store(taken->generation, std::memory_order_release);
    }
}

const ConvolutionLayout* Convolver::heldLayout() const noexcept {
    return held != nullptr ? &held->layout : nullptr;
}

void Convolver::reset() noexcept {
    if (held != nullptr)
        held->clearHistory();
}

void Convolver::process(std::span<const float* const> inputs, std::span<float* const> outputs, int numSamples,
                        bool takeUpInstalled) noexcept {
    if (takeUpInstalled)
        takeUp();
    // Outputs past the layout's count get silence, and so do all outputs when no response is held.
    const int heldOutputs = held != nullptr ? held->layout.outputs : 0;
    for (std::size_t output = static_cast<std::size_t>(heldOutputs); output < outputs.size(); ++output)
        std::fill_n(outputs[output], numSamples, 0.0f);
    if (held == nullptr)
        return;

    // Time still advances on a skipped block, so block boundaries and ring positions stay aligned.
    if (held->atRest() && silent(inputs, numSamples)) {
        // Every product would be zero: the block would only move time on.
        for (int output = 0; output < heldOutputs; ++output)
            std::fill_n(outputs[static_cast<std::size_t>(output)], numSamples, 0.0f);
        held->time += static_cast<std::uint64_t>(numSamples);
        return;
    }

    const FlushDenormals flush;
    const auto base = static_cast<std::uint64_t>(held->plan.basePartition);
    for (int done = 0; done < numSamples;) {
        // Each chunk ends at the next base boundary or at the block's end. Example: base 128 and
        // time 300 give phase 44 and at most 84 samples; time reaches 384 and tick runs.
        const int phase = static_cast<int>(held->time % base);
        const int count = std::min(numSamples - done, static_cast<int>(base) - phase);
        runChunk(inputs, outputs, done, count);
        done += count;
        if (held->time % base == 0)
            tick();
    }
}

bool Convolver::atRest() const noexcept {
    return held == nullptr || held->atRest();
}

// Takes up a pending response and moves time on without reading or writing any buffer.
void Convolver::skipSilence(int numSamples) noexcept {
    takeUp();
    if (held != nullptr)
        held->time += static_cast<std::uint64_t>(numSamples);
}

bool Convolver::silent(std::span<const float* const> inputs, int numSamples) const noexcept {
    // All the bits at once, either sign of zero, on the vector units.
    std::uint32_t bits = 0;
    for (int input = 0; input < held->layout.inputs; ++input) {
        const float* samples = inputs[static_cast<std::size_t>(input)];
        for (int i = 0; i < numSamples; ++i)
            bits |= std::bit_cast<std::uint32_t>(samples[i]);
    }
    // Masking the sign bit treats -0.0 as silence; any other value, denormals and NaN included,
    // sets a bit.
    return (bits & 0x7fffffffu) == 0;
}

void Convolver::runChunk(std::span<const float* const> inputs, std::span<float* const> outputs, int offset,
                         int count) noexcept {
    auto& state = *held;
    const int base = state.plan.basePartition;
    const int phase = static_cast<int>(state.time % static_cast<std::uint64_t>(base));
    const auto countSize = static_cast<std::size_t>(count);

    // The inputs are read before any output is written: they may share buffers.
    for (int input = 0; input < state.layout.inputs; ++input) {
        const float* from = inputs[static_cast<std::size_t>(input)] + offset;
        auto& direct = state.directInput[static_cast<std::size_t>(input)];
        // directInput keeps the previous base block in its first half and the current one from
        // base on, so new samples land at base + phase.
        std::copy_n(from, countSize, direct.data() + base + phase);
        auto& ring = state.inputRing[static_cast<std::size_t>(input)];
        // inputRing is addressed by absolute time through inputMask, so the forward steps can read
        // any recent window.
        for (std::size_t i = 0; i < countSize; ++i)
            ring[(state.time + i) & state.inputMask] = from[i];
        // Scans back to the last non-zero sample; soundEnd is the time just after it. Example:
        // time 1000 with the last non-zero at i 5 gives 1006.
        for (std::size_t i = countSize; i-- > 0;)
            if (from[i] != 0.0f) {
                const std::uint64_t end = state.time + i + 1;
                state.soundEnd[static_cast<std::size_t>(input)] = end;
                state.lastSoundEnd = std::max(state.lastSoundEnd, end);
                break;
            }
    }

    // A chunk never crosses a base block, and the ring holds whole base blocks.
    const std::size_t ringStart = state.time & state.outputMask;
    // The ring slots hold what earlier inverse steps added for these times; they are zeroed for
    // reuse.
    for (int output = 0; output < state.layout.outputs; ++output) {
        float* ring = state.outputRing[static_cast<std::size_t>(output)].data() + ringStart;
        std::copy_n(ring, countSize, outputs[static_cast<std::size_t>(output)] + offset);
        std::fill_n(ring, countSize, 0.0f);
    }

    for (std::size_t path = 0; path < state.layout.paths.size(); ++path) {
        const auto& route = state.layout.paths[path];
        const auto& taps = state.directTaps[path];
        // Taps on silence add only zeros.
        if (state.soundEnd[static_cast<std::size_t>(route.input)] + taps.size() <= state.time + 1)
            continue;
        const float* x = state.directInput[static_cast<std::size_t>(route.input)].data() + base + phase;
        convolveDirect(taps.data(), static_cast<int>(taps.size()), x,
                       outputs[static_cast<std::size_t>(route.output)] + offset, count);
    }
    state.time += countSize;
}

void Convolver::tick() noexcept {
    auto& state = *held;
    const auto base = static_cast<std::size_t>(state.plan.basePartition);
    // Moves the finished base block to the front, so the next chunk's taps can look back across
    // the boundary.
    for (auto& direct : state.directInput)
        std::copy_n(direct.data() + base, base, direct.data());

    // ticks counts the base blocks completed so far.
    const std::uint64_t ticks = state.time / base;
    for (auto& segment : state.segments) {
        const auto steps = static_cast<std::uint64_t>(segment.steps);
        // The block whose work this period does ended at the period's start.
        if (ticks < steps)
            continue;
        // ticks / steps - 1 is the segment block that finished at the start of this period.
        // Example: steps 4 and ticks 9 give block 1, step 1.
        runSegmentStep(segment, ticks / steps - 1, static_cast<int>(ticks % steps));
    }
}

void Convolver::runSegmentStep(SegmentState& segment, std::uint64_t block, int step) noexcept {
    auto& state = *held;
    const int size = segment.segment.partitionSize;
    const auto sizeU = static_cast<std::uint64_t>(size);
    const auto partitions = static_cast<std::uint64_t>(segment.segment.partitions);
    float* samples = segment.samples.data();

    // Step 0 starts a period: only sums that received products in the last one are cleared.
    if (step == 0)
        for (std::size_t output = 0; output < segment.sums.size(); ++output)
            if (segment.liveSums[output] != 0) {
                segment.sums[output].floats.clear();
                segment.liveSums[output] = 0;
            }

    const auto& schedule = segment.schedule;
    // stepStart bounds each step's run of schedule items, spreading one block's work over steps
    // ticks.
    const auto first = static_cast<std::size_t>(schedule.stepStart[static_cast<std::size_t>(step)]);
    const auto last = static_cast<std::size_t>(schedule.stepStart[static_cast<std::size_t>(step) + 1]);
    for (std::size_t i = first; i < last; ++i) {
        const auto& item = schedule.items[i];
        const auto index = static_cast<std::size_t>(item.index);
        switch (item.kind) {
            case SegmentWork::Multiply: {
                const auto& route = state.layout.paths[index];
                // Before the first blocks, older slots still hold the silence they started with.
                const auto age = static_cast<std::uint64_t>(item.partition);
                // Slot of the input block age partitions before block; adding partitions keeps the
                // unsigned difference from wrapping. Example: 8 partitions, block 2 and age 5 give
                // slot 5.
                const int slot = static_cast<int>((block + partitions - age) % partitions);
                if (segment.silentSlots[static_cast<std::size_t>(route.input) * partitions +
                                        static_cast<std::size_t>(slot)] != 0)
                    break;
                // Marks the sum, so its inverse runs and the next step 0 clears it.
                segment.liveSums[static_cast<std::size_t>(route.output)] = 1;
                auto& input = segment.history[static_cast<std::size_t>(route.input)];
                auto& response = segment.response[index];
                auto& sum = segment.sums[static_cast<std::size_t>(route.output)];
                multiplyAdd(input.re(slot), input.im(slot), response.re(item.partition),
                            response.im(item.partition), sum.re(0), sum.im(0), segment.bins);
                break;
            }
            case SegmentWork::Forward: {
                // Overlap-save: the block and the one before it.
                const std::uint64_t start = block * sizeU - sizeU;
                const int slot = static_cast<int>(block % partitions);
                // Silent when the input's last sound ended before the window starts; for block 0,
                // only an input that has never sounded counts.
                const bool silentWindow = state.soundEnd[index] <= (block > 0 ? start : 0);
                segment.silentSlots[index * partitions + static_cast<std::size_t>(slot)] =
                    silentWindow ? 1 : 0;
                if (silentWindow)
                    break;
                const auto& ring = state.inputRing[index];
                for (std::uint64_t j = 0; j < 2 * sizeU; ++j)
                    samples[j] = ring[(start + j) & state.inputMask];
                auto& history = segment.history[index];
                segment.transform->forward(samples, history.re(slot), history.im(slot));
                break;
            }
            case SegmentWork::Inverse: {
                if (segment.liveSums[index] == 0)
                    break;
                auto& sum = segment.sums[index];
                // Only the second half of the inverse is kept, the overlap-save part free of
                // circular wrap.
                segment.transform->inverse(sum.re(0), sum.im(0), samples);
                auto& ring = state.outputRing[index];
                // Placed at the segment's offset from the start of its block in absolute time.
                const std::uint64_t start =
                    block * sizeU + static_cast<std::uint64_t>(segment.segment.offset);
                for (std::uint64_t j = 0; j < sizeU; ++j)
                    ring[(start + j) & state.outputMask] += samples[sizeU + j];
                break;
            }
        }
    }
}

}  // namespace corvane
