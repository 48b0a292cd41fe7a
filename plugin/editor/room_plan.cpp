/*
 * Computes where the current space's placement puts the source and the listener, in metres, and
 * draws that as a plan seen from above, to scale. planOf turns the space index, size, distance and
 * listener angle into a PlanGeometry through the catalogue's room model. RoomPlan::refresh
 * recomputes that geometry from the parameter set, takes the room information phrase as its
 * accessible description, and repaints only when either has changed. paint maps metres to pixels
 * with one scale for both axes, so the room keeps its proportions, and flips y so that the room's
 * length runs up the picture.
 */
#include "plugin/editor/room_plan.h"

#include <cmath>

#include "catalogue/placement.h"
#include "plugin/editor/palette.h"

namespace corvane {

namespace {

constexpr float margin = 30.0f;
constexpr float markRadius = 7.0f;

juce::String metres(double value) {
    // Below 10 m the label shows one decimal, from 10 m whole metres: 7.26 gives "7.3 m" and 12.4
    // gives "12 m".
    return juce::String(value, value >= 10.0 ? 0 : 1) + " m";
}

}  // namespace

PlanGeometry planOf(int space, double size, double distance, double listenerAngle) {
    // An index outside the table gives a zero-sized plan, which paint draws as the caption alone.
    if (!isValidSpaceIndex(space))
        return {};
    const auto& row = spaceRow(space);
    const auto room = buildRoomModel(row, size);
    const auto source = sourceFractions(row, room);
    const auto listener = placeListener(row, room, distance);
    PlanGeometry plan;
    plan.width = room.width;
    plan.length = room.length;
    // The placement gives positions as fractions of the room, scaled here to metres.
    plan.source = {source.x * room.width, source.y * room.length};
    plan.listener = {listener.x * room.width, listener.y * room.length};
    const auto toSource = plan.source - plan.listener;
    // When source and listener coincide there is no direction, so it falls back to 90 degrees,
    // straight up the plan.
    const double towardSource = toSource.getDistanceFromOrigin() > 0.0
                                    ? juce::radiansToDegrees(std::atan2(toSource.y, toSource.x))
                                    : 90.0;
    // A positive listener angle turns the listener to the left of the source.
    plan.facing = towardSource + listenerAngle;
    return plan;
}

RoomPlan::RoomPlan(const ParameterSet& parameterSet) : parameters(parameterSet) {
    setTitle("Room plan");
    refresh();
}

bool RoomPlan::refresh() {
    const auto wide = [](const NumberReference& parameter) { return static_cast<double>(parameter.get()); };
    const auto now = planOf(parameters.space.get(), wide(parameters.roomSize), wide(parameters.distance),
                            wide(parameters.facing));
    const auto description = parameters.roomInfo.parameter.getCurrentValueAsText();
    // Both the geometry and the phrase are compared, so an unchanged room is not repainted on
    // every refresh.
    if (now == plan && description == getDescription())
        return false;
    plan = now;
    setDescription(description);
    repaint();
    return true;
}

void RoomPlan::paint(juce::Graphics& g) {
    g.setColour(palette::mutedText);
    g.setFont(palette::font(12.0f, true));
    g.drawText("Plan, seen from above", getLocalBounds().removeFromTop(16), juce::Justification::centredLeft,
               false);
    const auto area = getLocalBounds().toFloat().withTrimmedTop(16.0f).reduced(margin);
    if (plan.width <= 0.0 || plan.length <= 0.0 || area.isEmpty())
        return;
    // The room's length runs up the picture, its width across.
    const float scale = std::min(area.getWidth() / static_cast<float>(plan.width),
                                 area.getHeight() / static_cast<float>(plan.length));
    const auto box = area.withSizeKeepingCentre(static_cast<float>(plan.width) * scale,
                                                static_cast<float>(plan.length) * scale);
    const auto toScreen = [&](juce::Point<double> point) {
        return juce::Point<float>(box.getX() + static_cast<float>(point.x) * scale,
                                  box.getBottom() - static_cast<float>(point.y) * scale);
    };

    g.setColour(palette::well);
    g.fillRect(box);
    g.setColour(palette::mutedText);
    g.drawRect(box, 1.5f);

    g.setFont(palette::font(12.0f));
    g.drawText(metres(plan.width), box.withTop(box.getBottom() + 4.0f).withHeight(16.0f),
               juce::Justification::centredTop, false);
    {
        // The saved state undoes the rotation when this block ends, so the drawing after it is
        // unrotated.
        juce::Graphics::ScopedSaveState rotated(g);
        const auto centre = juce::Point<float>(box.getX() - 12.0f, box.getCentreY());
        // A quarter turn counter-clockwise on screen, about a point 12 pixels left of the box,
        // sets the length label reading upward beside it.
        g.addTransform(
            juce::AffineTransform::rotation(-juce::MathConstants<float>::halfPi, centre.x, centre.y));
        g.drawText(metres(plan.length), juce::Rectangle<float>(80.0f, 16.0f).withCentre(centre),
                   juce::Justification::centred, false);
    }

    const auto source = toScreen(plan.source);
    const auto listener = toScreen(plan.listener);
    g.setColour(palette::mutedText);
    const float dashes[] = {4.0f, 4.0f};
    g.drawDashedLine(juce::Line<float>(source, listener), dashes, 2, 1.0f);

    // The source is a square, the listener a circle with a nose: told apart
    // by shape and by their captions, not by colour.
    g.setColour(palette::accent);
    g.fillRect(juce::Rectangle<float>(2 * markRadius, 2 * markRadius).withCentre(source));
    g.setColour(palette::text);
    g.fillEllipse(juce::Rectangle<float>(2 * markRadius, 2 * markRadius).withCentre(listener));
    const float facing = static_cast<float>(juce::degreesToRadians(plan.facing));
    // Facing is counter-clockwise from +x, so its sine is negated for screen y, which grows
    // downward.
    const auto ahead = juce::Point<float>(std::cos(facing), -std::sin(facing));
    // side is ahead turned a quarter. The nose's base spans 0.8 of the radius either way, and its
    // tip sits 9 pixels beyond the circle.
    const auto side = juce::Point<float>(-ahead.y, ahead.x);
    juce::Path nose;
    nose.addTriangle(listener + ahead * (markRadius + 9.0f), listener + side * markRadius * 0.8f,
                     listener - side * markRadius * 0.8f);
    g.fillPath(nose);

    g.setFont(palette::font(12.0f, true));
    const auto caption = [&](const juce::String& text, juce::Point<float> at, juce::Point<float> away) {
        const auto where = juce::Rectangle<float>(70.0f, 16.0f).withCentre(at + away * 20.0f);
        // Each caption box is moved back inside the component's bounds.
        g.drawText(text, where.constrainedWithin(getLocalBounds().toFloat()), juce::Justification::centred,
                   false);
    };
    const auto apart = listener - source;
    const auto unit = apart.getDistanceFromOrigin() > 0.0f ? apart / apart.getDistanceFromOrigin()
                                                           : juce::Point<float>(0.0f, 1.0f);
    caption("source", source, -unit);
    caption("listener", listener, unit);
}

std::unique_ptr<juce::AccessibilityHandler> RoomPlan::createAccessibilityHandler() {
    // An image role with no actions, so screen readers get the title and the description that
    // refresh sets.
    return std::make_unique<juce::AccessibilityHandler>(*this, juce::AccessibilityRole::image,
                                                        juce::AccessibilityActions{});
}

}  // namespace corvane
