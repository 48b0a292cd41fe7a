#pragma once

#include <array>
#include <optional>
#include <vector>

#include "catalogue/bands.h"
#include "renderer/records.h"

namespace corvane {

/// The levels on the decay curve between which a decay time is fitted.
struct FitSpan {
    double upper = 0.0;  ///< decibels
    double lower = 0.0;  ///< decibels
    /// ISO 3382-2 judges how straight the curve is for T20 and T30; the
    /// early decay holds the fall from the direct sound, which is no line.
    bool straightnessJudged = true;
    /// The range a band with a noise floor needs for the fit: ISO 3382-1
    /// asks the noise at least 10 dB below the fit's lower end.
    constexpr double neededRange() const { return -lower + 10.0; }
};
inline constexpr FitSpan kT30Span{.upper = -5.0, .lower = -35.0};
inline constexpr FitSpan kT20Span{.upper = -5.0, .lower = -25.0};
inline constexpr FitSpan kEarlyDecaySpan{.upper = 0.0, .lower = -10.0, .straightnessJudged = false};

/// C80 beyond this says only that nothing after 80 ms can be heard.
inline constexpr double kInaudibleBelowDb = 60.0;

/// What became of one decay time (T30, T20 or EDT) of a band.
enum class FitOutcome {
    Measured,
    /// The band's noise floor is closer to its peak than the fit needs.
    ShortRange,
    /// The response ends before the decay curve reaches the fit's lower end.
    NotReached,
    /// The decay curve does not fall through the fit's span.
    NoDecay,
};

/// One decay time of a band, fitted to its decay curve.
struct DecayFit {
    FitOutcome outcome = FitOutcome::NoDecay;
    std::optional<double> seconds;  ///< the time for 60 dB at the fitted slope
    /// Shorter than the band's octave filter can follow: the filter's own
    /// ringing is in the figure, which is at most the room's.
    bool filterLimited = false;
    /// ISO 3382-2's non-linearity, 1000 (1 - r^2) of the fit, in per mille.
    double nonLinearity = 0.0;
    /// For T20 and T30, the non-linearity is above 10: the curve is no
    /// straight line there.
    bool curved = false;
};

/// What became of C80 in a band.
enum class ClarityOutcome {
    Measured,
    NothingLate,    ///< no sound after 80 ms (above the noise floor, where there is one)
    LateInaudible,  ///< the sound after 80 ms is more than kInaudibleBelowDb below the sound before it
};

/// The room-acoustic figures of one octave band of an impulse response.
struct BandAnalysis {
    double centre = 0.0;  ///< hertz
    /// Nothing in the band reaches -120 dBFS.
    bool silent = false;
    /// The band reaches beyond the file's Nyquist frequency.
    bool beyondBandwidth = false;
    /// The band ends in a steady noise; otherwise its decay runs on to the
    /// end of the response, or to silence.
    bool noiseFloor = false;
    /// Decibels over which the decay can be followed: with a noise floor,
    /// from the band's loudest 10 ms to the noise; without, how far the decay
    /// curve gets before the response ends (infinite when the band has died
    /// away to silence).
    double range = 0.0;
    DecayFit t30;  ///< fitted from -5 to -35 dB
    DecayFit t20;  ///< fitted from -5 to -25 dB
    DecayFit edt;  ///< early decay time, fitted from 0 to -10 dB
    ClarityOutcome clarityOutcome = ClarityOutcome::NothingLate;
    std::optional<double> clarity;  ///< C80 in decibels
    /// Decibels of the sound after 80 ms against the sound before it (-C80).
    double lateBelowEarly = 0.0;
    std::optional<double> definition;  ///< D50 as a fraction of 1
    /// The Schroeder decay curve in decibels, one value per curveStep seconds
    /// from the onset to the end of the integration (at most -120 dB).
    std::vector<double> decayCurve;
};

/// What a file turned out to be.
enum class ResponseVerdict {
    Measured,
    Silent,         ///< nothing reaches -120 dBFS
    NoSingleOnset,  ///< loud events come back after a deep gap: not one response
    NoDecay,        ///< the sound does not die away after the onset: not a response
};

/// How the sound of a file dies away after its onset, all bands together.
struct OnsetDecay {
    /// 50 ms windows within 10 dB of the loudest after the level has fallen
    /// 20 dB below it.
    int loudReturns = 0;
    double firstTenDb = 0.0;  ///< seconds for the decay curve to fall 10 dB
    double nextTenDb = 0.0;   ///< seconds for its next 10 dB
    /// As a response's: loud at most once more, and its first 10 dB gone
    /// within 50 ms or no more than twice as slowly as its next.
    bool diesAway = true;
};

/// The analysis of a whole response, its channels' energies taken together.
struct ResponseAnalysis {
    ResponseVerdict verdict = ResponseVerdict::Measured;
    double onset = 0.0;        ///< seconds to the direct sound
    double curveStep = 0.001;  ///< seconds between decay-curve values
    OnsetDecay onsetDecay;
    std::array<BandAnalysis, kBandCount> bands{};
};

/// Measures a response per octave band (63 Hz to 8 kHz) as ISO 3382-1 does:
/// each band through its octave filter (OctaveBandFilter), the squares of
/// all channels summed, from the direct sound (the first sample within
/// 20 dB of the peak); the decay curve is the Schroeder backward integral of
/// that energy. Where the band ends in a noise floor (its level over the
/// last fifth of the file no longer falls), the noise is subtracted, the
/// integral starts where the band meets it, and each fit needs the noise
/// 10 dB below its lower end. Otherwise the whole response is integrated,
/// with the energy an unfinished decay would still have after the file's
/// end (from the rate of its last fifth), and a fit needs the curve to reach
/// its lower end. T30 fits -5 to -35 dB, T20 -5 to -25 dB, the early decay
/// time 0 to -10 dB, by least squares. A decay time below 16 over the
/// filter's bandwidth is flagged as filter-limited, a fit whose non-linearity
/// exceeds 10 per mille as curved. C80 and D50 split the integral at 80 and
/// 50 ms. A file in which nothing reaches -120 dBFS is silent; one whose
/// loudest moments come back more than once after a deep gap (speech), or
/// whose level does not fall away after the onset (music, a recording
/// through a reverb), is no impulse response: neither is measured.
ResponseAnalysis analyseResponse(const ImpulseResponse& response);

}  // namespace corvane
