/*
 * Opens audio files for reading and writes them back out, turning every failure into an input or
 * usage error whose message quotes the path. Reading goes through openAudioInput, which tries each
 * registered format, rejects files that hold no audio and checks for a cut-short end: for WAV and
 * AIFF by reading the last frame through a watched stream, for FLAC through flacDamage. Writing
 * goes through AudioOutput, which writes into a hidden partial file beside the target, measures
 * peak and clipping as blocks pass, and renames over the target only in commit. encodingFor picks
 * the written format and sample size from a file name; the remaining functions convert buffers to
 * and from response records and shape paths for messages.
 */
#include "tools/corvane/audio_files.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>

#include "tools/corvane/command_line.h"
#include "tools/corvane/input_integrity.h"

namespace corvane::cli {

namespace {

/// Written formats, by the extensions that name them.
constexpr const char* kWrittenFormats = ".wav, .flac, .aif or .aiff, .ogg";

/// Ogg Vorbis is written at the quality named "256 kbps".
constexpr const char* kOggQuality = "256 kbps";

// WAV and AIFF are the formats that keep a watched stream in openAudioInput.
bool isUncompressed(const juce::AudioFormat& format) {
    return dynamic_cast<const juce::WavAudioFormat*>(&format) != nullptr ||
           dynamic_cast<const juce::AiffAudioFormat*>(&format) != nullptr;
}

// Two decimals: 96000 samples at 48000 Hz print "2.00 s".
std::string durationText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f s", seconds);
    return text;
}

}  // namespace

// Function-local statics: the manager and its registrations are made once, on the first call, and
// shared by every caller. Registration order matters, since encodingFor and openAudioInput walk
// the formats in it; WAV alone is registered as the default format.
juce::AudioFormatManager& audioFormats() {
    static juce::AudioFormatManager formats;
    static const bool registered = [] {
        formats.registerFormat(new juce::WavAudioFormat(), true);
        formats.registerFormat(new juce::AiffAudioFormat(), false);
        formats.registerFormat(new juce::FlacAudioFormat(), false);
        formats.registerFormat(new juce::OggVorbisAudioFormat(), false);
        formats.registerFormat(new juce::MP3AudioFormat(), false);
        return true;
    }();
    (void)registered;
    return formats;
}

AudioInput::AudioInput() = default;
AudioInput::AudioInput(AudioInput&&) noexcept = default;
AudioInput& AudioInput::operator=(AudioInput&&) noexcept = default;
AudioInput::~AudioInput() = default;

// The last two reader arguments take the left channel always and the right only for a block of two
// or more channels. A failed read and a short read seen by the watch both count as a cut-short
// file, and the message gives the length the header claims, lengthInSamples over sampleRate.
void AudioInput::read(juce::AudioBuffer<float>& block, int numSamples, std::int64_t start) const {
    if (!reader->read(&block, 0, numSamples, start, true, block.getNumChannels() > 1) ||
        (watch != nullptr && watch->cameBackShort()))
        throw InputError(quotedPath(file) + " is cut short: its audio ends before the " +
                         durationText(static_cast<double>(reader->lengthInSamples) / reader->sampleRate) +
                         " its header announces");
}

