#pragma once

#include <array>
#include <optional>
#include <vector>

#include "catalogue/bands.h"
#include "renderer/records.h"

namespace corvane {

/// The room-acoustic figures of one octave band of an impulse response.
struct BandAnalysis {
    double centre = 0.0;  ///< hertz
    /// Reverberation time in seconds from the decay curve: T30 where the
    /// band's range above its noise allows, else T20, else none.
    std::optional<double> decayTime;
    /// 30 for T30, 20 for T20, 0 for none.
    int decayRange = 0;
    /// Decibels from the band's loudest moment down to its noise floor.
    double range = 0.0;
    /// Nothing in the band reaches -120 dBFS.
    bool silent = false;
    std::optional<double> earlyDecayTime;  ///< seconds, from 0 to -10 dB
    std::optional<double> clarity;         ///< C80 in decibels
    std::optional<double> definition;      ///< D50 as a fraction of 1
    /// The energy-decay curve in decibels, one value per curveStep seconds
    /// from the onset, ending where the band meets its noise (at most -120 dB).
    std::vector<double> decayCurve;
};

/// What a file turned out to be.
enum class ResponseVerdict {
    Measured,
    Silent,         ///< nothing reaches -120 dBFS
    NoSingleOnset,  ///< loud events come back after a deep gap: not one response
};

/// The analysis of a whole response, its channels' energies taken together.
struct ResponseAnalysis {
    ResponseVerdict verdict = ResponseVerdict::Measured;
    double onset = 0.0;        ///< seconds to the direct sound
    double curveStep = 0.001;  ///< seconds between decay-curve values
    std::array<BandAnalysis, kBandCount> bands{};
};

/// Measures a response per octave band (63 Hz to 8 kHz): the bands are cut
/// out by the renderer's zero-phase octave weights; the decay curve is the
/// Schroeder backward integral from the direct sound (the first sample
/// within 20 dB of the peak) to the point where the band meets its noise
/// floor (the mean energy of the last tenth), that noise subtracted. T30
/// fits -5 to -35 dB and needs 45 dB above the noise, T20 fits -5 to -25 dB
/// and needs 35 dB; the early decay time fits 0 to -10 dB; C80 and D50
/// split the energy at 80 and 50 ms after the direct sound. A file in which
/// nothing reaches -120 dBFS is silent; one whose loudest moments (within
/// 10 dB of its peak, in 50 ms windows) come back more than once after the
/// level has fallen 30 dB below the peak holds more than one onset (speech,
/// music) and is no impulse response: neither is measured. A decay time longer than the file
/// after its onset is no measurement either.
ResponseAnalysis analyseResponse(const ImpulseResponse& response);

}  // namespace corvane
