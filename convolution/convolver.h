#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>

#include "convolution/loaded_response.h"
#include "convolution/response_exchange.h"

namespace corvane {

/// A zero-latency partitioned convolution engine for several inputs and
/// outputs. Any block size works: the engine runs on internal blocks of the
/// plan's base partition, convolves the first base partition's taps directly
/// in time, and adds the segments' results, which are worked out ahead of
/// time, each segment's work for one block spread over the next block's
/// duration. The output depends only on the input and the block sizes.
/// Silence costs little: blocks of silent input are neither transformed nor
/// multiplied, and once the whole state is zero a silent block only moves
/// time on. Both give the same bits as doing the work would.
///
/// Threads: a loading thread makes responses (loadResponse) and installs them;
/// the audio thread takes them up and processes; reset runs while no audio does.
class Convolver {
public:
    Convolver() = default;
    ~Convolver();
    Convolver(const Convolver&) = delete;
    Convolver& operator=(const Convolver&) = delete;

    /// Loading thread: offers a response, taken up by the audio thread's next
    /// call, from silence.
    void install(std::unique_ptr<LoadedResponse> response);
    /// Loading thread: frees a response the audio thread has let go.
    void collectRetired();

    /// Audio thread: takes an installed response up if one is waiting.
    void takeUp() noexcept;
    /// Audio thread: convolves numSamples of each input into the outputs
    /// (which may be the inputs' own buffers), after taking an installed
    /// response up unless told not to. Outputs beyond the held response's,
    /// and all outputs while none is held, are silent.
    void process(std::span<const float* const> inputs, std::span<float* const> outputs, int numSamples,
                 bool takeUpInstalled = true) noexcept;
    /// Audio thread: the held response's layout, or none.
    const ConvolutionLayout* heldLayout() const noexcept;
    /// Audio thread: every input has been silent long enough that the whole
    /// state is zero (or nothing is held): silence in gives silence out, and
    /// changes nothing but the time.
    bool atRest() const noexcept;
    /// Audio thread, while atRest: takes an installed response up and moves
    /// time on by numSamples of silence, exactly as processing them would.
    void skipSilence(int numSamples) noexcept;

    /// While no audio runs: silences the history of the held response.
    void reset() noexcept;

    /// Any thread: the generation and length of the held response, 0 when none.
    std::uint64_t heldGeneration() const noexcept { return generation.load(std::memory_order_acquire); }
    int heldLength() const noexcept { return length.load(std::memory_order_acquire); }

private:
    bool silent(std::span<const float* const> inputs, int numSamples) const noexcept;
    void runChunk(std::span<const float* const> inputs, std::span<float* const> outputs, int offset,
                  int count) noexcept;
    void tick() noexcept;
    void runSegmentStep(SegmentState& state, std::uint64_t block, int step) noexcept;

    LoadedResponse* held = nullptr;
    ResponseExchange exchange;
    std::atomic<std::uint64_t> generation{0};
    std::atomic<int> length{0};
};

}  // namespace corvane