AudioInput openAudioInput(const juce::File& file) {
    // Checked in this order so that the message names the first reason that applies.
    if (!file.exists())
        throw InputError(quotedPath(file) + " does not exist");
    if (file.isDirectory())
        throw InputError(quotedPath(file) + " is a folder, not an audio file");
    if (!file.hasReadAccess())
        throw InputError(quotedPath(file) + " cannot be read");

    AudioInput input;
    input.file = file;
    // The format its extension names first, then any that takes it.
    std::vector<juce::AudioFormat*> candidates;
    // Formats that claim the extension are tried first, then every other one, so a file with a
    // wrong or missing extension can still be read.
    for (auto* format : audioFormats())
        if (format->canHandleFile(file))
            candidates.push_back(format);
    for (auto* format : audioFormats())
        if (!format->canHandleFile(file))
            candidates.push_back(format);
    for (auto* format : candidates) {
        // A fresh stream for each attempt, since the reader takes the stream with it, and with the
        // second argument true a format that refuses the file deletes it. The watch pointer is
        // taken before the release and points into the stream the reader then owns.
        auto stream = std::make_unique<WatchedInputStream>(file.createInputStream());
        auto* watch = stream.get();
        input.reader.reset(format->createReaderFor(stream.release(), true));
        if (input.reader != nullptr) {
            input.format = format;
            // Compressed formats leave the watch null, and read then relies on the reader's own
            // result.
            input.watch = isUncompressed(*format) ? watch : nullptr;
            break;
        }
    }
    if (input.reader == nullptr) {
        // A more precise reason for an unreadable WAV is given when one is found, else the generic
        // list of formats.
        if (const auto reason = unreadableWavReason(file))
            throw InputError(quotedPath(file) + " is " + *reason);
        throw InputError(quotedPath(file) +
                         " is not a WAV, AIFF, FLAC, Ogg Vorbis or MP3 file that can be read");
    }
    // A zero channel count, a non-positive rate or an empty length all count as no audio, which
    // also keeps the last-frame read below from starting at -1.
    if (input.reader->numChannels == 0 || input.reader->sampleRate <= 0.0 ||
        input.reader->lengthInSamples <= 0)
        throw InputError(quotedPath(file) + " holds no audio");

    if (input.watch != nullptr) {
        // The last frame is read at once: a file cut short fails here, before any work.
        input.watch->forgetShortReads();
        juce::AudioBuffer<float> last(static_cast<int>(input.reader->numChannels), 1);
        input.read(last, 1, input.reader->lengthInSamples - 1);
    } else if (dynamic_cast<juce::FlacAudioFormat*>(input.format) != nullptr) {
        // FLAC gets its own damage check in place of the last-frame read.
        if (const auto damage = flacDamage(file))
            throw InputError(quotedPath(file) + " " + *damage);
    }
    return input;
}

AudioFileContents readAudioFile(const juce::File& file) {
    const auto input = openAudioInput(file);
    const auto length = input.reader->lengthInSamples;
    // AudioBuffer sizes are int, so a longer file cannot be held in one buffer.
    if (length > std::numeric_limits<int>::max())
        throw InputError(quotedPath(file) + " is too long to read at once");
    AudioFileContents contents;
    contents.sampleRate = input.reader->sampleRate;
    contents.samples.setSize(static_cast<int>(input.reader->numChannels), static_cast<int>(length));
    input.read(contents.samples, static_cast<int>(length), 0);
    return contents;
}

juce::File partialFileFor(const juce::File& target) {
    // Target "out.wav" in process 4321 gives ".out.wav.4321.partial" beside it; deleting first
    // clears a file left there by an earlier run with the same process id.
    const auto partial =
        target.getSiblingFile("." + target.getFileName() + "." + juce::String(getpid()) + ".partial");
    partial.deleteFile();
    return partial;
}

bool OutputEncoding::clips() const {
    // 16- and 24-bit samples clip; 32-bit samples and Ogg Vorbis keep values beyond full scale.
    return bitsPerSample < 32 && dynamic_cast<juce::OggVorbisAudioFormat*>(format) == nullptr;
}

std::string OutputEncoding::describe() const {
    // The format's name without " file", so "WAV file" becomes "WAV"; only a 32-bit WAV is called
    // float, so a 32-bit AIFF reads "32-bit AIFF".
    const std::string name = format->getFormatName().replace(" file", "").toStdString();
    if (dynamic_cast<juce::OggVorbisAudioFormat*>(format) != nullptr)
        return name;
    const bool floating = bitsPerSample == 32 && dynamic_cast<juce::WavAudioFormat*>(format) != nullptr;
    return std::to_string(bitsPerSample) + "-bit " + (floating ? "float " : "") + name;
}

