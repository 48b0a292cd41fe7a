/*
 * A LookAndFeel_V4 that paints widgets in the palette's colours and draws its own drop-down boxes,
 * horizontal sliders and button backgrounds. A drop-down's own label gets empty bounds, because
 * the row draws the entry's phrase over the box. A shared outline helper shows keyboard focus by
 * both colour and line width.
 */
#include "plugin/editor/editor_look.h"

#include "plugin/editor/palette.h"

namespace corvane {

namespace {

/// The outline of a control: the focus colour and a thicker line while it
/// has the keyboard focus, so that focus shows by more than colour.
void drawOutline(juce::Graphics& g, juce::Component& control, juce::Rectangle<float> bounds) {
    // true: focus held by a child of the control also counts.
    const bool focused = control.hasKeyboardFocus(true);
    g.setColour(focused ? palette::focus : palette::panelEdge);
    // The focused line is 2 px wide and inset by 1 px so it stays inside the bounds; the 1 px
    // unfocused line is inset by half a pixel so it sits on whole pixels.
    g.drawRoundedRectangle(bounds.reduced(focused ? 1.0f : 0.5f), 4.0f, focused ? 2.0f : 1.0f);
}

}  // namespace

EditorLook::EditorLook() {
    // These colour ids cover widgets the base class still draws, such as popup menus, list boxes
    // and scroll bars.
    setColour(juce::ResizableWindow::backgroundColourId, palette::background);
    setColour(juce::PopupMenu::backgroundColourId, palette::panel);
    setColour(juce::PopupMenu::textColourId, palette::text);
    setColour(juce::PopupMenu::highlightedBackgroundColourId, palette::accentDim);
    setColour(juce::PopupMenu::highlightedTextColourId, palette::text);
    setColour(juce::ComboBox::backgroundColourId, palette::well);
    setColour(juce::ComboBox::textColourId, palette::text);
    setColour(juce::ComboBox::arrowColourId, palette::accent);
    setColour(juce::TextButton::buttonColourId, palette::well);
    setColour(juce::TextButton::textColourOffId, palette::text);
    setColour(juce::TextButton::textColourOnId, palette::text);
    setColour(juce::ToggleButton::textColourId, palette::text);
    setColour(juce::ToggleButton::tickColourId, palette::accent);
    setColour(juce::ToggleButton::tickDisabledColourId, palette::mutedText);
    setColour(juce::ScrollBar::thumbColourId, palette::accentDim);
    setColour(juce::ListBox::backgroundColourId, palette::well);
    setColour(juce::Slider::thumbColourId, palette::accent);
    setColour(juce::Slider::trackColourId, palette::accentDim);
    setColour(juce::Slider::backgroundColourId, palette::well);
}

void EditorLook::drawComboBox(juce::Graphics& g, int width, int height, bool, int, int, int, int,
                              juce::ComboBox& box) {
    const auto bounds = juce::Rectangle<int>(width, height).toFloat();
    g.setColour(palette::well);
    g.fillRoundedRectangle(bounds, 4.0f);
    drawOutline(g, box, bounds);
    // The tip sits comboTextIndent + 6 px from the right edge and 3 px below the centre; the arms
    // rise 6 px on either side, forming a downward chevron 10 px wide.
    const auto tip = juce::Point<float>(bounds.getRight() - static_cast<float>(comboTextIndent) - 6.0f,
                                        bounds.getCentreY() + 3.0f);
    juce::Path arrow;
    arrow.startNewSubPath(tip.translated(-5.0f, -6.0f));
    arrow.lineTo(tip);
    arrow.lineTo(tip.translated(5.0f, -6.0f));
    g.setColour(palette::accent);
    g.strokePath(arrow, juce::PathStrokeType(2.0f));
}

void EditorLook::positionComboBoxText(juce::ComboBox&, juce::Label& label) {
    // The row lays the entry's whole phrase over the box; JUCE's one-line
    // label would cut it.
    label.setBounds({});
}

juce::Font EditorLook::getPopupMenuFont() {
    return palette::font(14.0f);
}

void EditorLook::drawLinearSlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                  float, float, juce::Slider::SliderStyle, juce::Slider& slider) {
    const float centreY = static_cast<float>(y) + static_cast<float>(height) / 2.0f;
    const auto track =
        juce::Rectangle<float>(static_cast<float>(x), centreY - 2.5f, static_cast<float>(width), 5.0f);
    g.setColour(palette::well);
    g.fillRoundedRectangle(track, 2.5f);
    g.setColour(palette::accentDim);
    // The dim fill runs from the track's left end to the thumb, showing how far the value has
    // moved.
    g.fillRoundedRectangle(track.withRight(sliderPos), 2.5f);
    // false: only the slider itself counts, so the ring shows only while it holds the focus.
    const bool focused = slider.hasKeyboardFocus(false);
    const auto thumb = juce::Rectangle<float>(14.0f, 14.0f).withCentre({sliderPos, centreY});
    g.setColour(palette::accent);
    g.fillEllipse(thumb);
    if (focused) {
        g.setColour(palette::focus);
        // The focus ring is drawn 3 px outside the thumb, so focus shows by shape as well as by
        // colour.
        g.drawEllipse(thumb.expanded(3.0f), 2.0f);
    }
}

void EditorLook::drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                      bool highlighted, bool down) {
    const auto bounds = button.getLocalBounds().toFloat();
    // Pressed takes priority over hovered, and hovered over idle.
    g.setColour(down ? palette::accentDim : highlighted ? palette::panelEdge : palette::well);
    g.fillRoundedRectangle(bounds, 4.0f);
    drawOutline(g, button, bounds);
}

}  // namespace corvane
