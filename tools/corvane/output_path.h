#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace corvane::cli {

/// What a command writes into a file. An existing file of the same kind is
/// replaced, as one the tool could have written; anything else only with
/// --force.
enum class OutputKind {
    Audio,     ///< WAV, FLAC, AIFF or Ogg Vorbis, told by its header
    Image,     ///< PNG, told by its signature
    Analysis,  ///< the demo's analysis text, told by its first words
    RoomFile,  ///< may hold a user's edits: an existing one is never replaced unasked
};

/// The first words of the demo's analysis text, by which it is known again.
inline constexpr const char* kAnalysisTextStart = "Impulse response of ";

/// How an output is checked before any work is done.
struct OutputCheck {
    OutputKind kind = OutputKind::Audio;
    /// --force: an existing file of any kind may be replaced.
    bool force = false;
    /// The files the command reads, never written over, force or not.
    std::vector<juce::File> inputs;
};

/// Refuses an output that cannot or must not be written, before a long
/// render starts: a folder; a folder that does not exist or cannot be
/// written in (tried by making a file in it); an input, by any path or link;
/// something other than a plain file; or, without force, an existing file
/// not of the kind written (an empty one holds nothing to lose).
void checkOutputPath(const juce::File& output, const OutputCheck& check);

/// Refuses a folder that files cannot be made in.
void checkWritableFolder(const juce::File& folder);

}  // namespace corvane::cli
