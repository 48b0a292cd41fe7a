#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "plugin/editor/phrase_label.h"

namespace corvane {

// The controls of the parameter rows. Each one is titled with its
// parameter's name and gives screen readers the parameter's whole current
// phrase as its value, never a bare number. A control sets its parameter in
// gestures from the message thread and follows the parameter when the text
// refresh asks it to: it never listens to the parameter, whose listeners the
// audio thread may call.

/// What the text refresh asks of a control.
class ParameterControl {
public:
    virtual ~ParameterControl() = default;
    /// Shows the parameter's current value, without setting it.
    virtual void followParameter() = 0;
};

/// A horizontal slider over the parameter's range. The arrow keys move it by
/// a hundredth of its travel, Page Up and Page Down by a tenth, Home and End
/// to its ends.
class PhraseSlider : public juce::Slider, public ParameterControl {
public:
    explicit PhraseSlider(juce::RangedAudioParameter& parameter);

    void followParameter() override;

    bool keyPressed(const juce::KeyPress& key) override;
    void focusGained(FocusChangeType) override;
    void focusLost(FocusChangeType) override;

private:
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;
    void stepBy(float proportion);
    void sendToParameter();

    juce::RangedAudioParameter& parameter;
    bool dragging = false;
};

/// A drop-down list of the parameter's values.
class PhraseComboBox : public juce::ComboBox, public ParameterControl {
public:
    explicit PhraseComboBox(juce::RangedAudioParameter& parameter);

    void followParameter() override;

private:
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    juce::RangedAudioParameter& parameter;
};

/// An on/off switch; its caption says the state in words.
class PhraseToggle : public juce::ToggleButton, public ParameterControl {
public:
    explicit PhraseToggle(juce::RangedAudioParameter& parameter);

    void followParameter() override;

private:
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;
    void showState();
    void clicked() override;

    juce::RangedAudioParameter& parameter;
};

/// A push button that switches the parameter on as one gesture; the
/// processor switches it off again once it has acted.
class PhrasePushButton : public juce::TextButton, public ParameterControl {
public:
    PhrasePushButton(juce::RangedAudioParameter& parameter, const juce::String& caption);

    void followParameter() override {}

private:
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;
    void clicked() override;

    juce::RangedAudioParameter& parameter;
};

/// The phrase of a parameter that is read, not set ("Room info"); it takes
/// keyboard focus so that a keyboard user hears it too.
class PhraseReadout : public PhraseLabel, public ParameterControl {
public:
    explicit PhraseReadout(juce::RangedAudioParameter& parameter);

    void followParameter() override {}

    void paint(juce::Graphics& g) override;
    void focusGained(FocusChangeType) override { repaint(); }
    void focusLost(FocusChangeType) override { repaint(); }

private:
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    juce::RangedAudioParameter& parameter;
};

}  // namespace corvane
