#include "parameters/layout.h"

#include "catalogue/categories.h"
#include "catalogue/spaces.h"
#include "parameters/ids.h"
#include "parameters/room_texts.h"
#include "parameters/space_selection.h"
#include "parameters/switch_parameter.h"
#include "parameters/value_texts.h"

namespace corvane {

namespace {

juce::String toString(std::string_view text) {
    return juce::String(text.data(), text.size());
}

juce::ParameterID parameterId(const char* id) {
    return juce::ParameterID{id, ids::versionHint};
}

using FloatText = std::function<juce::String(float value, int maximumLength)>;

// Texts are never shortened, whatever length the host offers.
FloatText ofValue(juce::String (*rule)(float)) {
    return [rule](float value, int) { return rule(value); };
}

void addFloat(juce::AudioProcessorValueTreeState::ParameterLayout& layout, const char* id, const char* name,
              float start, float end, float interval, float skew, float defaultValue, FloatText text) {
    layout.add(std::make_unique<juce::AudioParameterFloat>(
        parameterId(id), name, juce::NormalisableRange<float>(start, end, interval, skew), defaultValue,
        juce::AudioParameterFloatAttributes().withStringFromValueFunction(std::move(text))));
}

void addChoice(juce::AudioProcessorValueTreeState::ParameterLayout& layout, const char* id, const char* name,
               const juce::StringArray& choices, int defaultIndex,
               const juce::AudioParameterChoiceAttributes& attributes = {}) {
    layout.add(std::make_unique<juce::AudioParameterChoice>(parameterId(id), name, choices, defaultIndex,
                                                            attributes));
}

void addSwitch(juce::AudioProcessorValueTreeState::ParameterLayout& layout, const char* id, const char* name,
               juce::String (*rule)(bool)) {
    layout.add(
        std::make_unique<SwitchParameter>(parameterId(id), name, false,
                                          juce::AudioParameterBoolAttributes().withStringFromValueFunction(
                                              [rule](bool on, int) { return rule(on); })));
}

juce::StringArray spaceChoices() {
    juce::StringArray choices;
    for (int space = 0; space < kSpaceCount; ++space)
        choices.add(spaceProgramName(space));
    return choices;
}

juce::StringArray categoryChoices() {
    juce::StringArray choices;
    for (int category = 0; category < kCategoryCount; ++category)
        choices.add(toString(categoryName(category)) + ", " +
                    juce::String(static_cast<int>(spacesInCategory(category).size())) + " spaces");
    return choices;
}

juce::StringArray noteValueChoices() {
    juce::StringArray choices;
    for (const auto& noteValue : NoteValueTable)
        choices.add(toString(noteValue.name));
    return choices;
}

}  // namespace

juce::String spaceProgramName(int spaceIndex) {
    if (!isValidSpaceIndex(spaceIndex))
        return {};
    const auto& row = spaceRow(spaceIndex);
    return toString(categoryName(row.category)) + ": " + toString(row.name);
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout(const SharedCells& cells) {
    // The range of "Space in category" is fixed by the first layout built.
    static const int largestCategory = largestCategorySize();

    // The room texts describe the space, size and decay of the last block.
    auto roomSize = [space = cells.spaceIndexCell](float value, int) {
        return roomSizeText(value, space->load());
    };
    auto decay = [space = cells.spaceIndexCell, size = cells.roomSizeCell](float value, int) {
        return decayText(value, space->load(), size->load());
    };
    auto distance = [space = cells.spaceIndexCell, size = cells.roomSizeCell, decayFactor = cells.decayCell](
                        float value, int) {
        return distanceText(value, space->load(), size->load(), decayFactor->load());
    };
    auto roomInfo = [space = cells.spaceIndexCell, size = cells.roomSizeCell](float, int) {
        return roomInfoText(space->load(), size->load());
    };
    auto preDelaySync = [tempo = cells.tempoCell](int entry, int) {
        return preDelaySyncText(entry, tempo->load());
    };
    auto spaceInCategory = [space = cells.spaceIndexCell](int position, int) {
        return spaceInCategoryText(position, space->load());
    };

    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    addChoice(layout, ids::scene, "Space", spaceChoices(), 0);
    addFloat(layout, ids::distance, "Distance", 0.0f, 1.0f, 0.0f, 1.0f, 0.35f, distance);
    addFloat(layout, ids::size, "Room size", 0.25f, 4.0f, 0.0f, 0.5f, 1.0f, roomSize);
    addFloat(layout, ids::decay, "Decay", 0.15f, 2.0f, 0.0f, 0.6f, 1.0f, decay);
    addFloat(layout, ids::facing, "Listener angle", -180.0f, 180.0f, 1.0f, 1.0f, 0.0f,
             ofValue(listenerAngleText));
    addChoice(layout, ids::mode, "Listening mode", {"Speakers", "Binaural headphones"}, 0);
    addFloat(layout, ids::mix, "Mix", 0.0f, 1.0f, 0.0f, 1.0f, 1.0f, ofValue(mixText));
    addFloat(layout, ids::predelay, "Pre-delay", 0.0f, 250.0f, 0.1f, 1.0f, 0.0f, ofValue(preDelayText));
    addFloat(layout, ids::width, "Width", 0.0f, 2.0f, 0.01f, 1.0f, 1.0f, ofValue(widthText));
    addFloat(layout, ids::lowcut, "Low cut", 20.0f, 500.0f, 1.0f, 0.4f, 20.0f, ofValue(lowCutText));
    addFloat(layout, ids::highcut, "High cut", 1000.0f, 20000.0f, 1.0f, 0.4f, 20000.0f, ofValue(highCutText));
    addFloat(layout, ids::output, "Output", -24.0f, 12.0f, 0.1f, 1.0f, 0.0f, ofValue(outputText));
    addChoice(layout, ids::modelversion, "Model version", {"Current", "Legacy zero point nine"}, 0);
    addChoice(layout, ids::category, "Category", categoryChoices(), 0);
    layout.add(std::make_unique<juce::AudioParameterInt>(
        parameterId(ids::categoryposition), "Space in category", 0, largestCategory - 1, 0,
        juce::AudioParameterIntAttributes().withStringFromValueFunction(spaceInCategory)));
    addFloat(layout, ids::roominfo, "Room info", 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, roomInfo);
    addFloat(layout, ids::character, "Character", 0.0f, 2.0f, 0.01f, 1.0f, 1.0f, ofValue(characterText));
    addChoice(layout, ids::predelaysync, "Pre-delay sync", noteValueChoices(), 0,
              juce::AudioParameterChoiceAttributes().withStringFromValueFunction(preDelaySync));
    addFloat(layout, ids::tailmod, "Tail modulation", 0.0f, 100.0f, 0.1f, 1.0f, 0.0f,
             ofValue(tailModulationText));
    addFloat(layout, ids::tailmodrate, "Tail modulation rate", 0.05f, 3.0f, 0.01f, 0.5f, 0.3f,
             ofValue(tailModulationRateText));
    addFloat(layout, ids::crossfeed, "Crossfeed", 0.0f, 100.0f, 1.0f, 1.0f, 0.0f, ofValue(crossfeedText));
    addFloat(layout, ids::duck, "Ducking", 0.0f, 24.0f, 0.1f, 1.0f, 0.0f, ofValue(duckingText));
    addFloat(layout, ids::duckthreshold, "Ducking threshold", -60.0f, 0.0f, 0.5f, 1.0f, -30.0f,
             ofValue(duckingThresholdText));
    addFloat(layout, ids::duckrelease, "Ducking release", 20.0f, 2000.0f, 1.0f, 0.5f, 300.0f,
             ofValue(duckingReleaseText));
    addFloat(layout, ids::diffusion, "Diffusion", 0.2f, 5.0f, 0.0f, 0.5f, 1.0f, ofValue(diffusionText));
    addFloat(layout, ids::taildamping, "Tail damping", 0.2f, 5.0f, 0.0f, 0.5f, 1.0f,
             ofValue(tailDampingText));
    addFloat(layout, ids::earlylate, "Early late balance", 0.0f, 1.0f, 0.005f, 1.0f, 0.5f,
             ofValue(earlyLateBalanceText));
    addFloat(layout, ids::listenerheight, "Listener height", -1.5f, 3.0f, 0.01f, 1.0f, 0.0f,
             ofValue(listenerHeightText));
    addFloat(layout, ids::sourceelevation, "Source elevation", -1.5f, 3.0f, 0.01f, 1.0f, 0.0f,
             ofValue(sourceElevationText));
    addFloat(layout, ids::sourcedirectivity, "Source directivity", -0.05f, 1.0f, 0.01f, 1.0f, -0.05f,
             ofValue(sourceDirectivityText));
    addFloat(layout, ids::headsize, "Head size", 0.6f, 1.6f, 0.01f, 1.0f, 1.0f, ofValue(headSizeText));
    addSwitch(layout, ids::freeze, "Freeze", freezeText);
    addSwitch(layout, ids::randomspace, "Random space", randomSpaceText);
    addChoice(layout, ids::stereoinput, "Stereo input",
              {"each side to its own ear, as in 1.0", "folded to one source in the centre",
               "two sources, left and right on a stage"},
              2);
    addFloat(layout, ids::stagewidth, "Stage width", 0.0f, 120.0f, 1.0f, 1.0f, 60.0f,
             ofValue(stageWidthText));
    return layout;
}

}  // namespace corvane
