/*
 * Convolves a mono input with a two-channel response by uniform overlap-add. The constructor
 * transforms the zero-padded response once at twice the block size and zeroes each channel's
 * overlap. Each process() transforms one block of input and multiplies it by each channel's
 * spectrum. It then adds the half carried over from the previous call. Calls must therefore feed
 * consecutive blocks of one stream.
 */
#include "tools/corvane/response_convolver.h"

#include <algorithm>
#include <bit>

namespace corvane::cli {

namespace {

// The block is at least the response length, so a block's full linear convolution fits in 2 *
// block without wrapping; e.g. 3000 samples gives 4096, transformed at 8192.
std::size_t blockFor(const ImpulseResponse& response) {
    const std::size_t length = response.channels.empty() ? 1 : response.channels[0].size();
    return std::bit_ceil(std::max<std::size_t>(length, 1024));
}

}  // namespace

ResponseConvolver::ResponseConvolver(const ImpulseResponse& response)
    : block(blockFor(response)),
      responseLength(response.channels.empty() ? 1 : response.channels[0].size()),
      fft(2 * block),
      work(2 * block),
      inputSpectrum(2 * block) {
    for (std::size_t channel = 0; channel < 2; ++channel) {
        responseSpectra[channel] = SpectrumBuffer(2 * block);
        // The channel index is clamped to the last channel, so a one-channel response feeds both
        // outputs alike.
        const auto& source = response.channels[std::min(channel, response.channels.size() - 1)];
        std::copy(source.begin(), source.end(), responseSpectra[channel].samples().begin());
        fft.forward(responseSpectra[channel]);
        overlap[channel].assign(block, 0.0);
    }
}

void ResponseConvolver::process(const float* input, juce::AudioBuffer<float>& output) {
    auto samples = inputSpectrum.samples();
    std::fill(samples.begin(), samples.end(), 0.0);
    for (std::size_t i = 0; i < block; ++i)
        samples[i] = static_cast<double>(input[i]);
    fft.forward(inputSpectrum);

    const double scale = 1.0 / static_cast<double>(2 * block);
    for (std::size_t channel = 0; channel < 2; ++channel) {
        const auto in = inputSpectrum.bins();
        const auto shape = responseSpectra[channel].bins();
        auto out = work.bins();
        for (std::size_t k = 0; k < out.size(); ++k)
            out[k] = in[k] * shape[k];
        fft.inverse(work);
        const auto result = work.samples();
        float* destination = output.getWritePointer(static_cast<int>(channel));
        auto& carried = overlap[channel];
        for (std::size_t i = 0; i < block; ++i) {
            destination[i] = static_cast<float>((result[i] + carried[i]) * scale);
            // The second half is kept unscaled and scaled only when the next call adds it.
            carried[i] = result[block + i];
        }
    }
}

}  // namespace corvane::cli
