/*
 * Runs a device colouring on up to kChannels channels: each sample passes through the device's
 * cascade of biquad filters, a biased tanh saturator, a compressor following one envelope of the
 * channels' peak, and a linked peak limiter. configure derives every coefficient from the device
 * row and sampleRate_, so the rate set by prepare must precede it, and reset then clears all
 * state. Device none leaves the audio untouched.
 */
#include "catalogue/device_stage.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace corvane {

BiquadCoefficients deviceFilterCoefficients(const DeviceFilter& filter, double sampleRate) {
    // The corner is held below 95% of Nyquist, so at 44100 Hz a 22000 Hz filter is designed at
    // 20947.5 Hz; the return divides by a0 so the recursion needs no a0 term.
    const double frequency = std::min(filter.frequency, 0.95 * sampleRate / 2.0);
    const double w = 2.0 * std::numbers::pi * frequency / sampleRate;
    const double cosW = std::cos(w);
    const double alpha = std::sin(w) / (2.0 * filter.q);

    double b0 = 0.0;
    double b1 = 0.0;
    double b2 = 0.0;
    double a0 = 1.0 + alpha;
    const double a1 = -2.0 * cosW;
    double a2 = 1.0 - alpha;
    switch (filter.type) {
        case HighPass:
            b0 = (1.0 + cosW) / 2.0;
            b1 = -(1.0 + cosW);
            b2 = b0;
            break;
        case LowPass:
            b0 = (1.0 - cosW) / 2.0;
            b1 = 1.0 - cosW;
            b2 = b0;
            break;
        // Any other type is a peaking section whose gain in dB sets a = 10^(gain/40), boosting for
        // positive gain and cutting for negative.
        default: {
            const double a = std::pow(10.0, filter.gain / 40.0);
            b0 = 1.0 + alpha * a;
            b1 = -2.0 * cosW;
            b2 = 1.0 - alpha * a;
            a0 = 1.0 + alpha / a;
            a2 = 1.0 - alpha / a;
            break;
        }
    }
    return {.b0 = b0 / a0, .b1 = b1 / a0, .b2 = b2 / a0, .a1 = a1 / a0, .a2 = a2 / a0};
}

void DeviceStage::prepare(double sampleRate) {
    sampleRate_ = sampleRate;
    configure();
    reset();
}

void DeviceStage::reset() {
    for (auto& channel : sections_) {
        for (Section& section : channel) {
            section.z1 = 0.0;
            section.z2 = 0.0;
        }
    }
    envelope_ = 0.0;
    limiterLevel_ = 0.0;
}

void DeviceStage::setDevice(std::int32_t device) {
    // Returning on an unchanged device keeps the filter and dynamics state intact across repeated
    // calls.
    if (device == device_) {
        return;
    }
    if (device < 1 || device >= kDeviceCount) {
        device_ = none;
        activeFilters_ = 0;
    } else {
        device_ = device;
        activeFilters_ = std::min(deviceRow(device).filters.count, kSlots);
    }
    configure();
    reset();
}

void DeviceStage::configure() {
    const DeviceFilterSet& filters = deviceRow(device_).filters;
    for (int slot = 0; slot < activeFilters_; ++slot) {
        const BiquadCoefficients c = deviceFilterCoefficients(filters.filters[slot], sampleRate_);
        for (auto& channel : sections_) {
            channel[slot].c = c;
        }
    }

    const DeviceDynamics& dynamics = deviceRow(device_).dynamics;
    drive_ = dynamics.drive;
    bias_ = 0.35 * dynamics.asymmetry;
    biasOffset_ = std::tanh(bias_);
    driveDivisor_ = std::max(1e-6, dynamics.drive);
    // Times in milliseconds become one-pole coefficients: 10 ms at 48 kHz is 480 samples, giving
    // exp(-1/480) ≈ 0.9979, and the floor of one sample keeps zero times valid.
    attackCoefficient_ = std::exp(-1.0 / std::max(1.0, dynamics.attack * 0.001 * sampleRate_));
    releaseCoefficient_ = std::exp(-1.0 / std::max(1.0, dynamics.release * 0.001 * sampleRate_));
    threshold_ = std::pow(10.0, dynamics.threshold / 20.0);
    // With ratio 4 the exponent is -0.75, so an envelope at twice the threshold gets gain 2^-0.75
    // ≈ 0.59; a ratio at or below 1 gives exponent 0 and no compression.
    gainExponent_ = -(1.0 - 1.0 / std::max(1.0, dynamics.ratio));
    makeUp_ = std::pow(10.0, dynamics.makeUp / 20.0);
}

void DeviceStage::process(float* const* channels, int channelCount, int sampleCount) {
    if (device_ <= none) {
        return;
    }
    const int used = std::clamp(channelCount, 0, kChannels);
    for (int i = 0; i < sampleCount; ++i) {
        std::array<double, kChannels> driven{};
        double peak = 0.0;
        for (int ch = 0; ch < used; ++ch) {
            double x = static_cast<double>(channels[ch][i]);
            for (int slot = 0; slot < activeFilters_; ++slot) {
                Section& s = sections_[ch][slot];
                const double y = s.c.b0 * x + s.z1;
                s.z1 = s.c.b1 * x - s.c.a1 * y + s.z2;
                s.z2 = s.c.b2 * x - s.c.a2 * y;
                x = y;
            }
            // Subtracting tanh(bias) makes silence map to silence despite the bias, and dividing
            // by drive keeps small signals near their input level.
            driven[ch] = (std::tanh(x * drive_ + bias_) - biasOffset_) / driveDivisor_;
            peak = std::max(peak, std::abs(driven[ch]));
        }

        const double k = peak > envelope_ ? attackCoefficient_ : releaseCoefficient_;
        envelope_ = (1.0 - k) * peak + k * envelope_;
        const double gain = envelope_ > threshold_ && threshold_ > 0.0
                                ? std::pow(envelope_ / threshold_, gainExponent_)
                                : 1.0;

        double level = 0.0;
        for (int ch = 0; ch < used; ++ch) {
            level = std::max(level, std::abs(gain * driven[ch] * makeUp_));
        }
        // The limiter level moves 80% of the gap per sample when rising and 0.05% when falling,
        // and one shared limit scales all channels alike.
        limiterLevel_ = level > limiterLevel_ ? 0.2 * limiterLevel_ + 0.8 * level
                                              : 0.0005 * level + 0.9995 * limiterLevel_;
        const double limit = limiterLevel_ > 0.95 ? 0.95 / limiterLevel_ : 1.0;

        for (int ch = 0; ch < used; ++ch) {
            channels[ch][i] = static_cast<float>(gain * driven[ch] * makeUp_ * limit);
        }
    }
    // A non-finite sample would keep the recursions non-finite for good.
    if (!stateIsFinite()) {
        reset();
    }
}

bool DeviceStage::stateIsFinite() const {
    double sum = envelope_ + limiterLevel_;
    for (const auto& channel : sections_) {
        for (const Section& section : channel) {
            sum += section.z1 + section.z2;
        }
    }
    return std::isfinite(sum);
}

}  // namespace corvane
