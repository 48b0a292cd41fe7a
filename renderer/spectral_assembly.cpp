/*
 * Sums band signals into channel spectra through one padded FFT. Each band written into the shared
 * work buffer is transformed and added, weighted by the bank, into the running spectrum;
 * finishChannel inverts that spectrum and clears it for the next channel. holdChannel parks the
 * spectrum instead. Once the modes are in the work buffer, heldChannelsWithModalLowEnd transforms
 * them once, scales them to the held channels' energy below the crossover, blends them in and
 * inverts every held channel. bandInput and modalInput share the work buffer's first sampleCount
 * samples.
 */
#include "renderer/spectral_assembly.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <ranges>
#include <utility>

namespace corvane {

namespace {

constexpr std::size_t kFilterRoom = 8192;

}  // namespace

// Smallest power of two, starting at 2, that holds the samples plus kFilterRoom. Example: 130080
// samples need 138272, so the size is 262144.
std::size_t fftSizeFor(std::size_t sampleCount) {
    std::size_t size = 2;
    while (size < sampleCount + kFilterRoom) {
        size *= 2;
    }
    return size;
}

// Schroeder frequency 2000 √(T/V), held to 20..500 Hz. Example: a 1 s mid decay in 1000 m³ gives
// about 63 Hz, while 10000 m³ gives 20 Hz; anything under 40 Hz returns 0, which turns the modal
// low end off.
double modalCrossoverFrequency(const RoomModel& room, const BandValues& decayTimes) {
    const double volume = room.width * room.length * room.height;
    const double midDecay = midReverbTime(decayTimes);
    if (!(volume > 0.0 && midDecay > 0.0)) {
        return 0.0;
    }
    const double schroeder = std::clamp(2000.0 * std::sqrt(midDecay / volume), 20.0, 500.0);
    return schroeder < 40.0 ? 0.0 : schroeder;
}

SpectralAssembly::SpectralAssembly(std::size_t sampleCount, double sampleRate)
    : sampleCount_(sampleCount),
      sampleRate_(sampleRate),
      fft_(fftSizeFor(sampleCount)),
      bank_(fft_.binCount(), sampleRate),
      work_(fft_.size()) {}

std::span<double> SpectralAssembly::bandInput() {
    return work_.samples().first(sampleCount_);
}

void SpectralAssembly::forward(SpectrumBuffer& buffer) const {
    // The last transform left its bins over the zero padding.
    std::fill(buffer.samples().begin() + static_cast<std::ptrdiff_t>(sampleCount_), buffer.samples().end(),
              0.0);
    buffer.bins().back() = {};
    fft_.forward(buffer);
}

void SpectralAssembly::addBand(int band) {
    // Allocated on first use, because holding a channel or finishing the held ones leaves the
    // spectrum empty.
    if (spectrum_.size() == 0) {
        spectrum_ = SpectrumBuffer(fft_.size());
    }
    forward(work_);
    bank_.addWeighted(band, spectrum_.bins(), work_.bins());
}

std::vector<double> SpectralAssembly::finishChannel() {
    std::vector<double> channel = inverse(spectrum_);
    // The next channel sums into the same memory.
    std::fill(spectrum_.bins().begin(), spectrum_.bins().end(), std::complex<double>{});
    return channel;
}

void SpectralAssembly::holdChannel() {
    held_.push_back(std::exchange(spectrum_, SpectrumBuffer()));
}

std::span<double> SpectralAssembly::modalInput() {
    const std::span<double> input = bandInput();
    std::fill(input.begin(), input.end(), 0.0);
    return input;
}

std::vector<std::vector<double>> SpectralAssembly::heldChannelsWithModalLowEnd(double crossoverFrequency) {
    forward(work_);
    const std::span<const std::complex<double>> modal = work_.bins();
    // Above the crossover ramp the low part is exactly 0 and the high part
    // exactly 1: only the bins up to its end change.
    const CrossoverRamp high = crossoverRamp(crossoverFrequency, fft_.binCount(), sampleRate_);
    const std::size_t end = high.endBin();

    double roomEnergy = 0.0;
    double modalEnergy = 0.0;
    for (const SpectrumBuffer& spectrum : held_) {
        const std::span<const std::complex<double>> bins = spectrum.bins();
        for (std::size_t i = 0; i < end; ++i) {
            const double low = 1.0 - high.at(i);
            const double lowSquared = low * low;
            roomEnergy += lowSquared * (bins[i].real() * bins[i].real() + bins[i].imag() * bins[i].imag());
            modalEnergy +=
                lowSquared * (modal[i].real() * modal[i].real() + modal[i].imag() * modal[i].imag());
        }
    }
    // Sums over all held channels against the one modal spectrum, each weighted by the squared low
    // ramp. When either sum is near zero, the scale is 0, and only the held high part remains
    // below the ramp's end.
    const double scale =
        modalEnergy > 1e-18 && roomEnergy > 1e-18 ? std::sqrt(roomEnergy / modalEnergy) : 0.0;

    std::vector<std::vector<double>> channels;
    for (SpectrumBuffer& spectrum : held_) {
        const std::span<std::complex<double>> bins = spectrum.bins();
        for (std::size_t i = 0; i < end; ++i) {
            const double hi = high.at(i);
            // Each held bin is weighted by the high ramp and the scaled modal bin by its
            // complement; the same modal spectrum goes into every channel.
            bins[i] = hi * bins[i] + scale * (1.0 - hi) * modal[i];
        }
        channels.push_back(inverse(spectrum));
        // Frees each spectrum as soon as its channel is out.
        spectrum = SpectrumBuffer();
    }
    held_.clear();
    return channels;
}

std::vector<double> SpectralAssembly::inverse(SpectrumBuffer& spectrum) const {
    fft_.inverse(spectrum);
    // The inverse transform is unscaled; dividing by its size and keeping the first sampleCount
    // samples drops the padding.
    const double scale = 1.0 / static_cast<double>(fft_.size());
    const auto scaled = spectrum.samples().first(sampleCount_) |
                        std::views::transform([scale](double sample) { return sample * scale; });
    return std::vector<double>(scaled.begin(), scaled.end());
}

}  // namespace corvane
