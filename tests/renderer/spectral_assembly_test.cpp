/*
 * Checks that SpectralAssembly, which recombines eight band buffers per channel and can replace
 * the low end with a modal response below a crossover, matches a reference built on full complex
 * spectra, and checks modalCrossoverFrequency and fftSizeFor. referenceAssembly transforms each
 * band with the reference FFT, weights bins i and N − i alike, blends in the scaled modal
 * spectrum, inverts and keeps the first kLength real parts. assemble drives the class in the order
 * it needs: bandInput then addBand for each band, then finishChannel, or holdChannel for every
 * channel followed by modalInput and heldChannelsWithModalLowEnd.
 */
#include "renderer/spectral_assembly.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "renderer/random.h"
#include "renderer/room_modes.h"
#include "tests/renderer/reference_fft.h"

namespace corvane {
namespace {

using Complex = std::complex<double>;
using Bands = std::array<std::vector<double>, kBandCount>;

constexpr double kRate = 8000.0;
constexpr std::size_t kLength = 300;

// Raised-cosine ramp one octave wide in log2 frequency, centred on centre: position runs from 0 at
// centre / √2 to 1 at centre · √2, so hz = centre gives position 0.5 and weight 0.5. The 1e-6
// floor keeps log2 finite at bin 0, which then gets weight 0.
double rampAt(double hz, double centre) {
    const double position = std::clamp(std::log2(std::max(hz, 1e-6)) - std::log2(centre) + 0.5, 0.0, 1.0);
    return 0.5 - 0.5 * std::cos(std::numbers::pi * position);
}

// Zero-pads samples to n before the forward transform; samples must not be longer than n.
std::vector<Complex> referenceSpectrum(const std::vector<double>& samples, std::size_t n) {
    std::vector<Complex> spectrum(n);
    std::copy(samples.begin(), samples.end(), spectrum.begin());
    testing::referenceFft(spectrum, false);
    return spectrum;
}

/// Recombination as defined on full complex spectra of size N: the weights
/// applied to bins i and N - i, the modal blend below the crossover, and the
/// real parts of the inverse.
std::vector<std::vector<double>> referenceAssembly(const std::vector<Bands>& channels,
                                                   const std::vector<double>* modal, double crossover) {
    const std::size_t n = fftSizeFor(kLength);
    const std::size_t bins = n / 2 + 1;
    const auto weights = octaveBandWeights(bins, kRate);
    std::vector<std::vector<Complex>> sums;
    for (const Bands& bands : channels) {
        std::vector<Complex> sum(n);
        for (std::size_t k = 0; k < kBandCount; ++k) {
            const std::vector<Complex> x = referenceSpectrum(bands[k], n);
            for (std::size_t i = 0; i < bins; ++i) {
                sum[i] += weights[k][i] * x[i];
                // Weights exist only for bins 0 to n/2, so each mirror bin n − i takes the weight
                // of bin i; bins 0 and n/2 have no mirror and are skipped so they are weighted
                // only once.
                if (i > 0 && i < n / 2) {
                    sum[n - i] += weights[k][i] * x[n - i];
                }
            }
        }
        sums.push_back(std::move(sum));
    }
    if (modal != nullptr) {
        const std::vector<Complex> q = referenceSpectrum(*modal, n);
        std::vector<double> hi(bins);
        for (std::size_t i = 0; i < bins; ++i) {
            // Bin i lies at i · (rate / 2) / (n / 2) = i · rate / n Hz.
            hi[i] = rampAt(kRate / 2.0 * static_cast<double>(i) / static_cast<double>(bins - 1), crossover);
        }
        // Low-band energies are weighted by (1 − hi)² and summed over every channel; the modal
        // spectrum is counted once per channel, so the scale matches it to the channels' mean
        // low-band energy.
        double roomEnergy = 0.0;
        double modalEnergy = 0.0;
        for (const auto& sum : sums) {
            for (std::size_t i = 0; i < bins; ++i) {
                const double lo = 1.0 - hi[i];
                roomEnergy += lo * lo * std::norm(sum[i]);
                modalEnergy += lo * lo * std::norm(q[i]);
            }
        }
        // If either energy is at most 1e-18 the scale is 0, and the low end becomes silence
        // instead of being kept; the second half of the modal test relies on this.
        const double scale =
            modalEnergy > 1e-18 && roomEnergy > 1e-18 ? std::sqrt(roomEnergy / modalEnergy) : 0.0;
        for (auto& sum : sums) {
            for (std::size_t i = 0; i < bins; ++i) {
                // Above the crossover the room spectrum stays, weighted by hi; below it the scaled
                // modal spectrum takes over with weight 1 − hi.
                sum[i] = hi[i] * sum[i] + scale * (1.0 - hi[i]) * q[i];
                if (i > 0 && i < n / 2) {
                    sum[n - i] = hi[i] * sum[n - i] + scale * (1.0 - hi[i]) * q[n - i];
                }
            }
        }
    }
    std::vector<std::vector<double>> out;
    for (auto& sum : sums) {
        // Inverse transform; only the first kLength samples are kept, dropping the padding.
        testing::referenceFft(sum, true);
        std::vector<double> channel(kLength);
        for (std::size_t i = 0; i < kLength; ++i) {
            channel[i] = sum[i].real();
        }
        out.push_back(std::move(channel));
    }
    return out;
}

std::vector<Bands> someBands() {
    std::vector<Bands> channels(2);
    for (std::size_t c = 0; c < channels.size(); ++c) {
        for (std::size_t k = 0; k < kBandCount; ++k) {
            std::vector<double>& band = channels[c][k];
            band.resize(kLength);
            // Seed 17 with stream 8c + k gives each channel and band its own noise.
            fillNoise(17u, static_cast<std::uint32_t>(8 * c + k), band);
            for (std::size_t i = 0; i < kLength; ++i) {
                // Decays with a 60-sample time constant, so the noise is well inside kLength.
                band[i] *= std::exp(-static_cast<double>(i) / 60.0);
            }
            // A spike at sample 3 + c makes the channels differ in a known place.
            band[3 + c] += 2.0;
        }
    }
    return channels;
}

std::vector<std::vector<double>> assemble(const std::vector<Bands>& channels,
                                          const std::vector<double>* modal, double crossover) {
    SpectralAssembly assembly(kLength, kRate);
    std::vector<std::vector<double>> out;
    for (const Bands& bands : channels) {
        for (int k = 0; k < kBandCount; ++k) {
            const std::vector<double>& band = bands[static_cast<std::size_t>(k)];
            // bandInput is filled with all kLength samples before addBand adds band k.
            std::copy(band.begin(), band.end(), assembly.bandInput().begin());
            assembly.addBand(k);
        }
        if (modal == nullptr) {
            out.push_back(assembly.finishChannel());
        } else {
            // Held channels are finished later, all together, once the modal input is known.
            assembly.holdChannel();
        }
    }
    if (modal == nullptr) {
        return out;
    }
    std::copy(modal->begin(), modal->end(), assembly.modalInput().begin());
    return assembly.heldChannelsWithModalLowEnd(crossover);
}

void expectClose(const std::vector<std::vector<double>>& actual,
                 const std::vector<std::vector<double>>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t c = 0; c < actual.size(); ++c) {
        ASSERT_EQ(actual[c].size(), expected[c].size());
        for (std::size_t i = 0; i < actual[c].size(); ++i) {
            // Tolerance of 1e-13 is tight enough that the class must match the full complex
            // reference up to rounding.
            EXPECT_NEAR(actual[c][i], expected[c][i], 1e-13) << "channel " << c << " sample " << i;
        }
    }
}

TEST(SpectralAssembly, EqualsTheComplexRecombinationOfTheBands) {
    const std::vector<Bands> channels = someBands();
    expectClose(assemble(channels, nullptr, 0.0), referenceAssembly(channels, nullptr, 0.0));
}

TEST(SpectralAssembly, EqualsTheComplexRecombinationWithTheModalLowEnd) {
    const std::vector<Bands> channels = someBands();
    RoomModel room;
    room.width = 3.0;
    room.length = 4.0;
    room.height = 2.5;
    BandValues decayTimes;
    decayTimes.fill(0.01);
    std::vector<double> modal(kLength, 0.0);
    synthesizeModes(findRoomModes(room, {0.3, 0.2, 1.0}, {2.0, 3.0, 1.5}, decayTimes, 300.0, 120), modal, 5,
                    kRate, 3u, 400u);
    expectClose(assemble(channels, &modal, 200.0), referenceAssembly(channels, &modal, 200.0));
    // Without modal energy the low end is removed rather than kept.
    const std::vector<double> silence(kLength, 0.0);
    expectClose(assemble(channels, &silence, 200.0), referenceAssembly(channels, &silence, 200.0));
}

// Identical bands come back unchanged only if the eight band weights sum to one at every bin.
TEST(SpectralAssembly, EightIdenticalBandsGiveBackTheirBuffer) {
    std::vector<Bands> channels(2);
    std::vector<double> buffer(kLength);
    fillNoise(5u, 1u, buffer);
    for (Bands& bands : channels) {
        bands.fill(buffer);
    }
    const auto out = assemble(channels, nullptr, 0.0);
    for (const std::vector<double>& channel : out) {
        for (std::size_t i = 0; i < kLength; ++i) {
            EXPECT_NEAR(channel[i], buffer[i], 1e-13);
        }
    }
}

TEST(SpectralAssembly, AnImpulseInOneBandBecomesAZeroPhasePulseAroundIt) {
    std::vector<Bands> channels(1);
    for (std::vector<double>& band : channels[0]) {
        band.assign(kLength, 0.0);
    }
    // A unit impulse in band 4 at the middle of the response.
    channels[0][4][150] = 1.0;
    const std::vector<double> out = assemble(channels, nullptr, 0.0)[0];
    const auto peak = std::max_element(out.begin(), out.end(),
                                       [](double a, double b) { return std::abs(a) < std::abs(b); });
    EXPECT_EQ(peak - out.begin(), 150);
    // Weights are real, so the output is symmetric about sample 150; j runs up to 149, keeping 150
    // − j and 150 + j inside the 300 samples.
    for (std::size_t j = 1; j < 150; ++j) {
        EXPECT_NEAR(out[150 + j], out[150 - j], 1e-15);
    }
}

TEST(ModalCrossoverFrequency, IsTheSchroederFrequencyFrom40To500Hz) {
    // 2000 x sqrt(T / V) with V = 1: T = 0.0004 gives 40 Hz.
    RoomModel room;
    room.width = 1.0;
    room.length = 1.0;
    room.height = 1.0;
    const auto withMidDecay = [](double mid) {
        BandValues times;
        times.fill(mid);
        return times;
    };
    const double atForty = modalCrossoverFrequency(room, withMidDecay(0.0004));
    EXPECT_NEAR(atForty, 40.0, 1e-12);
    // T scaled by (39.9 / 40)² gives 39.9 Hz, which yields 0 rather than being raised to 40.
    EXPECT_EQ(modalCrossoverFrequency(room, withMidDecay(0.0004 * std::pow(39.9 / 40.0, 2))), 0.0);
    EXPECT_NEAR(modalCrossoverFrequency(room, withMidDecay(0.01)), 200.0, 1e-12);
    // T = 1 gives 2000 Hz, which is capped at 500.
    EXPECT_EQ(modalCrossoverFrequency(room, withMidDecay(1.0)), 500.0);
    EXPECT_EQ(modalCrossoverFrequency(room, withMidDecay(0.0)), 0.0);
    // Zero height makes zero volume, which gives 0 instead of dividing by it.
    room.height = 0.0;
    EXPECT_EQ(modalCrossoverFrequency(room, withMidDecay(0.01)), 0.0);
}

TEST(FftSizeFor, IsThePowerOfTwoWithRoomFor8192MoreSamples) {
    // The size is the smallest power of two at least length + 8192: 12000 + 8192 = 20192 gives
    // 32768.
    EXPECT_EQ(fftSizeFor(0), 8192u);
    EXPECT_EQ(fftSizeFor(12000), 32768u);
    EXPECT_EQ(fftSizeFor(576000), 1048576u);
    // 1048576 − 8192 plus 8192 is exactly 1048576; one sample more needs the next power of two.
    EXPECT_EQ(fftSizeFor(1048576 - 8192), 1048576u);
    EXPECT_EQ(fftSizeFor(1048576 - 8191), 2097152u);
}

}  // namespace
}  // namespace corvane
