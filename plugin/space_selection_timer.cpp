#include "plugin/space_selection_timer.h"

namespace corvane {

SpaceSelectionTimer::SpaceSelectionTimer(const ParameterSet& parametersToSync)
    : parameters(parametersToSync) {
    // The handles start where "Space" is, so that every change after this,
    // before the first tick too, is followed as a change.
    selection.sync(parameters);
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        startTimer(intervalMs);
}

SpaceSelectionTimer::~SpaceSelectionTimer() {
    stopTimer();
}

void SpaceSelectionTimer::settle() {
    // On the message thread at once, so that a move made right after the
    // restore is still followed.
    if (juce::MessageManager::existsAndIsCurrentThread())
        selection.settle(parameters);
    else
        settlePending = true;
}

void SpaceSelectionTimer::followPendingMoves() {
    if (juce::MessageManager::existsAndIsCurrentThread())
        timerCallback();
}

void SpaceSelectionTimer::timerCallback() {
    if (settlePending.exchange(false)) {
        selection.settle(parameters);
        return;
    }
    selection.sync(parameters);
}

}  // namespace corvane
