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

/// Recombines the band buffers of a render into broadband channels, one
/// channel after the other: each band is filtered to its octave by zero-phase
/// weights in the frequency domain and added into the channel's spectrum.
/// Below a crossover the summed low end may be replaced by a modal signal
/// scaled to the same energy; the channels are then held until all are in.
class SpectralAssembly {
public:
    SpectralAssembly(std::size_t sampleCount, double sampleRate);

    std::size_t fftSize() const { return fft_.size(); }

    /// Where the current channel's next band is written: sampleCount samples,
    /// every one of which the caller writes.
    std::span<double> bandInput();
    /// Adds the band written into bandInput to the current channel's
    /// spectrum. Each channel takes its bands in order 0..7.
    void addBand(int band);

    /// Ends the current channel and returns its sampleCount samples.
    std::vector<double> finishChannel();

    /// Ends the current channel, holding its spectrum for the modal low end.
    void holdChannel();
    /// Where the modal signal is written: sampleCount samples, all 0.
    std::span<double> modalInput();
    /// The held channels with the modal signal (written into modalInput) in
    /// place of the low end below the crossover frequency.
    std::vector<std::vector<double>> heldChannelsWithModalLowEnd(double crossoverFrequency);

private:
    /// Transforms the samples in a work buffer, zero beyond sampleCount.
    void forward(SpectrumBuffer& buffer) const;
    /// The first sampleCount samples of a spectrum's inverse transform.
    std::vector<double> inverse(SpectrumBuffer& spectrum) const;

    std::size_t sampleCount_;
    double sampleRate_;
    RealFft fft_;
    OctaveFilterBank bank_;
    SpectrumBuffer work_;
    SpectrumBuffer spectrum_;
    std::vector<SpectrumBuffer> held_;
};

}  // namespace corvane
