#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace corvane::cli {

/// How much a JSON text may hold before it is read at all.
struct JsonBounds {
    /// Brackets inside brackets: the framework's reader recurses once per
    /// level, without a bound of its own.
    int deepestNesting = 16;
};

/// Reads a JSON text that must be one object or list, as the framework's
/// reader does, after a scan that refuses what that reader cannot be trusted
/// with: nesting deeper than the bound, a minus sign without a digit right
/// after it (which it reads as a number made of the next character's code,
/// or reads past the text's end for), and an integer of more digits than
/// its 64 bits hold. Refuses an empty text ("WHERE: empty file") and text
/// after the first value too, which that reader ignores. Errors are input
/// errors "WHERE:LINE:COLUMN: syntax error: ...".
juce::var parseBoundedJson(const juce::String& text, const std::string& where, const JsonBounds& bounds);

}  // namespace corvane::cli
