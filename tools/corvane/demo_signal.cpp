#include "tools/corvane/demo_signal.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace corvane::cli {

namespace {

constexpr double kSeconds = 7.5;
/// The last low note is faded out over this much of the end, so that the
/// signal does not end with a click.
constexpr double kFadeSeconds = 0.4;
/// The DC blocker's corner: the plucks' noise bursts carry an offset that
/// large rooms would ring on.
constexpr double kDcCornerHz = 10.0;
constexpr double kTwoPi = 2.0 * std::numbers::pi;

/// A fixed-seed noise source, so that every demo is the same.
class Noise {
public:
    double next() {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(state >> 11) / static_cast<double>(1ULL << 52) - 1.0;
    }

private:
    std::uint64_t state = 0x5EED;
};

/// A mono sound placed on the stereo stage: pan -1 (left) to 1 (right).
struct Mixer {
    juce::AudioBuffer<float>& out;
    double sampleRate;

    void add(const std::vector<double>& sound, double startSeconds, double pan, double gain) {
        const auto start = static_cast<int>(startSeconds * sampleRate);
        const double angle = (pan + 1.0) * std::numbers::pi / 4.0;
        const double gains[2] = {std::cos(angle) * gain, std::sin(angle) * gain};
        for (int channel = 0; channel < 2; ++channel)
            for (std::size_t i = 0; i < sound.size(); ++i) {
                const int at = start + static_cast<int>(i);
                if (at < out.getNumSamples())
                    out.addSample(channel, at, static_cast<float>(sound[i] * gains[channel]));
            }
    }
};

/// A plucked string: a burst of noise circulating in a delay of one period,
/// softened a little on every pass.
std::vector<double> pluck(double frequency, double seconds, double sampleRate, Noise& noise) {
    const auto period = static_cast<std::size_t>(std::lround(sampleRate / frequency));
    std::vector<double> loop(period);
    double previous = 0.0;
    for (auto& value : loop) {
        previous = 0.6 * noise.next() + 0.4 * previous;
        value = previous;
    }
    std::vector<double> sound(static_cast<std::size_t>(seconds * sampleRate));
    for (std::size_t i = 0; i < sound.size(); ++i) {
        const std::size_t at = i % period;
        const double next = loop[(at + 1) % period];
        sound[i] = loop[at];
        loop[at] = 0.996 * 0.5 * (loop[at] + next);
    }
    return sound;
}

/// A kick drum: a sine falling from 120 to 45 Hz under a fast decay.
std::vector<double> kick(double sampleRate) {
    std::vector<double> sound(static_cast<std::size_t>(0.4 * sampleRate));
    double phase = 0.0;
    for (std::size_t i = 0; i < sound.size(); ++i) {
        const double t = static_cast<double>(i) / sampleRate;
        phase += kTwoPi * (45.0 + 75.0 * std::exp(-t * 25.0)) / sampleRate;
        sound[i] = std::sin(phase) * std::exp(-t * 9.0);
    }
    return sound;
}

/// A snare: a short tone under a burst of brightened noise.
std::vector<double> snare(double sampleRate, Noise& noise) {
    std::vector<double> sound(static_cast<std::size_t>(0.25 * sampleRate));
    double previous = 0.0;
    for (std::size_t i = 0; i < sound.size(); ++i) {
        const double t = static_cast<double>(i) / sampleRate;
        const double white = noise.next();
        const double bright = white - 0.7 * previous;
        previous = white;
        sound[i] =
            0.5 * std::sin(kTwoPi * 185.0 * t) * std::exp(-t * 30.0) + 0.6 * bright * std::exp(-t * 22.0);
    }
    return sound;
}

/// A closed hi-hat: a few milliseconds of high noise.
std::vector<double> hat(double sampleRate, Noise& noise) {
    std::vector<double> sound(static_cast<std::size_t>(0.06 * sampleRate));
    double previous = 0.0;
    for (std::size_t i = 0; i < sound.size(); ++i) {
        const double white = noise.next();
        sound[i] = 0.5 * (white - previous) * std::exp(-static_cast<double>(i) / sampleRate * 70.0);
        previous = white;
    }
    return sound;
}

/// One vowel: the first three formant frequencies in hertz.
using Vowel = std::array<double, 3>;
constexpr Vowel kA{730.0, 1090.0, 2440.0};
constexpr Vowel kE{530.0, 1840.0, 2480.0};
constexpr Vowel kI{270.0, 2290.0, 3010.0};
constexpr Vowel kO{570.0, 840.0, 2410.0};
constexpr Vowel kU{300.0, 870.0, 2240.0};

struct Syllable {
    Vowel vowel;
    double seconds;
    double pitch;    ///< hertz at its start
    bool hissFirst;  ///< an "s"-like consonant before the vowel
};

/// A two-pole resonator of unity gain at 0 Hz, retuned sample by sample.
struct Resonator {
    double y1 = 0.0, y2 = 0.0;
    double process(double x, double frequency, double bandwidth, double sampleRate) {
        const double r = std::exp(-std::numbers::pi * bandwidth / sampleRate);
        const double a1 = 2.0 * r * std::cos(kTwoPi * frequency / sampleRate);
        const double a2 = -r * r;
        const double y = (1.0 - a1 - a2) * x + a1 * y1 + a2 * y2;
        y2 = y1;
        y1 = y;
        return y;
    }
};

/// A phrase of speech-like syllables: a glottal pulse train through three
/// formant resonators gliding from vowel to vowel, with hissed consonants.
std::vector<double> phrase(double sampleRate, Noise& noise) {
    const Syllable syllables[] = {
        {kA, 0.20, 132.0, false}, {kI, 0.16, 140.0, true},  {kO, 0.22, 128.0, false},
        {kE, 0.18, 124.0, true},  {kU, 0.16, 118.0, false}, {kA, 0.30, 112.0, true},
    };
    constexpr double kGap = 0.05;
    constexpr double kHiss = 0.07;
    constexpr double kBandwidths[3] = {80.0, 100.0, 140.0};

    std::vector<double> sound;
    Resonator formants[3];
    Vowel current = syllables[0].vowel;
    double phase = 0.0, previousPulse = 0.0, previousHiss = 0.0;
    for (const auto& syllable : syllables) {
        if (syllable.hissFirst)
            for (std::size_t i = 0; i < static_cast<std::size_t>(kHiss * sampleRate); ++i) {
                const double white = noise.next();
                const double t = static_cast<double>(i) / (kHiss * sampleRate);
                sound.push_back(0.25 * (white - previousHiss) * std::sin(std::numbers::pi * t));
                previousHiss = white;
            }
        const auto length = static_cast<std::size_t>(syllable.seconds * sampleRate);
        for (std::size_t i = 0; i < length; ++i) {
            const double t = static_cast<double>(i) / static_cast<double>(length);
            // Formants glide toward the vowel, most of the way within its first third.
            for (std::size_t f = 0; f < 3; ++f)
                current[f] +=
                    (syllable.vowel[f] - current[f]) * std::min(1.0, 12.0 / sampleRate / syllable.seconds);
            phase += syllable.pitch * (1.0 - 0.12 * t) / sampleRate;
            phase -= std::floor(phase);
            const double pulse = phase < 0.6 ? std::pow(std::sin(std::numbers::pi * phase / 0.6), 2.0) : 0.0;
            double voice = (pulse - previousPulse) + 0.02 * noise.next();
            previousPulse = pulse;
            for (std::size_t f = 0; f < 3; ++f)
                voice = formants[f].process(voice, current[f], kBandwidths[f], sampleRate);
            const double envelope = std::sin(std::numbers::pi * std::min(1.0, t * 1.15));
            sound.push_back(voice * std::max(0.0, envelope));
        }
        sound.insert(sound.end(), static_cast<std::size_t>(kGap * sampleRate), 0.0);
    }
    // The resonators' gain depends on their tuning: bring the phrase to full scale.
    double peak = 0.0;
    for (double x : sound)
        peak = std::max(peak, std::abs(x));
    if (peak > 0.0)
        for (double& x : sound)
            x /= peak;
    return sound;
}

}  // namespace

