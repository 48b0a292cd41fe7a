#include "tools/corvane/response_analysis.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <complex>
#include <numeric>

#include "renderer/fft.h"
#include "renderer/octave_filter_bank.h"

namespace corvane {

namespace {

constexpr double kOnsetBelowPeak = 0.1;  // -20 dB in amplitude
constexpr double kLeadSeconds = 0.125;
constexpr double kEnvelopeWindowSeconds = 0.01;
constexpr double kNoiseMarginDb = 5.0;
constexpr std::size_t kSmoothingWindows = 5;
constexpr double kFloorDb = -120.0;
constexpr double kSilentEnergy = 1e-12;  // -120 dBFS
constexpr double kEventBelowPeakDb = 10.0;
/// Long enough that the silence between the direct sound and the first
/// reflections of a large room is no gap.
constexpr double kOnsetWindowSeconds = 0.05;
constexpr double kGapBelowPeakDb = 30.0;
constexpr int kMostReturnsOfOneResponse = 1;

/// True when loud windows (near the peak) come back after a deep gap more
/// than once: a single late echo (a stadium's stands, a canyon wall) is still
/// one response; speech and music keep coming back.
bool hasSeveralOnsets(const std::vector<double>& windowEnergies) {
    const double peak = *std::max_element(windowEnergies.begin(), windowEnergies.end());
    bool seenEvent = false;
    bool gap = false;
    int returns = 0;
    for (double energy : windowEnergies) {
        const double level = 10.0 * std::log10(std::max(energy / peak, 1e-30));
        if (level >= -kEventBelowPeakDb) {
            if (seenEvent && gap)
                ++returns;
            seenEvent = true;
            gap = false;
        } else if (level <= -kGapBelowPeakDb && seenEvent) {
            gap = true;
        }
    }
    return returns > kMostReturnsOfOneResponse;
}

double decibels(double energyRatio) {
    return 10.0 * std::log10(std::max(energyRatio, 1e-30));
}

/// The slope in decibels per second of the least-squares line through the
/// curve from one sample to another (inclusive).
double fittedSlope(const std::vector<double>& curve, std::size_t first, std::size_t last, double sampleRate) {
    const double count = static_cast<double>(last - first + 1);
    double sumT = 0.0, sumY = 0.0, sumTT = 0.0, sumTY = 0.0;
    for (std::size_t i = first; i <= last; ++i) {
        const double t = static_cast<double>(i - first) / sampleRate;
        sumT += t;
        sumY += curve[i];
        sumTT += t * t;
        sumTY += t * curve[i];
    }
    const double denominator = count * sumTT - sumT * sumT;
    return denominator > 0.0 ? (count * sumTY - sumT * sumY) / denominator : 0.0;
}

/// The first sample at or below a level, if the curve gets there.
std::optional<std::size_t> firstAtOrBelow(const std::vector<double>& curve, double level) {
    const auto found =
        std::find_if(curve.begin(), curve.end(), [level](double value) { return value <= level; });
    if (found == curve.end())
        return std::nullopt;
    return static_cast<std::size_t>(found - curve.begin());
}

/// Seconds for 60 dB of decay, from a line fitted between two levels.
std::optional<double> decayTimeBetween(const std::vector<double>& curve, double upper, double lower,
                                       double sampleRate) {
    const auto first = upper >= 0.0 ? std::optional<std::size_t>{0} : firstAtOrBelow(curve, upper);
    const auto last = firstAtOrBelow(curve, lower);
    if (!first || !last || *last <= *first)
        return std::nullopt;
    const double slope = fittedSlope(curve, *first, *last, sampleRate);
    if (slope >= 0.0)
        return std::nullopt;
    return -60.0 / slope;
}

void analyseBand(const std::vector<double>& energy, double sampleRate, double curveStep, BandAnalysis& band) {
    const std::size_t length = energy.size();
    if (length == 0 || std::all_of(energy.begin(), energy.end(), [](double e) { return e <= 0.0; }))
        return;

    // Noise floor: the mean energy of the last tenth.
    const std::size_t tailCount = std::max<std::size_t>(1, length / 10);
    const double noise =
        std::accumulate(energy.end() - static_cast<std::ptrdiff_t>(tailCount), energy.end(), 0.0) /
        static_cast<double>(tailCount);
    const double noiseLevel = decibels(noise);

    // Envelope levels in short windows. The decay ends where the envelope,
    // smoothed over a few windows, was last above the noise by a margin:
    // searched from the end, so that a quiet gap early on does not end it.
    const std::size_t window =
        std::max<std::size_t>(1, static_cast<std::size_t>(kEnvelopeWindowSeconds * sampleRate));
    std::vector<double> means;
    for (std::size_t start = 0; start < length; start += window) {
        const std::size_t end = std::min(length, start + window);
        const double sum = std::accumulate(energy.begin() + static_cast<std::ptrdiff_t>(start),
                                           energy.begin() + static_cast<std::ptrdiff_t>(end), 0.0);
        means.push_back(sum / static_cast<double>(end - start));
    }
    double loudest = 0.0;
    for (double mean : means)
        loudest = std::max(loudest, mean);
    if (loudest < kSilentEnergy) {
        band.silent = true;
        return;
    }
    const double range = decibels(loudest) - noiseLevel;
    band.range = range;
    std::size_t cut = length;
    for (std::size_t j = means.size(); j-- > 0;) {
        const std::size_t first = j >= kSmoothingWindows / 2 ? j - kSmoothingWindows / 2 : 0;
        const std::size_t last = std::min(means.size(), j + kSmoothingWindows / 2 + 1);
        const double smoothed = std::accumulate(means.begin() + static_cast<std::ptrdiff_t>(first),
                                                means.begin() + static_cast<std::ptrdiff_t>(last), 0.0) /
                                static_cast<double>(last - first);
        if (decibels(smoothed) > noiseLevel + kNoiseMarginDb) {
            cut = std::min(length, (j + 1) * window);
            break;
        }
    }

    // Schroeder backward integration of the energy above the noise.
    std::vector<double> integral(cut);
    double sum = 0.0;
    for (std::size_t i = cut; i-- > 0;) {
        sum += energy[i] - noise;
        integral[i] = sum;
    }
    const double total = sum;
    if (total <= 0.0)
        return;
    std::vector<double> curve(cut);
    std::transform(integral.begin(), integral.end(), curve.begin(),
                   [total](double remaining) { return std::max(decibels(remaining / total), kFloorDb); });

    band.earlyDecayTime = decayTimeBetween(curve, 0.0, -10.0, sampleRate);
    if (range >= 45.0)
        if ((band.decayTime = decayTimeBetween(curve, -5.0, -35.0, sampleRate)))
            band.decayRange = 30;
    if (!band.decayTime && range >= 35.0)
        if ((band.decayTime = decayTimeBetween(curve, -5.0, -25.0, sampleRate)))
            band.decayRange = 20;
    // A fitted line flatter than the file is long measured no decay.
    const double fileSeconds = static_cast<double>(length) / sampleRate;
    if (band.decayTime && *band.decayTime > fileSeconds) {
        band.decayTime.reset();
        band.decayRange = 0;
    }
    if (band.earlyDecayTime && *band.earlyDecayTime > fileSeconds)
        band.earlyDecayTime.reset();

    const auto energyBetween = [&](std::size_t from, std::size_t to) {
        to = std::min(to, cut);
        return from < to ? std::accumulate(energy.begin() + static_cast<std::ptrdiff_t>(from),
                                           energy.begin() + static_cast<std::ptrdiff_t>(to), 0.0)
                         : 0.0;
    };
    const auto samplesIn = [sampleRate](double seconds) {
        return static_cast<std::size_t>(std::lround(seconds * sampleRate));
    };
    const double all = energyBetween(0, cut);
    const double early80 = energyBetween(0, samplesIn(0.08));
    const double late80 = energyBetween(samplesIn(0.08), cut);
    if (late80 > 0.0)
        band.clarity = decibels(early80 / late80);
    if (all > 0.0)
        band.definition = energyBetween(0, samplesIn(0.05)) / all;

    for (std::size_t step = 0;; ++step) {
        const std::size_t i = samplesIn(static_cast<double>(step) * curveStep);
        if (i >= cut)
            break;
        band.decayCurve.push_back(curve[i]);
    }
}

}  // namespace

ResponseAnalysis analyseResponse(const ImpulseResponse& response) {
    ResponseAnalysis analysis;
    for (std::size_t k = 0; k < kBandCount; ++k)
        analysis.bands[k].centre = kBandCentres[k];

    std::size_t length = 0;
    double peak = 0.0;
    for (const auto& channel : response.channels) {
        length = std::max(length, channel.size());
        for (double x : channel)
            peak = std::max(peak, std::abs(x));
    }
    const double sampleRate = response.sampleRate;
    if (length == 0 || peak * peak < kSilentEnergy || !(sampleRate > 0.0)) {
        analysis.verdict = ResponseVerdict::Silent;
        for (auto& band : analysis.bands)
            band.silent = true;
        return analysis;
    }

    const auto window = std::max<std::size_t>(1, static_cast<std::size_t>(kOnsetWindowSeconds * sampleRate));
    std::vector<double> windowEnergies((length + window - 1) / window, 0.0);
    for (const auto& channel : response.channels)
        for (std::size_t i = 0; i < channel.size(); ++i)
            windowEnergies[i / window] += channel[i] * channel[i];
    if (hasSeveralOnsets(windowEnergies)) {
        analysis.verdict = ResponseVerdict::NoSingleOnset;
        return analysis;
    }

    std::size_t onset = length;
    for (const auto& channel : response.channels) {
        const auto first = std::find_if(channel.begin(), channel.end(),
                                        [peak](double x) { return std::abs(x) >= peak * kOnsetBelowPeak; });
        onset = std::min(onset, static_cast<std::size_t>(first - channel.begin()));
    }
    analysis.onset = static_cast<double>(onset) / sampleRate;

    // The zero-phase band filters spread the direct sound a little both
    // ways in time: a lead of silence keeps the spread from wrapping round,
    // and what falls within the lead before the onset counts at the onset.
    const auto lead = static_cast<std::size_t>(std::ceil(kLeadSeconds * sampleRate));
    const std::size_t size = std::bit_ceil(length + 2 * lead);
    const RealFft fft(size);
    const auto weights = octaveBandWeights(fft.binCount(), sampleRate);
    const double scale = 1.0 / static_cast<double>(size);

    std::array<std::vector<double>, kBandCount> energies;
    for (auto& energy : energies)
        energy.assign(length - onset, 0.0);

    SpectrumBuffer spectrum(size);
    SpectrumBuffer band(size);
    for (const auto& channel : response.channels) {
        std::fill(spectrum.samples().begin(), spectrum.samples().end(), 0.0);
        std::copy(channel.begin(), channel.end(),
                  spectrum.samples().begin() + static_cast<std::ptrdiff_t>(lead));
        fft.forward(spectrum);
        for (std::size_t k = 0; k < kBandCount; ++k) {
            const auto bins = spectrum.bins();
            auto bandBins = band.bins();
            for (std::size_t i = 0; i < bins.size(); ++i)
                bandBins[i] = bins[i] * weights[k][i];
            fft.inverse(band);
            const auto samples = band.samples();
            auto& energy = energies[k];
            for (std::size_t i = onset; i < onset + lead; ++i) {
                const double y = samples[i] * scale;
                energy[0] += y * y;
            }
            for (std::size_t i = onset; i < length; ++i) {
                const double y = samples[lead + i] * scale;
                energy[i - onset] += y * y;
            }
        }
    }

    for (std::size_t k = 0; k < kBandCount; ++k)
        analyseBand(energies[k], sampleRate, analysis.curveStep, analysis.bands[k]);
    return analysis;
}

}  // namespace corvane
