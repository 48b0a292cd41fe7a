#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace corvane {

/// The editor's look: the palette's colours on every widget, and drop-down
/// lists drawn as a small button, since the phrase beside them already says
/// what is chosen.
class EditorLook : public juce::LookAndFeel_V4 {
public:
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
