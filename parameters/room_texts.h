#pragma once

#include <juce_core/juce_core.h>

#include <string_view>

#include "catalogue/spaces.h"

namespace corvane {

struct RoomRender;

// The room as the renderer models it, described for a space index, a room
// size factor, a decay factor and a distance value. Outside 0..189 every
// quantity is 0 and every phrase is empty.

/// Mid-band reverberation time of the space at a size, times the decay factor.
double decaySeconds(int space, double decay, double size);

/// Metres between the source and the listener placed at a distance value.
double listenerDistance(int space, double distance, double size);

/// Metres from the source at which direct and reverberant sound are equally
/// loud; 0 when there is none (a decay under 0.05 s).
double criticalDistance(int space, double decay, double size);

/// The same for a room that need not be in the table (a user's room), at its size.
double criticalDistance(const RoomRender& room, double decay);

/// Where a listener stands for a ratio of distance to critical distance.
std::string_view distanceZone(double ratio);

/// "Room size": the percentage and the dimensions it gives the space.
juce::String roomSizeText(float size, int space);
/// "Decay": the percentage and the decay time it gives the space at a size.
juce::String decayText(float decay, int space, float size);
/// "Distance": metres to the source and the zone of the sound field.
juce::String distanceText(float distance, int space, float size, float decay);
/// "Room info": dimensions and decay of the space at a size, as built.
juce::String roomInfoText(int space, float size);
/// The same for a room that need not be in the table (a user's room), at its size.
juce::String roomInfoText(const RoomRender& room);

/// Why the reverb plays dry, if it does: its response could not be prepared.
enum class DryReason { none, outOfMemory, failed };

/// "Room info" while the reverb plays dry: why, and how to try again (the
/// host prepares it again when it is switched off and on).
juce::String dryReasonText(DryReason reason);

}  // namespace corvane
