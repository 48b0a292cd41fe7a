#include "analysis/response_analysis.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <optional>
#include <span>

#include "analysis/octave_band_filter.h"

namespace corvane {

namespace {

constexpr double kOnsetBelowPeak = 0.1;  // -20 dB in amplitude
constexpr double kSilentEnergy = 1e-12;  // -120 dBFS
constexpr double kFloorDb = -120.0;

/// Long enough that the silence between the direct sound and the first
/// reflections of a large room is no gap.
constexpr double kOnsetWindowSeconds = 0.05;
constexpr double kEventBelowPeakDb = 10.0;
constexpr double kGapBelowPeakDb = 30.0;
constexpr int kMostReturnsOfOneResponse = 1;
/// Once the level has fallen this far below its loudest, a response's never
/// comes back near it: a single late echo (a canyon wall) may; music keeps
/// coming back.
constexpr double kFallenBelowPeakDb = 20.0;
constexpr int kMostLoudReturns = 1;
/// A response's broadband decay curve falls its first 10 dB about as fast
/// as its next 10 dB, or faster (the direct sound): at most 1.4 times as
/// slowly in the catalogue. Music, whose sound holds on until it stops,
/// takes several times as long (2.4 times through the cathedral).
constexpr double kMostHold = 2.0;

constexpr double kEnvelopeWindowSeconds = 0.01;
/// The last fifth of the file tells a noise floor from a decay: long enough
/// that the beating of a few room modes in a low band averages out.
constexpr double kEndShare = 0.2;
constexpr std::size_t kFewestEndWindows = 3;
/// A decay that falls less than this over the last fifth of the file spans
/// less than 15 dB over the whole file, too little for any decay time but
/// the early one: the level there is taken for a steady noise.
constexpr double kSteadyDropDb = 3.0;
/// A steady level further below the band's loudest than this is the
/// rounding of the render's arithmetic, not noise.
constexpr double kDeepestNoiseFloorDb = 120.0;
/// Windows this far below the loudest hold nothing but rounding.
constexpr double kNothingBelowLoudest = 1e-20;
constexpr double kNoiseMarginDb = 5.0;
constexpr std::size_t kSmoothingWindows = 5;

/// Jacobsen and Rindel: a decay measured through a filter run forward in
/// time is the room's, not the filter's, when the filter's bandwidth in
/// hertz times the decay time exceeds 16.
constexpr double kLeastBandwidthTimesDecay = 16.0;
/// ISO 3382-2's non-linearity of a fitted decay, 1000 (1 - r^2), in per
/// mille: above 10 the decay curve is not straight between the fit's ends
/// (a staircase of echoes, two slopes), and the time is a line through it.
constexpr double kMostNonLinearity = 10.0;

double decibels(double energyRatio) {
    return 10.0 * std::log10(std::max(energyRatio, 1e-300));
}

/// True when loud windows (near the peak) come back after a deep gap more
/// than once: a single late echo (a stadium's stands, a canyon wall) is still
/// one response; speech and music keep coming back.
bool hasSeveralOnsets(const std::vector<double>& windowEnergies) {
    const double peak = *std::max_element(windowEnergies.begin(), windowEnergies.end());
    bool seenEvent = false;
    bool gap = false;
    int returns = 0;
    for (double energy : windowEnergies) {
        const double level = decibels(energy / peak);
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

/// Mean energies of consecutive windows of a signal's energy.
std::vector<double> windowMeans(std::span<const double> energy, std::size_t window) {
    std::vector<double> means;
    for (std::size_t start = 0; start < energy.size(); start += window) {
        const std::size_t end = std::min(energy.size(), start + window);
        means.push_back(std::accumulate(energy.begin() + static_cast<std::ptrdiff_t>(start),
                                        energy.begin() + static_cast<std::ptrdiff_t>(end), 0.0) /
                        static_cast<double>(end - start));
    }
    return means;
}

/// How the sound after the onset dies away: as a response's (at once, never
/// loud again) or as music's (holding on, coming back).
OnsetDecay decayAfterOnset(std::span<const double> power, double sampleRate) {
    OnsetDecay decay;
    const auto window = std::max<std::size_t>(1, static_cast<std::size_t>(kOnsetWindowSeconds * sampleRate));
    const auto means = windowMeans(power, window);
    const auto loudest = std::max_element(means.begin(), means.end());
    const auto fallen = std::find_if(
        loudest, means.end(), [&](double mean) { return decibels(mean / *loudest) <= -kFallenBelowPeakDb; });
    decay.loudReturns = static_cast<int>(std::count_if(
        fallen, means.end(), [&](double mean) { return decibels(mean / *loudest) >= -kEventBelowPeakDb; }));

    // The broadband Schroeder curve's first two steps of 10 dB.
    std::vector<double> remaining(power.size());
    double sum = 0.0;
    for (std::size_t i = power.size(); i-- > 0;) {
        sum += power[i];
        remaining[i] = sum;
    }
    const auto reached = [&](double level) {
        const auto at = std::find_if(remaining.begin(), remaining.end(),
                                     [&](double energy) { return decibels(energy / sum) <= level; });
        return static_cast<double>(at - remaining.begin()) / sampleRate;
    };
    decay.firstTenDb = reached(-10.0);
    decay.nextTenDb = reached(-20.0) - decay.firstTenDb;
    // Within the first window the fall is an onset's, however the next 10 dB go.
    decay.diesAway = decay.loudReturns <= kMostLoudReturns &&
                     decay.firstTenDb <= std::max(kMostHold * decay.nextTenDb, kOnsetWindowSeconds);
    return decay;
}

/// The least-squares line through points (seconds, decibels).
struct Line {
    double slope = 0.0;  ///< decibels per second
    double at = 0.0;     ///< decibels at time 0
};

Line fittedLine(std::span<const double> times, std::span<const double> levels) {
    const auto count = static_cast<double>(times.size());
    double sumT = 0.0, sumY = 0.0, sumTT = 0.0, sumTY = 0.0;
    for (std::size_t i = 0; i < times.size(); ++i) {
        sumT += times[i];
        sumY += levels[i];
        sumTT += times[i] * times[i];
        sumTY += times[i] * levels[i];
    }
    const double denominator = count * sumTT - sumT * sumT;
    if (!(denominator > 0.0))
        return {};
    const double slope = (count * sumTY - sumT * sumY) / denominator;
    return {.slope = slope, .at = (sumY - slope * sumT) / count};
}

/// The least-squares line through the curve from one sample to another
/// (inclusive): its slope in decibels per second, and how straight the curve
/// is about it.
struct CurveFit {
    double slope = 0.0;
    double rSquared = 0.0;  ///< the squared correlation coefficient
};

CurveFit fittedCurve(const std::vector<double>& curve, std::size_t first, std::size_t last,
                     double sampleRate) {
    const double count = static_cast<double>(last - first + 1);
    double sumT = 0.0, sumY = 0.0, sumTT = 0.0, sumTY = 0.0, sumYY = 0.0;
    for (std::size_t i = first; i <= last; ++i) {
        const double t = static_cast<double>(i - first) / sampleRate;
        sumT += t;
        sumY += curve[i];
        sumTT += t * t;
        sumTY += t * curve[i];
        sumYY += curve[i] * curve[i];
    }
    const double spreadT = count * sumTT - sumT * sumT;
    const double spreadY = count * sumYY - sumY * sumY;
    const double covariance = count * sumTY - sumT * sumY;
    if (!(spreadT > 0.0))
        return {};
    return {.slope = covariance / spreadT,
            .rSquared = spreadY > 0.0 ? covariance * covariance / (spreadT * spreadY) : 1.0};
}

/// The first sample at or below a level, if the curve gets there.
std::optional<std::size_t> firstAtOrBelow(const std::vector<double>& curve, double level) {
    const auto found =
        std::find_if(curve.begin(), curve.end(), [level](double value) { return value <= level; });
    if (found == curve.end())
        return std::nullopt;
    return static_cast<std::size_t>(found - curve.begin());
}

/// A decay time from the line fitted between two levels of the curve.
DecayFit fitDecay(const std::vector<double>& curve, const FitSpan& span, bool noiseFloor, double range,
                  double sampleRate, double bandwidth) {
    DecayFit fit;
    if (noiseFloor && range < span.neededRange()) {
        fit.outcome = FitOutcome::ShortRange;
        return fit;
    }
    const auto first = span.upper >= 0.0 ? std::optional<std::size_t>{0} : firstAtOrBelow(curve, span.upper);
    const auto last = firstAtOrBelow(curve, span.lower);
    if (!last) {
        fit.outcome = FitOutcome::NotReached;
        return fit;
    }
    if (!first || *last <= *first)
        return fit;
    const CurveFit line = fittedCurve(curve, *first, *last, sampleRate);
    if (!(line.slope < 0.0))
        return fit;
    fit.outcome = FitOutcome::Measured;
    fit.seconds = -60.0 / line.slope;
    fit.filterLimited = bandwidth * *fit.seconds < kLeastBandwidthTimesDecay;
    fit.nonLinearity = 1000.0 * (1.0 - line.rSquared);
    fit.curved = span.straightnessJudged && fit.nonLinearity > kMostNonLinearity;
    return fit;
}

/// How a band ends: in a steady noise, or still decaying (or silent) when
/// the response stops; what is integrated, and the range.
struct BandEnd {
    bool noiseFloor = false;
    double noise = 0.0;  ///< mean energy per sample
    double range = std::numeric_limits<double>::infinity();
    std::size_t cut = 0;  ///< samples integrated
    /// The energy the band would still hold after the response ends, added
    /// to the integral (ISO 3382-1's correction for a truncated decay).
    double afterEnd = 0.0;
};

BandEnd bandEnd(const std::vector<double>& energy, const std::vector<double>& means, std::size_t window,
                double loudest, double sampleRate) {
    BandEnd end;
    end.cut = energy.size();
    const std::size_t count = means.size();
    const std::size_t endWindows = std::min(
        count, std::max(kFewestEndWindows,
                        static_cast<std::size_t>(std::ceil(kEndShare * static_cast<double>(count)))));
    const double nothing = loudest * kNothingBelowLoudest;
    // A band whose last window is silent has died away within the response.
    if (count == 0 || means.back() <= nothing)
        return end;

    std::vector<double> times;
    std::vector<double> levels;
    for (std::size_t j = count - endWindows; j < count; ++j) {
        if (means[j] > nothing) {
            times.push_back((static_cast<double>(j) + 0.5) * static_cast<double>(window) / sampleRate);
            levels.push_back(decibels(means[j]));
        }
    }
    const Line line = fittedLine(times, levels);
    const double spanSeconds = static_cast<double>(endWindows * window) / sampleRate;
    const double total = std::accumulate(energy.begin(), energy.end(), 0.0);
    const double steady =
        std::accumulate(means.end() - static_cast<std::ptrdiff_t>(endWindows), means.end(), 0.0) /
        static_cast<double>(endWindows);
    if (times.size() >= 2 && -line.slope * spanSeconds < kSteadyDropDb) {
        // Far enough down, a steady level is the arithmetic's rounding: the
        // band has died away.
        if (decibels(loudest / steady) > kDeepestNoiseFloorDb)
            return end;
        end.noiseFloor = true;
        end.noise = steady;
        end.range = decibels(loudest / end.noise);
        // The decay ends where the envelope, smoothed over a few windows,
        // was last above the noise by a margin: searched from the end, so
        // that a quiet gap early on does not end it.
        for (std::size_t j = count; j-- > 0;) {
            const std::size_t first = j >= kSmoothingWindows / 2 ? j - kSmoothingWindows / 2 : 0;
            const std::size_t last = std::min(count, j + kSmoothingWindows / 2 + 1);
            const double smoothed = std::accumulate(means.begin() + static_cast<std::ptrdiff_t>(first),
                                                    means.begin() + static_cast<std::ptrdiff_t>(last), 0.0) /
                                    static_cast<double>(last - first);
            if (decibels(smoothed / end.noise) > kNoiseMarginDb) {
                end.cut = std::min(energy.size(), (j + 1) * window);
                break;
            }
        }
        return end;
    }
    // Still decaying: what the band would hold after the response ends, were
    // its decay to go on at the rate of the last fifth.
    end.afterEnd = means.back() * static_cast<double>(window);
    if (times.size() >= 2) {
        const double endSeconds = static_cast<double>(energy.size()) / sampleRate;
        const double perSecond = -line.slope * std::log(10.0) / 10.0;
        end.afterEnd = std::pow(10.0, (line.at + line.slope * endSeconds) / 10.0) * sampleRate / perSecond;
    }
    end.range = decibels((total + end.afterEnd) / end.afterEnd);
    return end;
}

BandAnalysis analyseBand(double centre, const std::vector<double>& energy, double sampleRate,
                         double curveStep) {
    BandAnalysis band;
    band.centre = centre;
    const auto window =
        std::max<std::size_t>(1, static_cast<std::size_t>(kEnvelopeWindowSeconds * sampleRate));
    const auto means = windowMeans(energy, window);
    const double loudest = means.empty() ? 0.0 : *std::max_element(means.begin(), means.end());
    if (loudest < kSilentEnergy) {
        band.silent = true;
        return band;
    }
    const BandEnd end = bandEnd(energy, means, window, loudest, sampleRate);
    band.noiseFloor = end.noiseFloor;
    band.range = end.range;

    // Schroeder backward integration of the energy above the noise, and of
    // what would follow the response's end.
    std::vector<double> integral(end.cut);
    double sum = end.afterEnd;
    for (std::size_t i = end.cut; i-- > 0;) {
        sum += energy[i] - end.noise;
        integral[i] = sum;
    }
    const double total = sum;
    if (!(total > 0.0))
        return band;
    std::vector<double> curve(end.cut);
    std::transform(integral.begin(), integral.end(), curve.begin(),
                   [total](double remaining) { return decibels(remaining / total); });

    const double bandwidth = OctaveBandFilter::bandwidth(centre);
    band.t30 = fitDecay(curve, kT30Span, end.noiseFloor, end.range, sampleRate, bandwidth);
    band.t20 = fitDecay(curve, kT20Span, end.noiseFloor, end.range, sampleRate, bandwidth);
    band.edt = fitDecay(curve, kEarlyDecaySpan, end.noiseFloor, end.range, sampleRate, bandwidth);

    const auto remainingAfter = [&](double seconds) {
        const auto i = static_cast<std::size_t>(std::lround(seconds * sampleRate));
        return i < end.cut ? std::max(integral[i], 0.0) : end.afterEnd;
    };
    const double late = remainingAfter(0.08);
    const double early = total - late;
    band.lateBelowEarly = late > 0.0 ? decibels(late / early) : -std::numeric_limits<double>::infinity();
    if (!(late > 0.0) || !(early > 0.0)) {
        band.clarityOutcome = ClarityOutcome::NothingLate;
    } else if (band.lateBelowEarly < -kInaudibleBelowDb) {
        band.clarityOutcome = ClarityOutcome::LateInaudible;
    } else {
        band.clarityOutcome = ClarityOutcome::Measured;
        band.clarity = -band.lateBelowEarly;
    }
    band.definition = std::clamp((total - remainingAfter(0.05)) / total, 0.0, 1.0);

    for (std::size_t step = 0;; ++step) {
        const auto i =
            static_cast<std::size_t>(std::lround(static_cast<double>(step) * curveStep * sampleRate));
        if (i >= end.cut)
            break;
        band.decayCurve.push_back(std::max(curve[i], kFloorDb));
    }
    return band;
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

    std::vector<double> power(length, 0.0);
    for (const auto& channel : response.channels)
        for (std::size_t i = 0; i < channel.size(); ++i)
            power[i] += channel[i] * channel[i];
    const auto window = std::max<std::size_t>(1, static_cast<std::size_t>(kOnsetWindowSeconds * sampleRate));
    const std::vector<double> windowEnergies = windowMeans(power, window);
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

    analysis.onsetDecay = decayAfterOnset(std::span(power).subspan(onset), sampleRate);
    if (!analysis.onsetDecay.diesAway) {
        analysis.verdict = ResponseVerdict::NoDecay;
        return analysis;
    }

    for (std::size_t k = 0; k < kBandCount; ++k) {
        const double centre = kBandCentres[k];
        if (!OctaveBandFilter::fits(centre, sampleRate)) {
            analysis.bands[k].beyondBandwidth = true;
            continue;
        }
        const OctaveBandFilter filter(centre, sampleRate);
        std::vector<double> energy(length - onset, 0.0);
        for (const auto& channel : response.channels) {
            const auto filtered = filter.filter(channel);
            for (std::size_t i = onset; i < filtered.size(); ++i)
                energy[i - onset] += filtered[i] * filtered[i];
        }
        analysis.bands[k] = analyseBand(centre, energy, sampleRate, analysis.curveStep);
    }
    return analysis;
}

}  // namespace corvane