juce::AudioBuffer<float> makeDemoSignal(double sampleRate) {
    juce::AudioBuffer<float> out(2, static_cast<int>(kSeconds * sampleRate));
    out.clear();
    Mixer mixer{out, sampleRate};
    Noise noise;

    // An arpeggio in A major, walking from left to right.
    const double notes[] = {220.0, 277.18, 329.63, 440.0, 554.37};
    for (std::size_t n = 0; n < std::size(notes); ++n)
        mixer.add(pluck(notes[n], 1.4, sampleRate, noise), 0.2 + 0.3 * static_cast<double>(n),
                  -0.8 + 0.4 * static_cast<double>(n), 0.8);

    // Two bars of drums: kick in the centre, snare a little left, hats right.
    for (int beat = 0; beat < 8; ++beat) {
        const double at = 2.2 + 0.25 * beat;
        if (beat % 4 == 0)
            mixer.add(kick(sampleRate), at, 0.0, 1.0);
        if (beat % 4 == 2)
            mixer.add(snare(sampleRate, noise), at, -0.3, 0.7);
        mixer.add(hat(sampleRate, noise), at + 0.125, 0.6, 0.5);
    }

    // A spoken-like phrase just left of centre, then one low note.
    mixer.add(phrase(sampleRate, noise), 4.4, -0.2, 1.0);
    mixer.add(pluck(110.0, 1.4, sampleRate, noise), 6.1, 0.3, 0.9);

    for (int channel = 0; channel < 2; ++channel) {
        // A one-pole DC blocker, then the fade, in double precision.
        float* samples = out.getWritePointer(channel);
        const double pole = std::exp(-kTwoPi * kDcCornerHz / sampleRate);
        double previousIn = 0.0, previousOut = 0.0;
        const auto fadeLength = static_cast<int>(kFadeSeconds * sampleRate);
        for (int i = 0; i < out.getNumSamples(); ++i) {
            const auto in = static_cast<double>(samples[i]);
            previousOut = in - previousIn + pole * previousOut;
            previousIn = in;
            const int fromEnd = out.getNumSamples() - 1 - i;
            const double fade =
                fromEnd < fadeLength ? 0.5 - 0.5 * std::cos(std::numbers::pi * fromEnd / fadeLength) : 1.0;
            samples[i] = static_cast<float>(previousOut * fade);
        }
    }

    const float peak = out.getMagnitude(0, out.getNumSamples());
    if (peak > 0.0f)
        out.applyGain(0.7079f / peak);
    return out;
}

}  // namespace corvane::cli
