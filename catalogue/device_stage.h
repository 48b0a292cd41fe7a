#pragma once

#include <array>
#include <cstdint>

#include "catalogue/devices.h"

namespace corvane {

/// Normalised biquad coefficients (a0 divided out).
struct BiquadCoefficients {
    double b0 = 1.0;
    double b1 = 0.0;
    double b2 = 0.0;
    double a1 = 0.0;
    double a2 = 0.0;
};

/// Cookbook high-pass, low-pass or peaking section for one device filter,
/// designed at no more than 0.475 times the sample rate.
BiquadCoefficients deviceFilterCoefficients(const DeviceFilter& filter, double sampleRate);

/// Realtime device voicing: the device's filters, a lopsided tanh drive, a
/// compressor and a safety limiter, on up to two channels. Allocates nothing.
class DeviceStage {
public:
    /// Stores the rate, redesigns the current device's filters for it and resets.
    void prepare(double sampleRate);

    /// Clears the filter states, the envelope and the limiter; keeps the device.
    void reset();

    /// Selects a device; 0 or an index outside 1..42 switches the voicing off.
    /// Selecting the current device again changes nothing.
    void setDevice(std::int32_t device);

    /// Voices the first two channels in place; does nothing with no device selected.
    /// A state that a non-finite sample has made non-finite is cleared at the
    /// end of the call, so the stage is itself again from the next call on.
    void process(float* const* channels, int channelCount, int sampleCount);

    std::int32_t currentDevice() const { return device_; }
    std::int32_t activeFilterCount() const { return activeFilters_; }
    double sampleRate() const { return sampleRate_; }

private:
    struct Section {
        BiquadCoefficients c;
        double z1 = 0.0;
        double z2 = 0.0;
    };

    static constexpr int kChannels = 2;
    static constexpr int kSlots = 4;

    void configure();
    /// The filter states, the envelope and the limiter level are all finite.
    bool stateIsFinite() const;

    double sampleRate_ = 48000.0;
    std::int32_t device_ = none;
    std::int32_t activeFilters_ = 0;
    double envelope_ = 0.0;
    double limiterLevel_ = 0.0;
    std::array<std::array<Section, kSlots>, kChannels> sections_{};

    // Derived from the device's dynamics and the rate whenever either changes.
    double drive_ = 1.0;
    double bias_ = 0.0;
    double biasOffset_ = 0.0;
    double driveDivisor_ = 1.0;
    double attackCoefficient_ = 0.0;
    double releaseCoefficient_ = 0.0;
    double threshold_ = 1.0;
    double gainExponent_ = 0.0;
    double makeUp_ = 1.0;
};

}  // namespace corvane
