#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "renderer/records.h"
#include "tools/corvane/stop_signals.h"

namespace corvane::cli {

/// The formats read: WAV, AIFF, FLAC, Ogg Vorbis and MP3; all but MP3 are
/// also written.
juce::AudioFormatManager& audioFormats();

class WatchedInputStream;

/// An open input file and the format it is in, checked to hold all the audio
/// its header announces.
struct AudioInput {
    AudioInput();
    AudioInput(AudioInput&&) noexcept;
    AudioInput& operator=(AudioInput&&) noexcept;
    ~AudioInput();

    /// Reads samples into a block (the channels the block has), or throws an
    /// input error when the file's data ends early.
    void read(juce::AudioBuffer<float>& block, int numSamples, std::int64_t start) const;

    juce::File file;
    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::AudioFormat* format = nullptr;
    /// Set for the uncompressed formats, whose readers fill a missing end
    /// with silence: it tells of reads that came back short.
    WatchedInputStream* watch = nullptr;
};

/// Opens an audio file for reading, or throws an input error that says why
/// it cannot be used: missing, not a file, in no format read, in an encoding
/// that is not read (named), cut short or damaged, or holding no audio.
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

/// How an output file is written: its format (from the name's extension)
/// and sample size; 32 bits is floating point where the format has it.
struct OutputEncoding {
    juce::AudioFormat* format = nullptr;
    int bitsPerSample = 32;
    /// True where samples beyond full scale are clipped as they are written.
    bool clips() const;
    /// "24-bit FLAC", "32-bit float WAV", "Ogg Vorbis".
    std::string describe() const;
};

/// The encoding for a file name: its extension names the format (.wav,
/// .flac, .aif/.aiff, .ogg); the sample size is the one wanted where the
/// format has it, else the format's nearest. An unknown extension is a usage
/// error that lists the formats written.
OutputEncoding encodingFor(const juce::File& target, int wantedBits);

/// "--bits" as given: 16, 24 or 32, else a usage error.
int parseBits(const std::string& text);

/// What was written: the peak and, for formats that clip, how many samples
/// went beyond full scale.
struct OutputLevels {
    float peak = 0.0f;
    std::int64_t clipped = 0;
    std::int64_t samples = 0;
    double peakDecibels() const;
};

/// A writer on a temporary file next to the target; the target is replaced
/// only by commit(), after every sample is written, so that a failed or
/// stopped run leaves the target as it was and no partial file behind.
class AudioOutput {
public:
    /// More than two channels are written with no speaker positions: they are
    /// the pairs of a response, not a surround layout.
    AudioOutput(const juce::File& target, const OutputEncoding& encoding, double sampleRate, int channels);

    void write(const juce::AudioBuffer<float>& block, int numSamples);
    /// Flushes the file and renames it over the target.
    void commit();
    const OutputLevels& levels() const { return measured; }

private:
    juce::File target;
    juce::TemporaryFile temporary;
    PartialFileRegistration registration;
    OutputEncoding encoding;
    std::unique_ptr<juce::AudioFormatWriter> writer;
    OutputLevels measured;
};

/// Writes a whole buffer through a temporary file; returns its levels.
OutputLevels writeAudioFile(const juce::File& target, const juce::AudioBuffer<float>& samples,
                            double sampleRate, const OutputEncoding& encoding);

/// Writes a buffer as a 32-bit float WAV file through a temporary file.
void writeFloatWav(const juce::File& target, const juce::AudioBuffer<float>& samples, double sampleRate);

/// The lines that report a written file's level: its peak in dBFS and, where
/// samples were clipped, how many, with the hint given.
std::string levelReport(const OutputLevels& levels, const OutputEncoding& encoding,
                        const std::string& clippingHint);

/// A response's channels as single-precision samples.
juce::AudioBuffer<float> toAudioBuffer(const ImpulseResponse& response);

/// Audio as a response record, for the analysis.
ImpulseResponse toImpulseResponse(const juce::AudioBuffer<float>& samples, double sampleRate);

/// A file's full path in quotes, for messages.
std::string quotedPath(const juce::File& file);

/// A path from the command line, relative to the working directory.
juce::File fileFromArgument(const std::string& path);

/// Writes text to a file through a temporary file.
void writeTextFile(const juce::File& target, const juce::String& text);

}  // namespace corvane::cli
