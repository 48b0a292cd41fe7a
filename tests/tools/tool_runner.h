#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <string>
#include <vector>

namespace corvane::cli {

/// What a run of the built executable printed and returned.
struct ToolRun {
    int exitCode = -1;
    std::string output;  ///< standard output and error together
};

/// Runs the corvane executable with the arguments, in a working folder.
ToolRun runTool(const std::vector<std::string>& arguments, const juce::File& workingFolder);

/// A fresh folder for one test, removed with everything in it afterwards.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const juce::File& folder() const { return root; }
    juce::File file(const char* name) const { return root.getChildFile(name); }
    /// The names of the files in the folder, hidden ones included, sorted.
    std::vector<std::string> fileNames() const;

private:
    juce::File root;
};

/// A WAV, AIFF or FLAC file read back whole.
struct ReadBack {
    juce::AudioBuffer<float> samples;
    double sampleRate = 0.0;
    unsigned bitsPerSample = 0;
    bool floatingPoint = false;
    juce::String formatName;
};
ReadBack readBack(const juce::File& file);

/// Writes a buffer in the format its file name's extension names.
void writeAudio(const juce::File& file, const juce::AudioBuffer<float>& samples, double sampleRate,
                int bitsPerSample);

/// Short decaying bursts, one every half second, on every channel.
juce::AudioBuffer<float> bursts(int channels, double sampleRate, double seconds);

/// Energy of every channel over samples from to to.
double energy(const juce::AudioBuffer<float>& samples, int from, int to);

}  // namespace corvane::cli
