#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>
#include <string>

namespace corvane::cli {

/// Passes reads through to a file and remembers whether one came back short:
/// the framework's WAV and AIFF readers fill a missing end with silence, so a
/// file cut short would otherwise pass for complete.
class WatchedInputStream : public juce::InputStream {
public:
    explicit WatchedInputStream(std::unique_ptr<juce::InputStream> source);

    int read(void* destination, int bytes) override;
    juce::int64 getTotalLength() override;
    bool isExhausted() override;
    juce::int64 getPosition() override;
    bool setPosition(juce::int64 position) override;

    bool cameBackShort() const { return shortRead; }
    void forgetShortReads() { shortRead = false; }

private:
    std::unique_ptr<juce::InputStream> source;
    bool shortRead = false;
};

/// For a RIFF WAVE file whose encoding the framework does not read, that
/// encoding's name ("mu-law", "IMA ADPCM"...); for a WAV whose header cannot
/// be read, a note saying so; otherwise nothing.
std::optional<std::string> unreadableWavReason(const juce::File& file);

/// Decodes a whole FLAC file with the codec's own checks (every frame, the
/// sample count of its header and its checksum of the audio) and returns
/// what is wrong with it, or nothing when it is sound.
std::optional<std::string> flacDamage(const juce::File& file);

}  // namespace corvane::cli
