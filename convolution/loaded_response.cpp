/*
 * Builds the audio thread's whole convolution state for one response off that thread. loadResponse
 * plans the partitions, copies each path's gain-scaled head taps for direct convolution,
 * transforms every segment's partitions per path into split spectra, and sizes the rings,
 * histories and sums that start out silent. clearHistory puts all of that state back to how
 * loading left it, keeping the transformed response, and bytes counts the float storage for memory
 * accounting.
 */
#include "convolution/loaded_response.h"

#include <algorithm>
#include <bit>

namespace corvane {

namespace {

SplitSpectra makeSpectra(int slots, int bins) {
    SplitSpectra spectra;
    // Rounding the bin count up keeps every slot's real and imaginary slices aligned as the
    // transforms require; each slot holds its real slice, then its imaginary slice.
    spectra.binStride = AlignedFloats::roundUp(static_cast<std::size_t>(bins));
    spectra.floats = AlignedFloats(2 * spectra.binStride * static_cast<std::size_t>(slots));
    return spectra;
}

// A power of two lets an index wrap with `& (size - 1)`, the masks stored below: 32768 stays
// 32768, while 33000 becomes 65536.
std::size_t ringSize(std::size_t atLeast) {
    return std::bit_ceil(atLeast);
}

SegmentState loadSegment(const ResponseSource& source, const Segment& segment, int basePartition) {
    const int size = segment.partitionSize;
    SegmentState state;
    state.segment = segment;
    // The segment's work for one block is spread over this many internal blocks, e.g. 8 for a 512
    // partition on a base of 64; a transform of twice the partition gives size + 1 bins and room
    // for the full linear convolution.
    state.steps = size / basePartition;
    state.bins = size + 1;
    state.transform = &realTransform(2 * size);
    state.schedule = scheduleSegment(segment, state.steps, source.layout);
    state.samples = AlignedFloats(2 * static_cast<std::size_t>(size));

    // The inverse transform is unscaled: its factor is folded in here.
    const float scale = 1.0f / static_cast<float>(2 * size);
    float* samples = state.samples.data();
    for (std::size_t path = 0; path < source.layout.paths.size(); ++path) {
        auto spectra = makeSpectra(segment.partitions, state.bins);
        const float gain = source.layout.paths[path].gain * scale;
        for (int partition = 0; partition < segment.partitions; ++partition) {
            // Clearing before each partition leaves its zero padding, and the tail past the
            // response's end, at zero.
            state.samples.clear();
            const int first = segment.offset + partition * size;
            // The last partition may run past the response: with length 1000, first 960 and size
            // 64 only 40 taps are copied; a partition starting past the end stays all zero.
            const int count = std::clamp(source.length - first, 0, size);
            for (int i = 0; i < count; ++i)
                samples[i] = source.channels[path][first + i] * gain;
            state.transform->forward(samples, spectra.re(partition), spectra.im(partition));
        }
        state.response.push_back(std::move(spectra));
    }
    for (int input = 0; input < source.layout.inputs; ++input)
        state.history.push_back(makeSpectra(segment.partitions, state.bins));
    for (int output = 0; output < source.layout.outputs; ++output)
        state.sums.push_back(makeSpectra(1, state.bins));
    // Leaves the scratch buffer zeroed for the audio thread.
    state.samples.clear();
    state.silentSlots.assign(
        static_cast<std::size_t>(source.layout.inputs) * static_cast<std::size_t>(segment.partitions), 1);
    state.liveSums.assign(static_cast<std::size_t>(source.layout.outputs), 0);
    return state;
}

}  // namespace

std::unique_ptr<LoadedResponse> loadResponse(const ResponseSource& source) {
    auto loaded = std::make_unique<LoadedResponse>();
    loaded->layout = source.layout;
    loaded->length = source.length;
    loaded->generation = source.generation;
    loaded->plan = planPartitions(source.length, source.shape);
    const auto& plan = loaded->plan;
    const int base = plan.basePartition;

    for (std::size_t path = 0; path < source.layout.paths.size(); ++path) {
        const float gain = source.layout.paths[path].gain;
        // Fewer than basePartition taps for a short response; none for an empty one.
        std::vector<float> taps(static_cast<std::size_t>(plan.directTaps));
        for (int i = 0; i < plan.directTaps; ++i)
            taps[static_cast<std::size_t>(i)] = source.channels[path][i] * gain;
        loaded->directTaps.push_back(std::move(taps));
    }

    int reach = base;
    for (const auto& segment : plan.segments) {
        loaded->segments.push_back(loadSegment(source, segment, base));
        reach = std::max(reach, segment.offset + segment.partitionSize);
    }

    // A segment reads the two blocks before its period while the next block
    // comes in, and writes its sums up to its offset ahead of the present.
    const auto inputRing = ringSize(4 * static_cast<std::size_t>(plan.largestPartition()));
    // With base 64 and segments reaching tap 24576, the ring must hold 24640 samples and gets
    // 32768.
    const auto outputRing = ringSize(static_cast<std::size_t>(reach) + static_cast<std::size_t>(base));
    loaded->inputMask = inputRing - 1;
    loaded->outputMask = outputRing - 1;
    loaded->directInput.assign(static_cast<std::size_t>(source.layout.inputs),
                               std::vector<float>(2 * static_cast<std::size_t>(base)));
    loaded->inputRing.assign(static_cast<std::size_t>(source.layout.inputs), std::vector<float>(inputRing));
    loaded->outputRing.assign(static_cast<std::size_t>(source.layout.outputs),
                              std::vector<float>(outputRing));
    loaded->soundEnd.assign(static_cast<std::size_t>(source.layout.inputs), 0);
    // A sound's last products are made within the covered length and two of
    // the largest partitions after it (a block is transformed in the period
    // after it, and its window reaches one block back), and read out of the
    // output ring by then; the input ring holds four of them.
    loaded->restSpan = static_cast<std::uint64_t>(plan.coveredLength()) +
                       4 * static_cast<std::uint64_t>(plan.largestPartition());
    return loaded;
}

void LoadedResponse::clearHistory() {
    for (auto* rings : {&directInput, &inputRing, &outputRing})
        for (auto& ring : *rings)
            std::fill(ring.begin(), ring.end(), 0.0f);
    // The transformed response spectra and direct taps are kept; only the convolution state is
    // zeroed and marked silent.
    for (auto& segment : segments) {
        for (auto& spectra : segment.history)
            spectra.floats.clear();
        for (auto& spectra : segment.sums)
            spectra.floats.clear();
        std::fill(segment.silentSlots.begin(), segment.silentSlots.end(), 1);
        std::fill(segment.liveSums.begin(), segment.liveSums.end(), 0);
    }
    std::fill(soundEnd.begin(), soundEnd.end(), 0);
    lastSoundEnd = 0;
    // Zero time with soundEnd zero makes atRest true again.
    time = 0;
}

std::size_t LoadedResponse::bytes() const {
    std::size_t floats = 0;
    for (const auto* rings : {&directTaps, &directInput, &inputRing, &outputRing})
        for (const auto& ring : *rings)
            floats += ring.size();
    for (const auto& segment : segments) {
        floats += segment.samples.size();
        for (const auto* group : {&segment.response, &segment.history, &segment.sums})
            for (const auto& spectra : *group)
                floats += spectra.floats.size();
    }
    // Only float storage is counted, not the flag vectors or container overhead.
    return floats * sizeof(float);
}

}  // namespace corvane
