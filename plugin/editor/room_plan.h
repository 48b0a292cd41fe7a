#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "parameters/parameter_set.h"

namespace corvane {

/// Where the placement puts source and listener in the room, seen from
/// above, in metres.
struct PlanGeometry {
    double width = 0.0;
    double length = 0.0;
    juce::Point<double> source;
    juce::Point<double> listener;
    /// The listener's facing in degrees, counter-clockwise from +x.
    double facing = 0.0;

    bool operator==(const PlanGeometry&) const = default;
};

/// The plan of the current space at its size, distance and listener angle;
/// nothing for a space outside the table.
PlanGeometry planOf(int space, double size, double distance, double listenerAngle);

/// A plan of the room: its box to scale, the source and the listener where
/// the placement puts them, and the way the listener faces. Its accessible
/// description is the room information phrase.
class RoomPlan : public juce::Component {
public:
    explicit RoomPlan(const ParameterSet& parameters);

    /// Draws the plan again when the room, the placement or the phrase changed.
    bool refresh();

    void paint(juce::Graphics& g) override;

private:
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    const ParameterSet& parameters;
    PlanGeometry plan;
};

}  // namespace corvane