OutputEncoding encodingFor(const juce::File& target, int wantedBits) {
    // The first registered format that takes the extension wins; MP3 is skipped because it is only
    // read.
    for (auto* format : audioFormats()) {
        if (!format->canHandleFile(target) || dynamic_cast<juce::MP3AudioFormat*>(format) != nullptr)
            continue;
        const auto depths = format->getPossibleBitDepths();
        // Keeps the last listed depth not above the wanted one, else the last listed: with depths
        // 16 and 24, wanted 32 gives 24; with depths 24 and 32, wanted 16 gives 32.
        int bits = depths.getLast();
        for (int depth : depths)
            if (depth <= wantedBits)
                bits = depth;
        return {.format = format, .bitsPerSample = depths.contains(wantedBits) ? wantedBits : bits};
    }
    throw UsageError("cannot write " + quotedPath(target) + ": name the output with one of " +
                     kWrittenFormats);
}

int parseBits(const std::string& text) {
    const auto bits = parseInteger(text, "--bits");
    if (bits != 16 && bits != 24 && bits != 32)
        throw UsageError("--bits takes 16, 24 or 32 (32 is floating point), not " + text);
    return static_cast<int>(bits);
}

double OutputLevels::peakDecibels() const {
    // A peak of 0.5 gives about -6.0 dB; zero has no finite level and gives minus infinity.
    return peak > 0.0f ? 20.0 * std::log10(static_cast<double>(peak))
                       : -std::numeric_limits<double>::infinity();
}

// Members are built in declaration order, so the temporary file and its registration exist before
// the stream is opened on that file.
AudioOutput::AudioOutput(const juce::File& targetFile, const OutputEncoding& outputEncoding,
                         double sampleRate, int channels)
    : target(targetFile),
      temporary(targetFile, partialFileFor(targetFile)),
      registration(temporary.getFile()),
      encoding(outputEncoding) {
    auto stream = std::make_unique<juce::FileOutputStream>(temporary.getFile());
    if (!stream->openedOk())
        throw InputError("cannot write in the folder of " + quotedPath(target) + ": " +
                         stream->getStatus().getErrorMessage().toStdString());
    // One or two channels get the standard mono or stereo set; more get discrete channels.
    const auto layout = channels > 2 ? juce::AudioChannelSet::discreteChannels(channels)
                                     : juce::AudioChannelSet::canonicalChannelSet(channels);
    // indexOf gives -1 where the format has no "256 kbps" option, and the max turns that into
    // option 0.
    const int quality = std::max(0, encoding.format->getQualityOptions().indexOf(kOggQuality));
    writer.reset(encoding.format->createWriterFor(stream.get(), sampleRate, layout, encoding.bitsPerSample,
                                                  {}, quality));
    if (writer == nullptr)
        throw InputError("cannot write " + quotedPath(target) + " as " + encoding.describe() + " with " +
                         std::to_string(channels) + " channels at " + formatNumber(sampleRate) + " Hz");
    // Released only once the writer exists, so when creation fails the unique_ptr still deletes
    // the stream.
    stream.release();  // the writer owns it now
}

void AudioOutput::write(const juce::AudioBuffer<float>& block, int numSamples) {
    // Peak and clipping are measured on every sample before it is written, whatever the format;
    // commit drops the clipped count for formats that do not clip.
    for (int channel = 0; channel < block.getNumChannels(); ++channel) {
        const float* samples = block.getReadPointer(channel);
        for (int i = 0; i < numSamples; ++i) {
            const float magnitude = std::abs(samples[i]);
            measured.peak = std::max(measured.peak, magnitude);
            measured.clipped += magnitude > 1.0f ? 1 : 0;
        }
    }
    // Counts channel samples, so a 512-frame stereo block adds 1024; this total is the denominator
    // of the clipping percentage in levelReport.
    measured.samples += static_cast<std::int64_t>(numSamples) * block.getNumChannels();
    if (!writer->writeFromAudioSampleBuffer(block, 0, numSamples))
        throw InputError("writing " + quotedPath(target) + " failed (is the disk full?)");
}

void AudioOutput::commit() {
    // The writer completes the file's headers as it closes.
    writer.reset();
    // The rename comes only after the writer is closed, so the target never gets a file without
    // its final header; a failed rename leaves the target as it was.
    if (!temporary.overwriteTargetFileWithTemporary())
        throw InputError("cannot replace " + quotedPath(target));
    // Float WAV and Ogg keep samples beyond full scale, so the count gathered in write does not
    // apply to them.
    if (!encoding.clips())
        measured.clipped = 0;
}

