#include "parameters/layout.h"

#include "catalogue/categories.h"
#include "catalogue/spaces.h"
#include "parameters/ids.h"

namespace corvane {

namespace {

juce::String toString(std::string_view text) {
    return juce::String(text.data(), text.size());
}

juce::ParameterID parameterId(const char* id) {
    return juce::ParameterID{id, ids::versionHint};
}

void addFloat(juce::AudioProcessorValueTreeState::ParameterLayout& layout, const char* id, const char* name,
              float start, float end, float interval, float skew, float defaultValue) {
    layout.add(std::make_unique<juce::AudioParameterFloat>(
        parameterId(id), name, juce::NormalisableRange<float>(start, end, interval, skew), defaultValue));
}

void addChoice(juce::AudioProcessorValueTreeState::ParameterLayout& layout, const char* id, const char* name,
               const juce::StringArray& choices, int defaultIndex) {
    layout.add(std::make_unique<juce::AudioParameterChoice>(parameterId(id), name, choices, defaultIndex));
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
    juce::ignoreUnused(cells);
    // The range of "Space in category" is fixed by the first layout built.
    static const int largestCategory = largestCategorySize();

    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    addChoice(layout, ids::scene, "Space", spaceChoices(), 0);
    addFloat(layout, ids::distance, "Distance", 0.0f, 1.0f, 0.0f, 1.0f, 0.35f);
    addFloat(layout, ids::size, "Room size", 0.25f, 4.0f, 0.0f, 0.5f, 1.0f);
    addFloat(layout, ids::decay, "Decay", 0.15f, 2.0f, 0.0f, 0.6f, 1.0f);
    addFloat(layout, ids::facing, "Listener angle", -180.0f, 180.0f, 1.0f, 1.0f, 0.0f);
    addChoice(layout, ids::mode, "Listening mode", {"Speakers", "Binaural headphones"}, 0);
    addFloat(layout, ids::mix, "Mix", 0.0f, 1.0f, 0.0f, 1.0f, 1.0f);
    addFloat(layout, ids::predelay, "Pre-delay", 0.0f, 250.0f, 0.1f, 1.0f, 0.0f);
    addFloat(layout, ids::width, "Width", 0.0f, 2.0f, 0.01f, 1.0f, 1.0f);
    addFloat(layout, ids::lowcut, "Low cut", 20.0f, 500.0f, 1.0f, 0.4f, 20.0f);
    addFloat(layout, ids::highcut, "High cut", 1000.0f, 20000.0f, 1.0f, 0.4f, 20000.0f);
    addFloat(layout, ids::output, "Output", -24.0f, 12.0f, 0.1f, 1.0f, 0.0f);
    addChoice(layout, ids::modelversion, "Model version", {"Current", "Legacy zero point nine"}, 0);
    addChoice(layout, ids::category, "Category", categoryChoices(), 0);
    layout.add(std::make_unique<juce::AudioParameterInt>(parameterId(ids::categoryposition),
                                                         "Space in category", 0, largestCategory - 1, 0));
    addFloat(layout, ids::roominfo, "Room info", 0.0f, 1.0f, 0.0f, 1.0f, 0.0f);
    addFloat(layout, ids::character, "Character", 0.0f, 2.0f, 0.01f, 1.0f, 1.0f);
    addChoice(layout, ids::predelaysync, "Pre-delay sync", noteValueChoices(), 0);
    addFloat(layout, ids::tailmod, "Tail modulation", 0.0f, 100.0f, 0.1f, 1.0f, 0.0f);
    addFloat(layout, ids::tailmodrate, "Tail modulation rate", 0.05f, 3.0f, 0.01f, 0.5f, 0.3f);
    addFloat(layout, ids::crossfeed, "Crossfeed", 0.0f, 100.0f, 1.0f, 1.0f, 0.0f);
    addFloat(layout, ids::duck, "Ducking", 0.0f, 24.0f, 0.1f, 1.0f, 0.0f);
    addFloat(layout, ids::duckthreshold, "Ducking threshold", -60.0f, 0.0f, 0.5f, 1.0f, -30.0f);
    addFloat(layout, ids::duckrelease, "Ducking release", 20.0f, 2000.0f, 1.0f, 0.5f, 300.0f);
    addFloat(layout, ids::diffusion, "Diffusion", 0.2f, 5.0f, 0.0f, 0.5f, 1.0f);
    addFloat(layout, ids::taildamping, "Tail damping", 0.2f, 5.0f, 0.0f, 0.5f, 1.0f);
    addFloat(layout, ids::earlylate, "Early late balance", 0.0f, 1.0f, 0.005f, 1.0f, 0.5f);
    addFloat(layout, ids::listenerheight, "Listener height", -1.5f, 3.0f, 0.01f, 1.0f, 0.0f);
    addFloat(layout, ids::sourceelevation, "Source elevation", -1.5f, 3.0f, 0.01f, 1.0f, 0.0f);
    addFloat(layout, ids::sourcedirectivity, "Source directivity", -0.05f, 1.0f, 0.01f, 1.0f, -0.05f);
    addFloat(layout, ids::headsize, "Head size", 0.6f, 1.6f, 0.01f, 1.0f, 1.0f);
    layout.add(std::make_unique<juce::AudioParameterBool>(parameterId(ids::freeze), "Freeze", false));
    layout.add(
        std::make_unique<juce::AudioParameterBool>(parameterId(ids::randomspace), "Random space", false));
    addChoice(layout, ids::stereoinput, "Stereo input",
              {"each side to its own ear, as in 1.0", "folded to one source in the centre",
               "two sources, left and right on a stage"},
              2);
    addFloat(layout, ids::stagewidth, "Stage width", 0.0f, 120.0f, 1.0f, 1.0f, 60.0f);
    return layout;
}

}  // namespace corvane
