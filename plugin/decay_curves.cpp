/*
 * Measures per-octave energy-decay curves from an impulse response and hands them from one thread
 * to another. measureDecayCurves band-passes the first one or two channels, squares and sums them
 * per sample, and integrates that energy backwards. It then samples the result at a fixed count of
 * points, as decibels below the band's total. DecayCurveSlot keeps the latest result under a mutex
 * and raises an atomic counter after each swap. A reader can poll generation() cheaply and copy
 * with latest() only when the count moves.
 */
#include "plugin/decay_curves.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

// Fixed count per band, so step is the response length in seconds divided by this: a 2 s response
// gives one point every 10 ms.
constexpr int pointsPerCurve = 200;
// Lowest level a point can take; a remaining energy of zero also lands here rather than at the
// logarithm's minus infinity.
constexpr float floorDb = -90.0f;
// An octave-wide band-pass, run twice for steeper skirts.
constexpr float octaveQ = 1.414f;
constexpr int filterPasses = 2;

/// The energy of one octave band of the first channel pair, per sample.
std::vector<double> bandEnergy(const juce::AudioBuffer<float>& response, int channels, double sampleRate,
                               double centre) {
    const int length = response.getNumSamples();
    std::vector<double> energy(static_cast<std::size_t>(length), 0.0);
    const auto coefficients =
        juce::dsp::IIR::Coefficients<float>::makeBandPass(sampleRate, static_cast<float>(centre), octaveQ);
    for (int channel = 0; channel < channels; ++channel) {
        // Each channel gets its own fresh pair of filters, so filter state never carries from one
        // channel to the next; the squared outputs of both channels add into one energy per
        // sample.
        std::array<juce::dsp::IIR::Filter<float>, filterPasses> filters;
        for (auto& filter : filters)
            filter.coefficients = coefficients;
        const float* samples = response.getReadPointer(channel);
        for (int i = 0; i < length; ++i) {
            float x = samples[i];
            for (auto& filter : filters)
                x = filter.processSample(x);
            energy[static_cast<std::size_t>(i)] += static_cast<double>(x) * static_cast<double>(x);
        }
    }
    return energy;
}

}  // namespace

DecayCurves measureDecayCurves(const juce::AudioBuffer<float>& response, double sampleRate) {
    DecayCurves curves;
    const int length = response.getNumSamples();
    const int channels = std::min(2, response.getNumChannels());
    if (length == 0 || channels == 0 || !(sampleRate > 0.0))
        return curves;
    curves.step = static_cast<double>(length) / sampleRate / pointsPerCurve;

    for (std::size_t band = 0; band < kBandCount; ++band) {
        // A band reaching the Nyquist frequency cannot be cut out.
        if (kBandCentres[band] * 1.414 >= sampleRate / 2.0)
            continue;
        const auto energy = bandEnergy(response, channels, sampleRate, kBandCentres[band]);
        // Schroeder's backward integral: the energy still to come at each sample.
        std::vector<double> remaining(energy.size());
        double sum = 0.0;
        // Runs from the last sample to the first, so remaining[0] equals the total and the first
        // point is always 0 dB; the `i-- > 0` form stops after index 0 without wrapping the
        // unsigned counter.
        for (std::size_t i = energy.size(); i-- > 0;) {
            sum += energy[i];
            remaining[i] = sum;
        }
        // A band with no energy keeps an empty vector instead of dividing by zero.
        if (!(sum > 0.0))
            continue;
        auto& levels = curves.levels[band];
        levels.reserve(pointsPerCurve);
        for (int point = 0; point < pointsPerCurve; ++point) {
            // The product is taken as long so it cannot overflow int on long responses, and the
            // largest index, 199 × length / 200, stays below length; with 1000 samples point 3
            // reads sample 15.
            const auto i = static_cast<std::size_t>(static_cast<long>(point) * length / pointsPerCurve);
            const double ratio = remaining[i] / sum;
            // Example: a ratio of 0.001 gives -30 dB; any ratio under 10^-9 would fall below
            // floorDb and is clamped to it.
            levels.push_back(ratio > 0.0 ? std::max(floorDb, static_cast<float>(10.0 * std::log10(ratio)))
                                         : floorDb);
        }
    }
    return curves;
}

void DecayCurveSlot::publish(DecayCurves newCurves) {
    {
        const std::scoped_lock hold(lock);
        // The lock is held only for the exchange; the old curves leave in newCurves and are freed
        // after the lock is released.
        std::swap(curves, newCurves);
    }
    // The counter rises only once the new curves are in place, so a reader that sees a new
    // generation and then calls latest() gets those curves or newer ones.
    ++publications;
}

DecayCurves DecayCurveSlot::latest() const {
    const std::scoped_lock hold(lock);
    // The copy is made while the lock is held, so the caller's curves cannot change under it.
    return curves;
}

}  // namespace corvane
