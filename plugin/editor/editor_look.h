#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace corvane {

/// The editor's look: the palette's colours on every widget, and drop-down
/// lists drawn as a box with an arrow, inside which the row shows the current
/// entry's whole phrase (wrapped as every phrase is, never cut).
class EditorLook : public juce::LookAndFeel_V4 {
public:
    /// The room a drop-down keeps free for its phrase's left margin and for its arrow.
    static constexpr int comboTextIndent = 10;
    static constexpr int comboArrowRoom = 30;

    EditorLook();

    void drawComboBox(juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                      int buttonW, int buttonH, juce::ComboBox& box) override;
    void positionComboBoxText(juce::ComboBox& box, juce::Label& label) override;
    juce::Font getPopupMenuFont() override;
    void drawLinearSlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                          float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                          juce::Slider& slider) override;
    void drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour& background,
                              bool highlighted, bool down) override;
};

}  // namespace corvane