OutputLevels writeAudioFile(const juce::File& target, const juce::AudioBuffer<float>& samples,
                            double sampleRate, const OutputEncoding& encoding) {
    AudioOutput output(target, encoding, sampleRate, samples.getNumChannels());
    output.write(samples, samples.getNumSamples());
    output.commit();
    return output.levels();
}

void writeFloatWav(const juce::File& target, const juce::AudioBuffer<float>& samples, double sampleRate) {
    // Only the encoding is chosen from a .wav name; the file is written to the target as named,
    // whatever its extension.
    writeAudioFile(target, samples, sampleRate, encodingFor(target.withFileExtension("wav"), 32));
}

std::string levelReport(const OutputLevels& levels, const OutputEncoding& encoding,
                        const std::string& clippingHint) {
    char line[160];
    // A zero peak means every written sample was zero, so there is no level in dBFS to report.
    if (levels.peak <= 0.0f)
        return "Peak: silent (every sample is zero)";
    std::snprintf(line, sizeof line, "Peak %+.1f dBFS", levels.peakDecibels());
    std::string text = line;
    // Clipped is non-zero only for formats that clip, since commit zeroes it otherwise: 48 clipped
    // of 96000 samples prints "0.050 %". A peak above 1 with nothing clipped therefore means the
    // format kept it.
    if (levels.clipped > 0) {
        std::snprintf(line, sizeof line, "; %lld samples clipped (%.3f %% of the %s file)",
                      static_cast<long long>(levels.clipped),
                      100.0 * static_cast<double>(levels.clipped) / static_cast<double>(levels.samples),
                      encoding.describe().c_str());
        text += std::string(line) + ": " + clippingHint;
    } else if (levels.peak > 1.0f) {
        text += ": above full scale, kept by the floating-point file";
    }
    return text;
}

juce::AudioBuffer<float> toAudioBuffer(const ImpulseResponse& response) {
    const int channels = static_cast<int>(response.channels.size());
    // The length comes from the first channel and is used for every channel; no channels give an
    // empty buffer.
    const int length = channels == 0 ? 0 : static_cast<int>(response.channels[0].size());
    juce::AudioBuffer<float> samples(channels, length);
    for (int channel = 0; channel < channels; ++channel) {
        const auto& source = response.channels[static_cast<std::size_t>(channel)];
        float* destination = samples.getWritePointer(channel);
        for (int i = 0; i < length; ++i)
            destination[i] = static_cast<float>(source[static_cast<std::size_t>(i)]);
    }
    return samples;
}

ImpulseResponse toImpulseResponse(const juce::AudioBuffer<float>& samples, double sampleRate) {
    ImpulseResponse response;
    response.sampleRate = sampleRate;
    for (int channel = 0; channel < samples.getNumChannels(); ++channel) {
        const float* source = samples.getReadPointer(channel);
        // Each channel is copied into its own vector of the response.
        response.channels.emplace_back(source, source + samples.getNumSamples());
    }
    return response;
}

std::string quotedPath(const juce::File& file) {
    std::string text(1, '\'');
    text.append(file.getFullPathName().toStdString());
    text.push_back('\'');
    return text;
}

juce::File fileFromArgument(const std::string& path) {
    if (path.empty())
        throw UsageError("an empty file name was given");
    // getChildFile resolves a relative path against the working directory and keeps an absolute
    // one as it is.
    return juce::File::getCurrentWorkingDirectory().getChildFile(juce::String(path));
}

void writeTextFile(const juce::File& target, const juce::String& text) {
    // Same temporary-and-rename pattern as AudioOutput, with the partial file registered while it
    // exists.
    juce::TemporaryFile temporary(target, partialFileFor(target));
    const PartialFileRegistration registration(temporary.getFile());
    // Writes the text as UTF-8 with no byte-order mark and with "\n" line breaks, then renames
    // over the target; either step failing gives the same error.
    if (!temporary.getFile().replaceWithText(text, false, false, "\n") ||
        !temporary.overwriteTargetFileWithTemporary())
        throw InputError("cannot write " + quotedPath(target));
}

}  // namespace corvane::cli
