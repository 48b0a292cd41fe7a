#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "tools/tool_runner.h"

extern char** environ;

namespace corvane::cli {
namespace {

using ::testing::HasSubstr;

/// Keeps the first bytes of a file only.
void cutTo(const juce::File& file, std::size_t bytes) {
    juce::MemoryBlock data;
    ASSERT_TRUE(file.loadFileAsData(data));
    ASSERT_LT(bytes, data.getSize());
    ASSERT_TRUE(file.replaceWithData(data.getData(), bytes));
}

/// A RIFF WAVE file with a format chunk of the given encoding tag and a
/// second of 8-bit mono data.
void writeWavWithEncoding(const juce::File& file, std::uint16_t tag) {
    juce::MemoryOutputStream out;
    const int dataBytes = 8000;
    out.write("RIFF", 4);
    out.writeInt(4 + 8 + 16 + 8 + dataBytes);
    out.write("WAVEfmt ", 8);
    out.writeInt(16);
    out.writeShort(static_cast<short>(tag));
    out.writeShort(1);
    out.writeInt(8000);
    out.writeInt(8000);
    out.writeShort(1);
    out.writeShort(8);
    out.write("data", 4);
    out.writeInt(dataBytes);
    for (int i = 0; i < dataBytes; ++i)
        out.writeByte(static_cast<char>(i * 7));
    ASSERT_TRUE(file.replaceWithData(out.getData(), out.getDataSize()));
}

struct DamagedInput {
    const char* name;
    const char* file;
    std::string message;
};

// Names the case in the test list instead of dumping its bytes.
void PrintTo(const DamagedInput& c, std::ostream* os) {
    *os << c.name;
}

class DamagedInputs : public ::testing::TestWithParam<DamagedInput> {};

// Every command that reads audio refuses the file with exit 1 and a reason,
// and writes nothing.
TEST_P(DamagedInputs, AreRefusedBeforeAnythingIsWritten) {
    ScratchFolder scratch;
    const auto audio = bursts(2, 48000.0, 4.0);
    writeAudio(scratch.file("cut.wav"), audio, 48000.0, 24);
    cutTo(scratch.file("cut.wav"), 5000);
    writeAudio(scratch.file("cut.aiff"), audio, 48000.0, 16);
    cutTo(scratch.file("cut.aiff"), scratch.file("cut.aiff").getSize() / 2);
    writeAudio(scratch.file("cut.flac"), audio, 48000.0, 16);
    cutTo(scratch.file("cut.flac"), scratch.file("cut.flac").getSize() / 2);
    writeAudio(scratch.file("garbled.flac"), audio, 48000.0, 16);
    {
        // Bytes in the middle of the audio overwritten: frames that fail their checks.
        juce::MemoryBlock data;
        scratch.file("garbled.flac").loadFileAsData(data);
        for (std::size_t i = data.getSize() / 2; i < data.getSize() / 2 + 2000; ++i)
            data[i] = static_cast<char>(i * 31);
        scratch.file("garbled.flac").replaceWithData(data.getData(), data.getSize());
    }
    writeWavWithEncoding(scratch.file("mulaw.wav"), 7);
    writeWavWithEncoding(scratch.file("adpcm.wav"), 0x11);
    writeWavWithEncoding(scratch.file("header.wav"), 1);
    cutTo(scratch.file("header.wav"), 24);
    const auto before = scratch.fileNames();

    const auto& damaged = GetParam();
    for (const auto& arguments : std::vector<std::vector<std::string>>{
             {"process", damaged.file, "-o", "out.wav"}, {"analyse", damaged.file, "--plot", "out.png"}}) {
        const auto run = runTool(arguments, scratch.folder());
        EXPECT_EQ(run.exitCode, 1) << arguments[0] << ": " << run.output;
        EXPECT_THAT(run.output, HasSubstr(damaged.message)) << arguments[0];
        EXPECT_EQ(scratch.fileNames(), before) << arguments[0];
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, DamagedInputs, ::testing::Values(
    DamagedInput{"TruncatedWav", "cut.wav", "is cut short: its audio ends before the 4.00 s its header announces"},
    DamagedInput{"TruncatedAiff", "cut.aiff", "is cut short"},
    DamagedInput{"TruncatedFlac", "cut.flac", "is cut short: its audio ends after"},
    DamagedInput{"GarbledFlac", "garbled.flac", "is damaged"},
    DamagedInput{"MuLawWav", "mulaw.wav", "is a WAV file in mu-law encoding, which is not read"},
    DamagedInput{"AdpcmWav", "adpcm.wav", "is a WAV file in IMA ADPCM encoding"},
    DamagedInput{"CutHeader", "header.wav", "is a damaged WAV file"}),
    [](const auto& test) { return std::string(test.param.name); });
// clang-format on

/// Starts the tool in a folder and returns its process id.
pid_t startTool(const std::vector<std::string>& arguments, const juce::File& folder) {
    std::string command =
        "cd '" + folder.getFullPathName().toStdString() + "' && exec '" + CORVANE_TOOL_PATH + "'";
    for (const auto& argument : arguments)
        command += " '" + argument + "'";
    command += " >/dev/null 2>&1";
    const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
        return -1;
    return pid;
}

class StoppedProcessing : public ::testing::TestWithParam<int> {};

// Stopped in the middle of writing, the tool removes its partial output and
// exits with 128 + the signal's number.
TEST_P(StoppedProcessing, LeavesNoPartialFile) {
    ScratchFolder scratch;
    writeAudio(scratch.file("long.wav"), bursts(2, 48000.0, 40.0), 48000.0, 16);
    const auto before = scratch.fileNames();
    const pid_t pid =
        startTool({"process", "long.wav", "-o", "wet.wav", "--set", "scene=Cathedral"}, scratch.folder());
    ASSERT_GT(pid, 0);
    // A tool left stopped by a failed assertion goes with the test.
    struct Reaper {
        pid_t pid;
        bool reaped = false;
        ~Reaper() {
            if (!reaped) {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
            }
        }
    } reaper{pid};

    // Waits until the partial file holds a good part of a second of audio.
    // The tool runs a few milliseconds at a time and is stopped while the
    // test looks at the file, so it cannot finish unseen however the two are
    // scheduled.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3);
    bool writing = false;
    int status = 0;
    while (!writing && std::chrono::steady_clock::now() < deadline) {
        ASSERT_EQ(kill(pid, SIGCONT), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_EQ(kill(pid, SIGSTOP), 0);
        ASSERT_EQ(waitpid(pid, &status, WUNTRACED), pid);
        reaper.reaped = !WIFSTOPPED(status);
        ASSERT_FALSE(reaper.reaped) << "the tool ended before it was seen writing";
        for (const auto& entry : juce::RangedDirectoryIterator(scratch.folder(), false, ".wet.wav.*.partial"))
            writing = writing || entry.getFileSize() > 200000;
    }
    ASSERT_TRUE(writing) << "the tool never started writing";

    ASSERT_EQ(kill(pid, GetParam()), 0);
    ASSERT_EQ(kill(pid, SIGCONT), 0);
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    reaper.reaped = true;
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 128 + GetParam());
    EXPECT_EQ(scratch.fileNames(), before);
}

INSTANTIATE_TEST_SUITE_P(Signals, StoppedProcessing, ::testing::Values(SIGINT, SIGTERM),
                         [](const auto& test) {
                             return std::string(test.param == SIGINT ? "SIGINT" : "SIGTERM");
                         });

}  // namespace
}  // namespace corvane::cli
