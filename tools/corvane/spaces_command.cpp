/*
 * Prints the space catalogue for the spaces subcommand: as text grouped by category, or, with
 * --json, as one JSON array built from summariseSpace for each index. runSpaces parses the
 * arguments, answers help first, rejects operands, and then writes one of the two forms to stdout.
 */
#include <cstdio>
#include <string>

#include <juce_core/juce_core.h>

#include "catalogue/bands.h"
#include "catalogue/categories.h"
#include "catalogue/spaces.h"
#include "parameters/room_texts.h"
#include "pipeline/space_summary.h"
#include "tools/corvane/command_line.h"
#include "tools/corvane/commands.h"

namespace corvane::cli {

namespace {

constexpr const char* kHelp = R"(Usage: corvane spaces [--json]

Lists the 190 spaces by category: each space's index, its name, and its room
information (dimensions and decay time at the room's own size).

Either the index or the name picks a space in 'corvane render' and in
'corvane process --set scene=NAME'.

Options:
  --json   print the catalogue as JSON for scripts: a list of spaces, each
           with its index, name, category, dimensions in metres, and decay
           time in seconds per octave band (63 Hz to 8 kHz) and mid-band
)";

/// The catalogue as JSON: one object per space.
std::string catalogueJson() {
    // Each DynamicObject is handed to a juce::var, which holds it by reference count, so the raw
    // new calls need no matching delete.
    juce::Array<juce::var> spaces;
    for (int space = 0; space < kSpaceCount; ++space) {
        const auto summary = summariseSpace(space);
        auto* bands = new juce::DynamicObject();
        // Each band key is its centre frequency cast to int, so a centre with a fractional part
        // loses that fraction in its key.
        for (std::size_t k = 0; k < kBandCount; ++k)
            bands->setProperty(juce::String(static_cast<int>(kBandCentres[k])), summary.decay[k]);
        auto* dimensions = new juce::DynamicObject();
        dimensions->setProperty("width", summary.width);
        dimensions->setProperty("length", summary.length);
        dimensions->setProperty("height", summary.height);
        auto* entry = new juce::DynamicObject();
        entry->setProperty("index", space);
        entry->setProperty("name", juce::String(summary.name));
        entry->setProperty("category", juce::String(summary.category));
        entry->setProperty("dimensions", juce::var(dimensions));
        entry->setProperty("decay", juce::var(bands));
        entry->setProperty("decay_mid", summary.decayMid);
        spaces.add(juce::var(entry));
    }
    return (juce::JSON::toString(juce::var(spaces)) + "\n").toStdString();
}

}  // namespace

std::string spacesHelp() {
    return kHelp;
}

std::vector<OptionSpec> spacesOptions() {
    return {{.name = "json"}};
}

int runSpaces(std::span<const std::string> arguments) {
    const auto parsed = parseArguments(arguments, spacesOptions());
    // Help is checked before the operand test, so help is still printed when operands are given
    // too.
    if (parsed.has("help")) {
        std::fputs(spacesHelp().c_str(), stdout);
        return kSuccess;
    }
    if (!parsed.operands.empty())
        throw UsageError("spaces takes no operands");
    // The JSON branch returns here, so the text listing below never gets mixed into JSON output.
    if (parsed.has("json")) {
        std::fputs(catalogueJson().c_str(), stdout);
        return kSuccess;
    }

    for (int category = 0; category < kCategoryCount; ++category) {
        const auto spaces = spacesInCategory(category);
        const std::string name(categoryName(category));
        // Only categories after the first get a leading newline, so blank lines separate
        // categories without one at the top.
        std::printf("%s%s, %zu spaces\n", category == 0 ? "" : "\n", name.c_str(), spaces.size());
        for (int space : spaces) {
            const std::string spaceName(spaceRow(space).name);
            // The index is right-aligned in five columns and the name is padded to 32, so rows
            // line up unless a name is longer than 32 characters.
            std::printf("%5d  %-32s %s\n", space, spaceName.c_str(),
                        roomInfoText(space, 1.0f).toStdString().c_str());
        }
    }
    return kSuccess;
}

}  // namespace corvane::cli
