#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "parameters/parameter_set.h"

namespace corvane {

/// Keeps "Space", "Category", "Space in category" and "Random space"
/// consistent: a change of a handle becomes a change of "Space", and the
/// handles follow wherever "Space" goes. It sets parameters as a person does,
/// so it runs on the message thread: the plug-in's SpaceSelectionTimer, or the
/// command-line tool before it plays.
class SpaceSelection {
public:
    /// Forgets the settled space, so that the next sync sets both handles
    /// from "Space".
    void reset();

    /// Takes the parameters as they stand as the settled selection and
    /// changes none of them: a restored state is not a move of its handles,
    /// even where they disagree with "Space" (a state saved between a
    /// handle's move and the sync that would follow it).
    void settle(const ParameterSet& parameters);

    /// Turns the handles' changes since the last sync into a space and sets
    /// the handles to match it. A direct change of "Space" wins over the handles.
    void sync(const ParameterSet& parameters);

private:
    int lastSpace = -1;
    int lastCategory = -1;
    int lastPosition = -1;
    juce::Random spaceRandom;
    bool randomButtonWasDown = false;
};

/// "Space in category" at a position, naming the space at that position in
/// the category of the current space; empty for a current space outside
/// 0..189.
juce::String spaceInCategoryText(int position, int currentSpace);

/// "Random space": the switch is a push button.
juce::String randomSpaceText(bool on);

}  // namespace corvane
