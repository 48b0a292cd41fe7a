#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

#include "renderer/records.h"

namespace corvane::cli {

/// The formats read and written: WAV, AIFF and FLAC.
juce::AudioFormatManager& audioFormats();

/// An open input file and the format it is in.
struct AudioInput {
    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::AudioFormat* format = nullptr;
};

/// Opens an audio file for reading, or throws an input error that says why
/// it cannot be used (missing, not a file, not WAV, AIFF or FLAC, no audio).
AudioInput openAudioInput(const juce::File& file);

/// The whole of an audio file, as floats.
struct AudioFileContents {
    juce::AudioBuffer<float> samples;
    double sampleRate = 0.0;
};
AudioFileContents readAudioFile(const juce::File& file);

/// A hidden file next to the target to write it in, unique to this process,
/// emptied of anything a stopped run left behind. Named here rather than by
/// the framework's shared random numbers, so that several threads may each
/// write their own target.
juce::File partialFileFor(const juce::File& target);

/// A writer on a temporary file next to the target; the target is replaced
/// only by commit(), after every sample is written, so that a failed run
/// leaves the target as it was and no partial file behind.
class AudioOutput {
public:
    /// The format and sample size of the writer; bit depths the format
    /// cannot write fall back to its deepest one.
    AudioOutput(const juce::File& target, juce::AudioFormat& format, double sampleRate, int channels,
                int bitsPerSample);

    void write(const juce::AudioBuffer<float>& block, int numSamples);
    /// Flushes the file and renames it over the target.
    void commit();

private:
    juce::File target;
    juce::TemporaryFile temporary;
    std::unique_ptr<juce::AudioFormatWriter> writer;
};

/// Writes a buffer as a 32-bit float WAV file through a temporary file.
void writeFloatWav(const juce::File& target, const juce::AudioBuffer<float>& samples, double sampleRate);

/// A response's channels as single-precision samples.
juce::AudioBuffer<float> toAudioBuffer(const ImpulseResponse& response);

/// Audio as a response record, for the analysis.
ImpulseResponse toImpulseResponse(const juce::AudioBuffer<float>& samples, double sampleRate);

/// A file's full path in quotes, for messages.
std::string quotedPath(const juce::File& file);

/// A path from the command line, relative to the working directory.
juce::File fileFromArgument(const std::string& path);

/// Refuses an output that would not be a plain file in an existing folder,
/// or that is the input itself (the same file by any path or link).
void checkOutputPath(const juce::File& output, const juce::File* input = nullptr);

/// Writes text to a file through a temporary file.
void writeTextFile(const juce::File& target, const juce::String& text);

}  // namespace corvane::cli
