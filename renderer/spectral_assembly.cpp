#include "renderer/spectral_assembly.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace corvane {

namespace {

constexpr std::size_t kFilterRoom = 8192;

void clear(SpectrumBuffer& buffer) {
    std::fill(buffer.bins().begin(), buffer.bins().end(), std::complex<double>{});
}

}  // namespace

std::size_t fftSizeFor(std::size_t sampleCount) {
    std::size_t size = 2;
    while (size < sampleCount + kFilterRoom) {
        size *= 2;
    }
    return size;
}

double modalCrossoverFrequency(const RoomModel& room, const BandValues& decayTimes) {
    const double volume = room.width * room.length * room.height;
    const double midDecay = midValue(decayTimes);
    if (!(volume > 0.0 && midDecay > 0.0)) {
        return 0.0;
    }
    const double schroeder = std::clamp(2000.0 * std::sqrt(midDecay / volume), 20.0, 500.0);
    return schroeder < 40.0 ? 0.0 : schroeder;
}

SpectralAssembly::SpectralAssembly(std::size_t sampleCount, double sampleRate, int channelCount)
    : sampleCount_(sampleCount),
      sampleRate_(sampleRate),
      fft_(fftSizeFor(sampleCount)),
      bank_(octaveFilterBank(fft_.binCount(), sampleRate)),
      work_(fft_.size()) {
    for (int c = 0; c < channelCount; ++c) {
        spectra_.emplace_back(fft_.size());
    }
}

std::span<double> SpectralAssembly::bandInput() {
    clear(work_);
    return work_.samples().first(sampleCount_);
}

void SpectralAssembly::addBand(int channel, int band) {
    fft_.forward(work_);
    const BandBins& bins = bank_[static_cast<std::size_t>(band)];
    const std::complex<double>* x = work_.bins().data() + bins.firstBin;
    std::complex<double>* sum = spectra_[static_cast<std::size_t>(channel)].bins().data() + bins.firstBin;
    for (std::size_t i = 0; i < bins.weights.size(); ++i) {
        sum[i] += bins.weights[i] * x[i];
    }
}

std::span<double> SpectralAssembly::modalInput() {
    return bandInput();
}

std::vector<std::vector<double>> SpectralAssembly::channels() {
    std::vector<std::vector<double>> result;
    for (std::size_t c = 0; c < spectra_.size(); ++c) {
        result.push_back(inverse(static_cast<int>(c)));
    }
    return result;
}

std::vector<std::vector<double>> SpectralAssembly::channelsWithModalLowEnd(double crossoverFrequency) {
    fft_.forward(work_);
    const std::span<const std::complex<double>> modal = work_.bins();
    // Above the crossover ramp the low part is exactly 0 and the high part
    // exactly 1: only the bins up to its end change.
    const CrossoverRamp high = crossoverRamp(crossoverFrequency, fft_.binCount(), sampleRate_);
    const std::size_t end = high.endBin();

    double roomEnergy = 0.0;
    double modalEnergy = 0.0;
    for (const SpectrumBuffer& spectrum : spectra_) {
        const std::span<const std::complex<double>> bins = spectrum.bins();
        for (std::size_t i = 0; i < end; ++i) {
            const double low = 1.0 - high.at(i);
            const double lowSquared = low * low;
            roomEnergy += lowSquared * (bins[i].real() * bins[i].real() + bins[i].imag() * bins[i].imag());
            modalEnergy +=
                lowSquared * (modal[i].real() * modal[i].real() + modal[i].imag() * modal[i].imag());
        }
    }
    const double scale =
        modalEnergy > 1e-18 && roomEnergy > 1e-18 ? std::sqrt(roomEnergy / modalEnergy) : 0.0;

    std::vector<std::vector<double>> result;
    for (std::size_t c = 0; c < spectra_.size(); ++c) {
        const std::span<std::complex<double>> bins = spectra_[c].bins();
        for (std::size_t i = 0; i < end; ++i) {
            const double hi = high.at(i);
            bins[i] = hi * bins[i] + scale * (1.0 - hi) * modal[i];
        }
        result.push_back(inverse(static_cast<int>(c)));
    }
    return result;
}

std::vector<double> SpectralAssembly::inverse(int channel) {
    SpectrumBuffer& spectrum = spectra_[static_cast<std::size_t>(channel)];
    fft_.inverse(spectrum);
    const double scale = 1.0 / static_cast<double>(fft_.size());
    const std::span<const double> samples = spectrum.samples();
    std::vector<double> out(sampleCount_);
    for (std::size_t i = 0; i < sampleCount_; ++i) {
        out[i] = samples[i] * scale;
    }
    spectrum = SpectrumBuffer();
    return out;
}

}  // namespace corvane
