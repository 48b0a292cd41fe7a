/*
 * Test helpers that run the built corvane executable in a shell and capture its combined output
 * and exit code, give each test its own temporary folder that is deleted with its contents
 * afterwards, and write, read back and synthesise audio for checking the tool's results. runTool
 * and ScratchFolder are meant to be used together, with the scratch folder as the working folder
 * and the files the tool writes listed or read back from it.
 */
#include "tools/tool_runner.h"

#include <gtest/gtest.h>

#include "tools/corvane/audio_files.h"

namespace corvane::cli {

ToolRun runTool(const std::vector<std::string>& arguments, const juce::File& workingFolder) {
    // The child starts in the working folder through the shell; every
    // argument is quoted for it.
    auto appendQuoted = [](std::string& line, const std::string& text) {
        line.push_back(' ');
        line.push_back('\'');
        for (char c : text) {
            if (c == '\'')
                line.append("'\\''");
            else
                line.push_back(c);
        }
        line.push_back('\'');
    };
    std::string command = "cd";
    appendQuoted(command, workingFolder.getFullPathName().toStdString());
    command.append(" &&");
    appendQuoted(command, CORVANE_TOOL_PATH);
    for (const auto& argument : arguments)
        appendQuoted(command, argument);
    // Standard input comes from /dev/null so a tool that reads input sees end of file at once
    // instead of waiting.
    command += " </dev/null";

    juce::ChildProcess child;
    ToolRun run;
    if (!child.start(juce::StringArray{"/bin/sh", "-c", juce::String(command)}))
        return run;
    // Output is read until the stream closes, and only then is the exit awaited, for at most ten
    // minutes.
    run.output = child.readAllProcessOutput().toStdString();
    child.waitForProcessToFinish(600000);
    run.exitCode = static_cast<int>(child.getExitCode());
    return run;
}

ScratchFolder::ScratchFolder() {
    // Must be constructed inside a running test, since the folder name comes from the current
    // test's name.
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    // getNonexistentChildFile adds a number to the name when a folder from another run is still
    // there, so each test gets an empty folder.
    root = juce::File::getSpecialLocation(juce::File::tempDirectory)
               .getNonexistentChildFile(juce::String("corvane-") + test->name(), {}, false);
    root.createDirectory();
}

ScratchFolder::~ScratchFolder() {
    root.deleteRecursively();
}

std::vector<std::string> ScratchFolder::fileNames() const {
    std::vector<std::string> names;
    for (const auto& entry :
         juce::RangedDirectoryIterator(root, false, "*", juce::File::findFilesAndDirectories))
        names.push_back(entry.getFile().getFileName().toStdString());
    // Sorted so tests can compare the listing with a fixed list whatever order the directory
    // returns.
    std::sort(names.begin(), names.end());
    return names;
}

ReadBack readBack(const juce::File& file) {
    ReadBack result;
    std::unique_ptr<juce::AudioFormatReader> reader(audioFormats().createReaderFor(file));
    // An unreadable or unknown file gives an empty buffer with a sample rate of 0.
    if (reader == nullptr)
        return result;
    result.sampleRate = reader->sampleRate;
    result.bitsPerSample = reader->bitsPerSample;
    result.floatingPoint = reader->usesFloatingPointData;
    result.formatName = reader->getFormatName();
    result.samples.setSize(static_cast<int>(reader->numChannels), static_cast<int>(reader->lengthInSamples));
    reader->read(&result.samples, 0, static_cast<int>(reader->lengthInSamples), 0, true, true);
    return result;
}

void writeAudio(const juce::File& file, const juce::AudioBuffer<float>& samples, double sampleRate,
                int bitsPerSample) {
    auto* format = audioFormats().findFormatForFileExtension(file.getFileExtension());
    ASSERT_NE(format, nullptr);
    // Deleted first because a FileOutputStream on an existing file writes after its old contents.
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream>(file);
    std::unique_ptr<juce::AudioFormatWriter> writer(format->createWriterFor(
        stream.get(), sampleRate, static_cast<unsigned>(samples.getNumChannels()), bitsPerSample, {}, 0));
    ASSERT_NE(writer, nullptr);
    // The writer now owns the stream; if it had not been created, the stream would still be freed
    // here. The ASSERT macros return from this void function when they fail.
    stream.release();
    ASSERT_TRUE(writer->writeFromAudioSampleBuffer(samples, 0, samples.getNumSamples()));
}

juce::AudioBuffer<float> bursts(int channels, double sampleRate, double seconds) {
    juce::AudioBuffer<float> samples(channels, static_cast<int>(seconds * sampleRate));
    // A fixed seed gives the same noise on every run; each channel takes the next stretch of the
    // sequence, so channels differ.
    juce::Random random(42);
    for (int channel = 0; channel < channels; ++channel)
        for (int i = 0; i < samples.getNumSamples(); ++i) {
            // Time since the last burst, which restarts every 0.5 s; 0.1 s after a burst the
            // envelope is 0.5 * exp(-4), about 0.009.
            const double sinceBurst = std::fmod(i / sampleRate, 0.5);
            samples.setSample(
                channel, i,
                static_cast<float>(0.5 * std::exp(-sinceBurst * 40.0) * (random.nextDouble() * 2.0 - 1.0)));
        }
    return samples;
}

// Sum of squares over all channels for samples from up to but not including to; from >= to gives
// 0.
double energy(const juce::AudioBuffer<float>& samples, int from, int to) {
    double sum = 0.0;
    for (int channel = 0; channel < samples.getNumChannels(); ++channel)
        for (int i = from; i < to; ++i) {
            const double x = static_cast<double>(samples.getSample(channel, i));
            sum += x * x;
        }
    return sum;
}

}  // namespace corvane::cli
