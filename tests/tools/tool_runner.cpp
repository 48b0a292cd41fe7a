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
    command += " </dev/null";

    juce::ChildProcess child;
    ToolRun run;
    if (!child.start(juce::StringArray{"/bin/sh", "-c", juce::String(command)}))
        return run;
    run.output = child.readAllProcessOutput().toStdString();
    child.waitForProcessToFinish(600000);
    run.exitCode = static_cast<int>(child.getExitCode());
    return run;
}

ScratchFolder::ScratchFolder() {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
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
    std::sort(names.begin(), names.end());
    return names;
}

ReadBack readBack(const juce::File& file) {
    ReadBack result;
    std::unique_ptr<juce::AudioFormatReader> reader(audioFormats().createReaderFor(file));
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

}  // namespace corvane::cli
