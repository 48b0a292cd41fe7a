#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "plugin/editor/phrase_label.h"

namespace corvane {

// The controls of the parameter rows. Each one is titled with its
// parameter's name and gives screen readers the parameter's whole current
// phrase as its value, never a bare number.

/// A horizontal slider over the parameter's range. The arrow keys move it by
/// a hundredth of its travel, Page Up and Page Down by a tenth, Home and End
/// to its ends.
class PhraseSlider : public juce::Slider {
public:
    explicit PhraseSlider(juce::RangedAudioParameter& parameter);

    bool keyPressed(const juce::KeyPress& key) override;
    void focusGained(FocusChangeType) override;
    void focusLost(FocusChangeType) override;

private:
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;
    void stepBy(double proportion);

    juce::RangedAudioParameter& parameter;
    juce::SliderParameterAttachment attachment;
};

/// A drop-down list of the parameter's values.
class PhraseComboBox : public juce::ComboBox {
public:
    explicit PhraseComboBox(juce::RangedAudioParameter& parameter);

private:
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    juce::RangedAudioParameter& parameter;
    std::unique_ptr<juce::ComboBoxParameterAttachment> attachment;
};

/// An on/off switch; its caption says the state in words.
class PhraseToggle : public juce::ToggleButton {
public:
    explicit PhraseToggle(juce::RangedAudioParameter& parameter);

private:
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;
    void buttonStateChanged() override;

    juce::RangedAudioParameter& parameter;
    juce::ButtonParameterAttachment attachment;
};

/// A push button that switches the parameter on as one gesture; the
/// processor switches it off again once it has acted.
class PhrasePushButton : public juce::TextButton {
public:
    PhrasePushButton(juce::RangedAudioParameter& parameter, const juce::String& caption);

private:
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;
    void clicked() override;

    juce::RangedAudioParameter& parameter;
};

/// The phrase of a parameter that is read, not set ("Room info"); it takes
/// keyboard focus so that a keyboard user hears it too.
class PhraseReadout : public PhraseLabel {
public:
    explicit PhraseReadout(juce::RangedAudioParameter& parameter);

    void paint(juce::Graphics& g) override;
    void focusGained(FocusChangeType) override { repaint(); }
    void focusLost(FocusChangeType) override { repaint(); }

private:
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    juce::RangedAudioParameter& parameter;
};

}  // namespace corvane
