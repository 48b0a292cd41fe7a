/*
 * Checks, before a command starts its work, that an output path may be written. checkOutputPath
 * refuses, in this order: a folder, a path whose parent folder is missing, a path resolving to one
 * of the inputs, something that is not a plain file, and, without force, a non-empty existing file
 * whose first bytes do not match the kind being written. It then calls checkWritableFolder, which
 * opens a probe file in the folder and deletes it again. The helpers tell a file's kind from at
 * most its first kHeadBytes bytes. The input check comes before the kind check, so an input that
 * is itself audio is still refused.
 */
#include "tools/corvane/output_path.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <string>

#include "tools/corvane/audio_files.h"
#include "tools/corvane/command_line.h"

namespace corvane::cli {

namespace {

/// Enough of a file's start to tell the kinds apart.
constexpr int kHeadBytes = 20;

// Reads up to kHeadBytes bytes. A file that cannot be opened gives an empty string, and a short
// file gives a shorter one, which isKind then matches against no kind.
std::string head(const juce::File& file) {
    juce::FileInputStream in(file);
    if (!in.openedOk())
        return {};
    std::array<char, kHeadBytes> bytes{};
    const int read = in.read(bytes.data(), kHeadBytes);
    // A negative read count is clamped to zero before the cast to size_t.
    return std::string(bytes.data(), static_cast<std::size_t>(std::max(0, read)));
}

bool isAudio(const std::string& start) {
    // Each tag check first makes sure the head is long enough. For example, "WAVE" at offset 8
    // needs at least 12 bytes, so a shorter file never matches.
    const auto at = [&](std::size_t offset, const char* tag) {
        const std::size_t size = std::strlen(tag);
        return start.size() >= offset + size && start.compare(offset, size, tag) == 0;
    };
    // Bytes 4 to 7 are not compared because RIFF and FORM headers hold the chunk size there.
    return ((at(0, "RIFF") || at(0, "RF64")) && at(8, "WAVE")) ||
           (at(0, "FORM") && (at(8, "AIFF") || at(8, "AIFC"))) || at(0, "fLaC") || at(0, "OggS");
}

bool isKind(const juce::File& file, OutputKind kind) {
    const auto start = head(file);
    switch (kind) {
        case OutputKind::Audio:
            return isAudio(start);
        case OutputKind::Image:
            return start.starts_with("\x89PNG\r\n\x1a\n");
        case OutputKind::Analysis:
            // The start text is cut to kHeadBytes because head never reads more bytes than that.
            return start.starts_with(std::string(kAnalysisTextStart).substr(0, kHeadBytes));
        // An existing room file is never treated as the same kind, so any non-empty one needs
        // --force.
        case OutputKind::RoomFile:
            return false;
    }
    return false;
}

std::string kindText(OutputKind kind) {
    switch (kind) {
        case OutputKind::Audio:
            return " exists and is not an audio file";
        case OutputKind::Image:
            return " exists and is not a PNG image";
        case OutputKind::Analysis:
            return " exists and is not an analysis the demo wrote";
        case OutputKind::RoomFile:
            return " exists (a room file may hold your edits)";
    }
    return " exists";
}

// equivalent compares file identity, so a link or another spelling of the input's path is caught.
// If either path is missing, or the call fails, the error is set and the result is false.
bool isInput(const juce::File& output, const juce::File& input) {
    std::error_code error;
    const bool same = std::filesystem::equivalent(input.getFullPathName().toStdString(),
                                                  output.getFullPathName().toStdString(), error);
    return same && !error;
}

}  // namespace

void checkOutputPath(const juce::File& output, const OutputCheck& check) {
    if (output.isDirectory())
        throw InputError(quotedPath(output) + " is a folder; give a file name");
    if (!output.getParentDirectory().isDirectory())
        throw InputError("the folder of " + quotedPath(output) + " does not exist");
    if (output.exists()) {
        for (const auto& input : check.inputs)
            if (isInput(output, input))
                throw InputError("the output " + quotedPath(output) +
                                 " is the input itself; choose another name");
        // is_regular_file follows links, so a link to a plain file passes this check.
        std::error_code error;
        if (!std::filesystem::is_regular_file(output.getFullPathName().toStdString(), error))
            throw InputError(quotedPath(output) + " is not a plain file; choose another name");
        // An empty file is replaced without force. Force skips only this test; the input and
        // plain-file checks above still apply.
        if (!check.force && output.getSize() > 0 && !isKind(output, check.kind))
            throw InputError(quotedPath(output) + kindText(check.kind) + "; give --force (-f) to replace it");
    }
    // This runs even for a new file, because an existing parent folder does not mean it can be
    // written in.
    checkWritableFolder(output.getParentDirectory());
}

void checkWritableFolder(const juce::File& folder) {
    const auto probe = partialFileFor(folder.getChildFile("corvane"));
    juce::FileOutputStream stream(probe);
    const bool writable = stream.openedOk();
    // The error message is taken before the probe is deleted.
    const auto why = stream.getStatus().getErrorMessage().toStdString();
    probe.deleteFile();
    if (!writable)
        throw InputError("cannot write in the folder " + quotedPath(folder) + ": " + why);
}

}  // namespace corvane::cli
