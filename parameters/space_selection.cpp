/*
 * Keeps the space parameter and its handles (category, position, random button) in step. sync
 * reads the parameters, turns a random press or a handle move into a new space, then sets the
 * handles to match that space. settle and reset only change the remembered state that sync
 * compares against. Because sync sets parameters, it needs that state to tell a person's move from
 * its own.
 */
#include "parameters/space_selection.h"

#include <algorithm>
#include <span>

#include "catalogue/categories.h"
#include "catalogue/spaces.h"
#include "parameters/value_texts.h"

namespace corvane {

namespace {

// Clamped so that any stored value still indexes a row.
int selectedSpace(const ParameterSet& parameters) {
    return std::clamp(parameters.space.get(), 0, kSpaceCount - 1);
}

int categoryOf(int space) {
    return spaceRow(space).category;
}

}  // namespace

void SpaceSelection::reset() {
    lastSpace = -1;
}

void SpaceSelection::settle(const ParameterSet& parameters) {
    lastSpace = selectedSpace(parameters);
    lastCategory = parameters.category.get();
    lastPosition = parameters.spaceInCategory.get();
    randomButtonWasDown = parameters.randomSpace.get();
}

void SpaceSelection::sync(const ParameterSet& parameters) {
    const bool randomButtonDown = parameters.randomSpace.get();
    // Only the press itself counts. The draw repeats until it differs from the current space, and
    // the button is then released.
    if (randomButtonDown && !randomButtonWasDown) {
        const int current = selectedSpace(parameters);
        int drawn = current;
        while (drawn == current)
            drawn = spaceRandom.nextInt(kSpaceCount);
        parameters.space.set(drawn);
        parameters.randomSpace.set(false);
    }
    randomButtonWasDown = randomButtonDown;

    int space = selectedSpace(parameters);
    const int category = parameters.category.get();
    const int position = parameters.spaceInCategory.get();

    // After reset, both handles are set from "Space" and no move is read from them.
    if (lastSpace < 0) {
        lastSpace = space;
        lastCategory = categoryOf(space);
        lastPosition = positionInCategory(space);
        parameters.category.set(lastCategory);
        parameters.spaceInCategory.set(lastPosition);
        return;
    }

    // With "Space" unchanged, a category change picks that category's first space. A position
    // change picks that position, clamped, in the current space's category.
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
            parameters.space.set(chosen);
        space = chosen;
    }

    lastSpace = space;
    lastCategory = categoryOf(space);
    lastPosition = positionInCategory(space);
    // Handles are set only where they differ, so an unchanged handle sends the host nothing.
    if (category != lastCategory)
        parameters.category.set(lastCategory);
    if (position != lastPosition)
        parameters.spaceInCategory.set(lastPosition);
}

juce::String spaceInCategoryText(int position, int currentSpace) {
    if (!isValidSpaceIndex(currentSpace))
        return {};
    // The category of the current space, whatever "Category" holds.
    const std::span<const int> spaces = spacesInCategory(categoryOf(currentSpace));
    const int count = static_cast<int>(spaces.size());
    // A position beyond the category, possible because the range fits the largest category, reads
    // as past the end.
    if (position < 0 || position >= count)
        return "past the end of this category";
    const SpaceRow& row = spaceRow(spaces[static_cast<std::size_t>(position)]);
    return (Phrase() << position + 1 << " of " << count << ", " << row.name).text();
}

juce::String randomSpaceText(bool on) {
    return on ? "choosing" : "press to jump to a random space";
}

}  // namespace corvane
