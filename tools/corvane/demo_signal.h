#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace corvane::cli {

/// The demo's dry signal, made here rather than shipped as a sample: a
/// plucked arpeggio across the stage, a few bars of drums, a phrase of
/// speech-like syllables and a last low note, in stereo, seven and a
/// half seconds, free of DC, faded out at its end and peaking at -3 dBFS.
/// The same at every run.
juce::AudioBuffer<float> makeDemoSignal(double sampleRate);

}  // namespace corvane::cli
