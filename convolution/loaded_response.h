#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "convolution/aligned_floats.h"
#include "convolution/convolution_layout.h"
#include "convolution/partition_plan.h"
#include "convolution/real_transform.h"
#include "convolution/segment_schedule.h"

namespace corvane {

/// What a response is loaded from: one channel per path of the layout, all of
/// the same length.
struct ResponseSource {
    ConvolutionLayout layout;
    std::vector<const float*> channels;
    int length = 0;
    /// Reported by the engine once it holds this response.
    std::uint64_t generation = 0;
    PlanShape shape;
};

/// Spectra in split form: for each slot, the real parts then the imaginary
/// parts of the bins, each padded to an aligned slice.
struct SplitSpectra {
    AlignedFloats floats;
    std::size_t binStride = 0;

    float* re(int slot) { return floats.data() + 2 * binStride * static_cast<std::size_t>(slot); }
    float* im(int slot) { return re(slot) + binStride; }
};

/// One segment of a loaded response, with its own convolution history.
struct SegmentState {
    Segment segment;
    int steps = 0;
    int bins = 0;
    const RealTransform* transform = nullptr;
    SegmentSchedule schedule;
    /// Per path: the transformed partitions, scaled for the unscaled inverse.
    std::vector<SplitSpectra> response;
    /// Per input: the spectra of its last `partitions` blocks, by block number.
    std::vector<SplitSpectra> history;
    /// Per output: the sum of the products of the block being worked on.
    std::vector<SplitSpectra> sums;
    AlignedFloats samples;
    /// Per input and history slot (input * partitions + slot): the slot's
    /// block was silent, so its spectrum is neither made nor multiplied. Its
    /// products would add only zeros, which change no sum's bits.
    std::vector<std::uint8_t> silentSlots;
    /// Per output: a product went into the sum in this period, so it needs
    /// its inverse transform and, in the next period, clearing.
    std::vector<std::uint8_t> liveSums;
};

/// A response partitioned and transformed, made off the audio thread, with
/// all the state the audio thread needs to convolve with it: loading a
/// response is taking up a new engine state, starting from silence.
struct LoadedResponse {
    ConvolutionLayout layout;
    PartitionPlan plan;
    int length = 0;
    std::uint64_t generation = 0;

    /// Per path: the directly convolved taps.
    std::vector<std::vector<float>> directTaps;
    std::vector<SegmentState> segments;

    /// Per input: the last base block and the block being filled.
    std::vector<std::vector<float>> directInput;
    /// Per input: the input samples the segments transform, a ring of inputMask + 1.
    std::vector<std::vector<float>> inputRing;
    std::size_t inputMask = 0;
    /// Per output: the segments' sums, added ahead of time, a ring of outputMask + 1.
    std::vector<std::vector<float>> outputRing;
    std::size_t outputMask = 0;
    /// Samples taken in since the response was taken up.
    std::uint64_t time = 0;
    /// Per input: the time one past its last non-zero sample, 0 for none.
    std::vector<std::uint64_t> soundEnd;
    /// The latest of them.
    std::uint64_t lastSoundEnd = 0;
    /// Silence on every input for this long leaves every ring, history and
    /// sum exactly zero: the output is silent until the next sound, and a
    /// block of silence changes nothing but the time.
    std::uint64_t restSpan = 0;

    bool atRest() const { return lastSoundEnd == 0 || time - lastSoundEnd >= restSpan; }
    /// Silences the history: the state right after loading.
    void clearHistory();
    /// Bytes held, for memory accounting.
    std::size_t bytes() const;
};

/// Partitions and transforms a response. Plans transforms on first use of a
/// size (see realTransform): not for the audio thread.
std::unique_ptr<LoadedResponse> loadResponse(const ResponseSource& source);

}  // namespace corvane
