#include "tools/corvane/audio_files.h"

#include <unistd.h>

#include <filesystem>

#include "tools/corvane/command_line.h"

namespace corvane::cli {

juce::AudioFormatManager& audioFormats() {
    static juce::AudioFormatManager formats;
    static const bool registered = [] {
        formats.registerFormat(new juce::WavAudioFormat(), true);
        formats.registerFormat(new juce::AiffAudioFormat(), false);
        formats.registerFormat(new juce::FlacAudioFormat(), false);
        return true;
    }();
    (void)registered;
    return formats;
}

AudioInput openAudioInput(const juce::File& file) {
    if (!file.exists())
        throw InputError(quotedPath(file) + " does not exist");
    if (file.isDirectory())
        throw InputError(quotedPath(file) + " is a folder, not an audio file");
    if (!file.hasReadAccess())
        throw InputError(quotedPath(file) + " cannot be read");

    AudioInput input;
    input.reader.reset(audioFormats().createReaderFor(file));
    if (input.reader == nullptr)
        throw InputError(quotedPath(file) + " is not a WAV, AIFF or FLAC file that can be read");
    for (auto* format : audioFormats())
        if (format->getFormatName() == input.reader->getFormatName())
            input.format = format;
    if (input.reader->numChannels == 0 || input.reader->sampleRate <= 0.0)
        throw InputError(quotedPath(file) + " holds no audio");
    return input;
}

AudioFileContents readAudioFile(const juce::File& file) {
    const auto input = openAudioInput(file);
    const auto length = input.reader->lengthInSamples;
    if (length > std::numeric_limits<int>::max())
        throw InputError(quotedPath(file) + " is too long to read at once");
    AudioFileContents contents;
    contents.sampleRate = input.reader->sampleRate;
    contents.samples.setSize(static_cast<int>(input.reader->numChannels), static_cast<int>(length));
    if (!input.reader->read(&contents.samples, 0, static_cast<int>(length), 0, true, true))
        throw InputError("the audio of " + quotedPath(file) + " cannot be read");
    return contents;
}

juce::File partialFileFor(const juce::File& target) {
    const auto partial =
        target.getSiblingFile("." + target.getFileName() + "." + juce::String(getpid()) + ".partial");
    partial.deleteFile();
    return partial;
}

AudioOutput::AudioOutput(const juce::File& targetFile, juce::AudioFormat& format, double sampleRate,
                         int channels, int bitsPerSample)
    : target(targetFile), temporary(targetFile, partialFileFor(targetFile)) {
    const auto depths = format.getPossibleBitDepths();
    const int bits = depths.contains(bitsPerSample) ? bitsPerSample : depths.getLast();

    auto stream = std::make_unique<juce::FileOutputStream>(temporary.getFile());
    if (!stream->openedOk())
        throw InputError("cannot write in the folder of " + quotedPath(target) + ": " +
                         stream->getStatus().getErrorMessage().toStdString());
    writer.reset(
        format.createWriterFor(stream.get(), sampleRate, static_cast<unsigned>(channels), bits, {}, 0));
    if (writer == nullptr)
        throw InputError("cannot write " + quotedPath(target) + " as " +
                         format.getFormatName().toStdString() + " with " + std::to_string(channels) +
                         " channels at " + formatNumber(sampleRate) + " Hz");
    stream.release();  // the writer owns it now
}

void AudioOutput::write(const juce::AudioBuffer<float>& block, int numSamples) {
    if (!writer->writeFromAudioSampleBuffer(block, 0, numSamples))
        throw InputError("writing " + quotedPath(target) + " failed (is the disk full?)");
}

void AudioOutput::commit() {
    // The writer completes the file's headers as it closes.
    writer.reset();
    if (!temporary.overwriteTargetFileWithTemporary())
        throw InputError("cannot replace " + quotedPath(target));
}

void writeFloatWav(const juce::File& target, const juce::AudioBuffer<float>& samples, double sampleRate) {
    juce::WavAudioFormat wav;
    AudioOutput output(target, wav, sampleRate, samples.getNumChannels(), 32);
    output.write(samples, samples.getNumSamples());
    output.commit();
}

juce::AudioBuffer<float> toAudioBuffer(const ImpulseResponse& response) {
    const int channels = static_cast<int>(response.channels.size());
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
    return juce::File::getCurrentWorkingDirectory().getChildFile(juce::String(path));
}

void checkOutputPath(const juce::File& output, const juce::File* input) {
    if (output.isDirectory())
        throw InputError(quotedPath(output) + " is a folder; give a file name");
    if (!output.getParentDirectory().isDirectory())
        throw InputError("the folder of " + quotedPath(output) + " does not exist");
    if (input != nullptr && output.exists()) {
        std::error_code error;
        const bool same = std::filesystem::equivalent(input->getFullPathName().toStdString(),
                                                      output.getFullPathName().toStdString(), error);
        if (same && !error)
            throw InputError("the output " + quotedPath(output) +
                             " is the input itself; choose another name");
    }
}

void writeTextFile(const juce::File& target, const juce::String& text) {
    juce::TemporaryFile temporary(target, partialFileFor(target));
    if (!temporary.getFile().replaceWithText(text) || !temporary.overwriteTargetFileWithTemporary())
        throw InputError("cannot write " + quotedPath(target));
}

}  // namespace corvane::cli
