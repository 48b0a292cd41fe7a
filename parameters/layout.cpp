/*
 * Builds the plug-in's parameter layout. Each parameter is written as a row of designated fields,
 * and one helper per kind turns that row into a JUCE parameter whose value text comes from the
 * row's text function. The room-dependent texts are lambdas that share ownership of the cells in
 * SharedCells and read them each time a text is drawn. A text therefore follows the space, size,
 * decay, tempo and dry state last stored in those cells, not the values at construction. The order
 * of layout.add is the host order, and ParameterSet repeats it field by field.
 */
#include "parameters/layout.h"

#include "catalogue/categories.h"
#include "catalogue/spaces.h"
#include "parameters/choices.h"
#include "parameters/ids.h"
#include "parameters/room_texts.h"
#include "parameters/signal_limits.h"
#include "parameters/space_selection.h"
#include "parameters/switch_parameter.h"
#include "parameters/value_texts.h"

namespace corvane {

namespace {

// Built from pointer and length, because a string_view need not end in a null character.
juce::String toString(std::string_view text) {
    return juce::String(text.data(), text.size());
}

// Every parameter carries the same version hint, ids::versionHint.
juce::ParameterID parameterId(const char* id) {
    return juce::ParameterID{id, ids::versionHint};
}

// One row per parameter. Texts are never shortened, whatever length the host
// offers.

/// A continuous parameter; the range reads as juce::NormalisableRange's.
struct NumberRow {
    const char* id = "";
    const char* name = "";
    // With the default start and end, a row that gives neither has the range 0 to 1, as
    // "Distance", "Mix" and "Room info" do.
    float start = 0.0f;
    float end = 1.0f;
    /// 0 is continuous.
    float interval = 0.0f;
    // A skew of 1 is linear. Below 1, more of the control's travel goes to the low end: "Room
    // size" (0.25 to 4, skew 0.5) puts its default of 1 at (0.75 / 3.75)^0.5, about 45 percent of
    // the travel.
    float skew = 1.0f;
    float defaultValue = 0.0f;
    // number() calls this for every display without testing it, so each number row in the layout
    // supplies one.
    std::function<juce::String(float value)> text = nullptr;
};

struct ChoiceRow {
    const char* id = "";
    const char* name = "";
    juce::StringArray choices;
    int defaultIndex = 0;
    /// Empty: the text is the entry's name.
    std::function<juce::String(int entry)> text = nullptr;
};

struct IntegerRow {
    const char* id = "";
    const char* name = "";
    int minimum = 0;
    // Inclusive, as with juce::AudioParameterInt.
    int maximum = 0;
    int defaultValue = 0;
    std::function<juce::String(int value)> text = nullptr;
};

/// Off by default.
struct SwitchRow {
    const char* id = "";
    const char* name = "";
    // A plain function pointer, so onOff copies it into its lambda instead of moving it.
    juce::String (*text)(bool on) = nullptr;
};

// The range arguments go to juce::NormalisableRange in the order start, end, interval, skew. The
// lambda drops the host's length argument.
std::unique_ptr<juce::AudioParameterFloat> number(NumberRow row) {
    return std::make_unique<juce::AudioParameterFloat>(
        parameterId(row.id), row.name,
        juce::NormalisableRange<float>(row.start, row.end, row.interval, row.skew), row.defaultValue,
        juce::AudioParameterFloatAttributes().withStringFromValueFunction(
            [text = std::move(row.text)](float value, int) { return text(value); }));
}

// Without a text the attributes stay default, so JUCE shows the entry's name. This is why a choice
// row, unlike the other rows, may leave its text empty.
std::unique_ptr<juce::AudioParameterChoice> choice(ChoiceRow row) {
    juce::AudioParameterChoiceAttributes attributes;
    if (row.text)
        attributes = attributes.withStringFromValueFunction(
            [text = std::move(row.text)](int entry, int) { return text(entry); });
    return std::make_unique<juce::AudioParameterChoice>(parameterId(row.id), row.name, row.choices,
                                                        row.defaultIndex, attributes);
}

// Every integer row must supply a text, which the lambda calls without a test.
std::unique_ptr<juce::AudioParameterInt> integer(IntegerRow row) {
    return std::make_unique<juce::AudioParameterInt>(
        parameterId(row.id), row.name, row.minimum, row.maximum, row.defaultValue,
        juce::AudioParameterIntAttributes().withStringFromValueFunction(
            [text = std::move(row.text)](int value, int) { return text(value); }));
}

// The default is always false, whatever the row says.
std::unique_ptr<SwitchParameter> onOff(SwitchRow row) {
    return std::make_unique<SwitchParameter>(parameterId(row.id), row.name, false,
                                             juce::AudioParameterBoolAttributes().withStringFromValueFunction(
                                                 [text = row.text](bool on, int) { return text(on); }));
}

// Entry i of the array becomes choice i, so a choice index maps straight back to the array.
template <std::size_t count>
juce::StringArray choiceList(const std::array<std::string_view, count>& entries) {
    juce::StringArray choices;
    for (const auto entry : entries)
        choices.add(toString(entry));
    return choices;
}

// Choice i is the program name of space i, so the index of "Space" is the space index itself.
juce::StringArray spaceChoices() {
    juce::StringArray choices;
    for (int space = 0; space < kSpaceCount; ++space)
        choices.add(spaceProgramName(space));
    return choices;
}

// A category with 12 spaces reads as its name followed by ", 12 spaces". Choice i is category i.
juce::StringArray categoryChoices() {
    juce::StringArray choices;
    for (int category = 0; category < kCategoryCount; ++category)
        choices.add(toString(categoryName(category)) + ", " +
                    juce::String(static_cast<int>(spacesInCategory(category).size())) + " spaces");
    return choices;
}

// The entries follow NoteValueTable in order, so a "Pre-delay sync" index is a table index and
// entry 0 is "Free".
juce::StringArray noteValueChoices() {
    juce::StringArray choices;
    for (const auto& noteValue : NoteValueTable)
        choices.add(toString(noteValue.name));
    return choices;
}

}  // namespace

// An invalid index gives an empty string rather than reaching spaceRow.
juce::String spaceProgramName(int spaceIndex) {
    if (!isValidSpaceIndex(spaceIndex))
        return {};
    const auto& row = spaceRow(spaceIndex);
    return toString(categoryName(row.category)) + ": " + toString(row.name);
}

// The range of "Space in category" is 0 to largestCategory - 1. The position text reports any
// position past the current category's end.
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout(const SharedCells& cells) {
    // The range of "Space in category" is fixed by the first layout built.
    static const int largestCategory = largestCategorySize();

    // The room texts describe the space, size and decay of the last block.
    auto roomSize = [space = cells.spaceIndexCell](float value) {
        // Each call loads the cell again, so the text follows the space as it is when the text is
        // drawn.
        return roomSizeText(value, space->load());
    };
    auto decay = [space = cells.spaceIndexCell, size = cells.roomSizeCell](float value) {
        return decayText(value, space->load(), size->load());
    };
    auto distance = [space = cells.spaceIndexCell, size = cells.roomSizeCell,
                     decayFactor = cells.decayCell](float value) {
        return distanceText(value, space->load(), size->load(), decayFactor->load());
    };
    auto roomInfo = [space = cells.spaceIndexCell, size = cells.roomSizeCell,
                     dry = cells.dryReasonCell](float) {
        // A stored dry reason other than none replaces the room description. The parameter's own
        // value is never read.
        if (const auto reason = static_cast<DryReason>(dry->load()); reason != DryReason::none)
            return dryReasonText(reason);
        return roomInfoText(space->load(), size->load());
    };
    // A note value needs the tempo to become a length, so this text depends on the tempo cell.
    auto preDelaySync = [tempo = cells.tempoCell](int entry) {
        return preDelaySyncText(entry, tempo->load());
    };
    // The position is named within the current space's category, not within whatever "Category"
    // holds.
    auto spaceInCategory = [space = cells.spaceIndexCell](int position) {
        return spaceInCategoryText(position, space->load());
    };

    // Only the rows of "Listener angle", "Pre-delay", "Output", "Listener height", "Source
    // elevation", "Crossfeed", "Ducking", "Tail modulation" and the rows without a start default
    // to their start value. "Source directivity" defaults to its own start of -0.05, and "Low cut"
    // to its start of 20 Hz.
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    // clang-format off
    layout.add(
        choice({.id = ids::scene, .name = "Space", .choices = spaceChoices()}),
        number({.id = ids::distance, .name = "Distance", .defaultValue = 0.35f, .text = distance}),
        number({.id = ids::size, .name = "Room size", .start = 0.25f, .end = 4.0f, .skew = 0.5f, .defaultValue = 1.0f, .text = roomSize}),
        number({.id = ids::decay, .name = "Decay", .start = 0.15f, .end = 2.0f, .skew = 0.6f, .defaultValue = 1.0f, .text = decay}),
        number({.id = ids::facing, .name = "Listener angle", .start = -180.0f, .end = 180.0f, .interval = 1.0f, .text = listenerAngleText}),
        choice({.id = ids::mode, .name = "Listening mode", .choices = choiceList(listeningModeChoices)}),
        number({.id = ids::mix, .name = "Mix", .defaultValue = 1.0f, .text = mixText}),
        number({.id = ids::predelay, .name = "Pre-delay", .end = maxPreDelayMs, .interval = 0.1f, .text = preDelayText}),
        number({.id = ids::width, .name = "Width", .end = 2.0f, .interval = 0.01f, .defaultValue = 1.0f, .text = widthText}),
        number({.id = ids::lowcut, .name = "Low cut", .start = 20.0f, .end = 500.0f, .interval = 1.0f, .skew = 0.4f, .defaultValue = 20.0f, .text = lowCutText}),
        number({.id = ids::highcut, .name = "High cut", .start = 1000.0f, .end = 20000.0f, .interval = 1.0f, .skew = 0.4f, .defaultValue = 20000.0f, .text = highCutText}),
        number({.id = ids::output, .name = "Output", .start = -24.0f, .end = 12.0f, .interval = 0.1f, .text = outputText}),
        choice({.id = ids::modelversion, .name = "Model version", .choices = choiceList(modelVersionChoices)}),
        choice({.id = ids::category, .name = "Category", .choices = categoryChoices()}),
        integer({.id = ids::categoryposition, .name = "Space in category", .maximum = largestCategory - 1, .text = spaceInCategory}),
        number({.id = ids::roominfo, .name = "Room info", .text = roomInfo}),
        number({.id = ids::character, .name = "Character", .end = 2.0f, .interval = 0.01f, .defaultValue = 1.0f, .text = characterText}),
        choice({.id = ids::predelaysync, .name = "Pre-delay sync", .choices = noteValueChoices(), .text = preDelaySync}),
        number({.id = ids::tailmod, .name = "Tail modulation", .end = 100.0f, .interval = 0.1f, .text = tailModulationText}),
        number({.id = ids::tailmodrate, .name = "Tail modulation rate", .start = 0.05f, .end = 3.0f, .interval = 0.01f, .skew = 0.5f, .defaultValue = 0.3f, .text = tailModulationRateText}),
        number({.id = ids::crossfeed, .name = "Crossfeed", .end = 100.0f, .interval = 1.0f, .text = crossfeedText}),
        number({.id = ids::duck, .name = "Ducking", .end = 24.0f, .interval = 0.1f, .text = duckingText}),
        number({.id = ids::duckthreshold, .name = "Ducking threshold", .start = -60.0f, .end = 0.0f, .interval = 0.5f, .defaultValue = -30.0f, .text = duckingThresholdText}),
        number({.id = ids::duckrelease, .name = "Ducking release", .start = 20.0f, .end = 2000.0f, .interval = 1.0f, .skew = 0.5f, .defaultValue = 300.0f, .text = duckingReleaseText}),
        number({.id = ids::diffusion, .name = "Diffusion", .start = 0.2f, .end = 5.0f, .skew = 0.5f, .defaultValue = 1.0f, .text = diffusionText}),
        number({.id = ids::taildamping, .name = "Tail damping", .start = 0.2f, .end = 5.0f, .skew = 0.5f, .defaultValue = 1.0f, .text = tailDampingText}),
        number({.id = ids::earlylate, .name = "Early late balance", .interval = 0.005f, .defaultValue = 0.5f, .text = earlyLateBalanceText}),
        number({.id = ids::listenerheight, .name = "Listener height", .start = -1.5f, .end = 3.0f, .interval = 0.01f, .text = listenerHeightText}),
        number({.id = ids::sourceelevation, .name = "Source elevation", .start = -1.5f, .end = 3.0f, .interval = 0.01f, .text = sourceElevationText}),
        number({.id = ids::sourcedirectivity, .name = "Source directivity", .start = -0.05f, .end = 1.0f, .interval = 0.01f, .defaultValue = -0.05f, .text = sourceDirectivityText}),
        number({.id = ids::headsize, .name = "Head size", .start = 0.6f, .end = 1.6f, .interval = 0.01f, .defaultValue = 1.0f, .text = headSizeText}),
        onOff({.id = ids::freeze, .name = "Freeze", .text = freezeText}),
        onOff({.id = ids::randomspace, .name = "Random space", .text = randomSpaceText}),
        choice({.id = ids::stereoinput, .name = "Stereo input", .choices = choiceList(stereoInputChoices), .defaultIndex = static_cast<int>(StereoInput::twoStageSources)}),
        number({.id = ids::stagewidth, .name = "Stage width", .end = 120.0f, .interval = 1.0f, .defaultValue = 60.0f, .text = stageWidthText}));
    // clang-format on
    return layout;
}

}  // namespace corvane
