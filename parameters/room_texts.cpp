/*
 * Describes a space as the renderer models it. Each quantity builds the room model for the
 * catalogue row at a size factor and takes its mid-band reverberation time and the source and
 * listener positions. The decay factor scales that time. The critical distance comes from the
 * row's volume and that time, and the distance zone from the ratio of the listener's distance to
 * it. The phrase builders below combine these figures into the value texts.
 */
#include "parameters/room_texts.h"

#include <cmath>

#include "catalogue/placement.h"
#include "catalogue/room_model.h"
#include "catalogue/spaces.h"
#include "parameters/value_texts.h"
#include "pipeline/room_render.h"

namespace corvane {

namespace {

// Below this decay there is no reverberant field to speak of.
constexpr double kShortestReverberantDecay = 0.05;

// The space as built, without any decay factor; callers multiply by the factor where it applies.
double midDecay(const RoomModel& room) {
    return midReverbTime(enclosedReverbTimes(room));
}

// Positions are fractions of each dimension, scaled to metres here. A source at x 0.5 and a
// listener at x 0.25 in an 8 m wide room give dx = 2 m.
double distanceBetween(const SpaceRow& row, const RoomModel& room, double distance) {
    const Position source = sourceFractions(row, room);
    const Position listener = placeListener(row, room, distance);
    const double dx = (source.x - listener.x) * room.width;
    const double dy = (source.y - listener.y) * room.length;
    const double dz = (source.z - listener.z) * room.height;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Negated so that a NaN time also gives 0. With 0.057 * sqrt(V / T), 1000 m³ and 2 s give about
// 1.27 m. Doubling size multiplies the volume by 8.
double criticalDistanceOf(const SpaceRow& row, double seconds, double size) {
    if (!(seconds >= kShortestReverberantDecay))
        return 0.0;
    const double volume = row.width * row.length * row.height * (size * size * size);
    const double metres = 0.057 * std::sqrt(volume / seconds);
    // Covers a zero volume, and a NaN from a negative one, since NaN > 0 is false.
    return metres > 0.0 ? metres : 0.0;
}

Phrase& appendDimension(Phrase& phrase, double metres) {
    // 12.34 m reads as a whole number, while 3.46 m keeps one decimal.
    if (metres >= 10.0)
        return phrase << WholeNumber(metres);
    return phrase << Decimals(metres, 1);
}

Phrase& appendDimensions(Phrase& phrase, const SpaceRow& row, double size) {
    appendDimension(phrase, row.width * size) << " by ";
    appendDimension(phrase, row.length * size) << " by ";
    return appendDimension(phrase, row.height * size) << " metres";
}

// 0.1 s and above read in seconds with two decimals; 0.045 s reads as 45 milliseconds.
Phrase& appendDecay(Phrase& phrase, double seconds) {
    if (seconds >= 0.1)
        return phrase << Decimals(seconds, 2) << " second decay";
    return phrase << WholeNumber(seconds * 1000.0) << " millisecond decay";
}

/// "Room info" of a row whose room is built at a scale.
juce::String roomInfoOf(const SpaceRow& row, const RoomModel& room, double scale) {
    // The space as built: the decay factor plays no part.
    const double seconds = midDecay(room);
    Phrase phrase;
    appendDimensions(phrase, row, scale) << ", ";
    // Under half a millisecond the decay counts as none instead of reading as 0 milliseconds.
    if (seconds < 0.0005)
        phrase << "no measurable decay";
    else
        appendDecay(phrase, seconds);
    return phrase.text();
}

}  // namespace

// An invalid space gives 0 before any row is read.
double decaySeconds(int space, double decay, double size) {
    if (!isValidSpaceIndex(space))
        return 0.0;
    return midDecay(buildRoomModel(spaceRow(space), size)) * decay;
}

double listenerDistance(int space, double distance, double size) {
    if (!isValidSpaceIndex(space))
        return 0.0;
    const SpaceRow& row = spaceRow(space);
    return distanceBetween(row, buildRoomModel(row, size), distance);
}

double criticalDistance(int space, double decay, double size) {
    if (!isValidSpaceIndex(space))
        return 0.0;
    const SpaceRow& row = spaceRow(space);
    return criticalDistanceOf(row, midDecay(buildRoomModel(row, size)) * decay, size);
}

// The placement's size scales both the model and the volume.
double criticalDistance(const RoomRender& room, double decay) {
    return criticalDistanceOf(room.row, midDecay(buildRoomModel(room)) * decay, room.placement.size);
}

// The bands are half-open: a ratio of exactly 0.8 is "at the critical distance" and 2.5 is "deep
// in the reverberant field".
std::string_view distanceZone(double ratio) {
    if (ratio < 0.4)
        return "well inside the critical distance";
    if (ratio < 0.8)
        return "inside the critical distance";
    if (ratio < 1.25)
        return "at the critical distance";
    if (ratio < 2.5)
        return "into the reverberant field";
    return "deep in the reverberant field";
}

juce::String roomSizeText(float size, int space) {
    Phrase phrase;
    phrase << WholeNumber(size * 100.0f) << " percent, ";
    if (isValidSpaceIndex(space))
        appendDimensions(phrase, spaceRow(space), static_cast<double>(size));
    return phrase.text();
}

juce::String decayText(float decay, int space, float size) {
    Phrase phrase;
    phrase << WholeNumber(decay * 100.0f) << " percent, ";
    return appendDecay(phrase, decaySeconds(space, static_cast<double>(decay), static_cast<double>(size)))
        .text();
}

// Builds the room once and uses it for both the listener's distance and the critical distance.
juce::String distanceText(float distance, int space, float size, float decay) {
    if (!isValidSpaceIndex(space))
        return ", direct sound only";
    const SpaceRow& row = spaceRow(space);
    const double scale = static_cast<double>(size);
    const RoomModel room = buildRoomModel(row, scale);
    const double metres = distanceBetween(row, room, static_cast<double>(distance));
    const double critical = criticalDistanceOf(row, midDecay(room) * static_cast<double>(decay), scale);
    Phrase phrase;
    phrase << Decimals(metres, 1) << " m, ";
    // A critical distance of 0 comes from a decay under 0.05 s, which has no reverberant field to
    // compare against.
    if (critical > 0.0)
        phrase << distanceZone(metres / critical);
    else
        phrase << "direct sound only";
    return phrase.text();
}

juce::String roomInfoText(int space, float size) {
    if (!isValidSpaceIndex(space))
        return {};
    const SpaceRow& row = spaceRow(space);
    const double scale = static_cast<double>(size);
    return roomInfoOf(row, buildRoomModel(row, scale), scale);
}

juce::String roomInfoText(const RoomRender& room) {
    return roomInfoOf(room.row, buildRoomModel(room), room.placement.size);
}

// Any value other than none and outOfMemory reaches the general message after the switch.
juce::String dryReasonText(DryReason reason) {
    switch (reason) {
        case DryReason::none:
            return {};
        case DryReason::outOfMemory:
            return "playing dry: not enough memory for this space at this sample rate (switch the "
                   "plug-in off and on to try again)";
        case DryReason::failed:
            break;
    }
    return "playing dry: this space could not be prepared (switch the plug-in off and on to try again)";
}

}  // namespace corvane
