#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

#include "renderer/fft.h"
#include "renderer/records.h"

namespace corvane::cli {

/// Convolves one source with a response of two channels, offline, block by
/// block (uniform overlap-add on the renderer's FFT): what 'process --room'
/// plays a file through, since a room of the user's own is no space the
/// plug-in's processor can select.
class ResponseConvolver {
public:
    explicit ResponseConvolver(const ImpulseResponse& response);

    /// Samples taken and given by each process().
    int blockSize() const { return static_cast<int>(block); }
    /// Samples the response rings on after the last input sample.
    int tailLength() const { return static_cast<int>(responseLength - 1); }

    /// Takes blockSize() input samples and gives the next blockSize() samples
    /// of both output channels.
    void process(const float* input, juce::AudioBuffer<float>& output);

private:
    std::size_t block;
    std::size_t responseLength;
    RealFft fft;
    std::array<SpectrumBuffer, 2> responseSpectra;
    SpectrumBuffer work;
    SpectrumBuffer inputSpectrum;
    /// The second half of the last block's result, still to be added.
    std::array<std::vector<double>, 2> overlap;
};

}  // namespace corvane::cli
