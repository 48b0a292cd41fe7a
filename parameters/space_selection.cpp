#include "parameters/space_selection.h"

#include <algorithm>
#include <span>

#include "catalogue/categories.h"
#include "catalogue/spaces.h"
#include "parameters/ids.h"
#include "parameters/value_texts.h"

namespace corvane {

namespace {

int rawInteger(juce::AudioProcessorValueTreeState& parameters, const char* id) {
    return static_cast<int>(parameters.getRawParameterValue(id)->load());
}

int selectedSpace(juce::AudioProcessorValueTreeState& parameters) {
    return std::clamp(rawInteger(parameters, ids::scene), 0, kSpaceCount - 1);
}

void setParameter(juce::AudioProcessorValueTreeState& parameters, const char* id, int value) {
    if (auto* parameter = parameters.getParameter(id))
        parameter->setValueNotifyingHost(parameter->convertTo0to1(static_cast<float>(value)));
}

int categoryOf(int space) {
    return spaceRow(space).category;
}

}  // namespace

void SpaceSelection::reset() {
    lastSpace = -1;
}

void SpaceSelection::sync(juce::AudioProcessorValueTreeState& parameters) {
    const bool randomButtonDown = parameters.getRawParameterValue(ids::randomspace)->load() > 0.5f;
    if (randomButtonDown && !randomButtonWasDown) {
        const int current = selectedSpace(parameters);
        int drawn = current;
        while (drawn == current)
            drawn = spaceRandom.nextInt(kSpaceCount);
        setParameter(parameters, ids::scene, drawn);
        setParameter(parameters, ids::randomspace, 0);
    }
    randomButtonWasDown = randomButtonDown;

    int space = selectedSpace(parameters);
    const int category = rawInteger(parameters, ids::category);
    const int position = rawInteger(parameters, ids::categoryposition);

    if (lastSpace < 0) {
        lastSpace = space;
        lastCategory = categoryOf(space);
        lastPosition = positionInCategory(space);
        setParameter(parameters, ids::category, lastCategory);
        setParameter(parameters, ids::categoryposition, lastPosition);
        return;
    }

    if (space == lastSpace) {
        int chosen = space;
        if (category != lastCategory) {
            const std::span<const int> spaces = spacesInCategory(category);
            if (!spaces.empty())
                chosen = spaces.front();
        } else if (position != lastPosition) {
            const std::span<const int> spaces = spacesInCategory(categoryOf(space));
            if (!spaces.empty())
                chosen = spaces[static_cast<std::size_t>(
                    std::clamp(position, 0, static_cast<int>(spaces.size()) - 1))];
        } else {
            return;
        }
        if (chosen != space)
            setParameter(parameters, ids::scene, chosen);
        space = chosen;
    }

    lastSpace = space;
    lastCategory = categoryOf(space);
    lastPosition = positionInCategory(space);
    if (category != lastCategory)
        setParameter(parameters, ids::category, lastCategory);
    if (position != lastPosition)
        setParameter(parameters, ids::categoryposition, lastPosition);
}

juce::String spaceInCategoryText(int position, int currentSpace) {
    if (!isValidSpaceIndex(currentSpace))
        return {};
    // The category of the current space, whatever "Category" holds.
    const std::span<const int> spaces = spacesInCategory(categoryOf(currentSpace));
    const int count = static_cast<int>(spaces.size());
    if (position < 0 || position >= count)
        return "past the end of this category";
    const SpaceRow& row = spaceRow(spaces[static_cast<std::size_t>(position)]);
    return (Phrase() << position + 1 << " of " << count << ", " << row.name).text();
}

juce::String randomSpaceText(bool on) {
    return on ? "choosing" : "press to jump to a random space";
}

}  // namespace corvane
