#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <vector>

#include "catalogue/bands.h"
#include "catalogue/room_model.h"
#include "renderer/fft.h"
#include "renderer/octave_filter_bank.h"

namespace corvane {

/// The transform size for a response of sampleCount samples: the smallest power
/// of two with room for 8192 more, where the zero-phase band filters spread
/// without wrapping into the response.
std::size_t fftSizeFor(std::size_t sampleCount);

/// The crossover frequency of the modal low end: the room's Schroeder
/// frequency, held to 20..500 Hz, or 0 (no modal low end) below 40 Hz or for a
/// room without volume or decay.
double modalCrossoverFrequency(const RoomModel& room, const BandValues& decayTimes);

/// Recombines the band buffers of a render into broadband channels: each band
/// is filtered to its octave by zero-phase weights in the frequency domain and
/// added into its channel's spectrum; below a crossover the summed low end may
/// be replaced by a modal signal scaled to the same energy.
class SpectralAssembly {
public:
    SpectralAssembly(std::size_t sampleCount, double sampleRate, int channelCount);

    std::size_t fftSize() const { return fft_.size(); }

    /// Where the next band is written: sampleCount samples, all 0.
    std::span<double> bandInput();
    /// Adds the band written into bandInput to the channel's spectrum. Each
    /// channel takes its bands in order 0..7.
    void addBand(int channel, int band);

    /// Where the modal signal is written: sampleCount samples, all 0.
    std::span<double> modalInput();

    /// The channels of sampleCount samples from the spectra.
    std::vector<std::vector<double>> channels();
    /// The channels with the modal signal (written into modalInput) in place
    /// of the low end below the crossover frequency.
    std::vector<std::vector<double>> channelsWithModalLowEnd(double crossoverFrequency);

private:
    std::vector<double> inverse(int channel);

    std::size_t sampleCount_;
    double sampleRate_;
    RealFft fft_;
    std::array<BandBins, kBandCount> bank_;
    SpectrumBuffer work_;
    std::vector<SpectrumBuffer> spectra_;
};

}  // namespace corvane
