#pragma once

#include <juce_events/juce_events.h>

#include <atomic>

#include "parameters/parameter_set.h"
#include "parameters/space_selection.h"

namespace corvane {

/// Runs the space selection on the message thread, where a host expects to
/// hear of the parameters a plug-in sets: a handle's change becomes a change
/// of "Space" at the next tick, whether audio runs or not, and the handles
/// follow "Space". The audio thread sets
/// no parameter: that takes the framework's listener locks and calls the
/// host's listeners there.
class SpaceSelectionTimer : private juce::Timer {
public:
    static constexpr int intervalMs = 20;

    /// Ticks only where there is a message loop: the command-line tool, which
    /// has none, runs the selection itself before it plays.
    explicit SpaceSelectionTimer(const ParameterSet& parameters);
    ~SpaceSelectionTimer() override;

    /// After a state is restored, from any thread: the selection takes the
    /// restored parameters as they are (at once on the message thread, else
    /// at the next tick), instead of taking their differences from the last
    /// tick as moves of the handles.
    void settle();

    /// Before a save, on the message thread: a handle's move still waiting
    /// for its tick is followed now, so that the state saved is the one the
    /// next tick would leave and nothing changes after the save.
    void followPendingMoves();

private:
    void timerCallback() override;

    const ParameterSet& parameters;
    SpaceSelection selection;
    std::atomic<bool> settlePending{false};
};

}  // namespace corvane
