#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "plugin/decay_curves.h"

namespace corvane {

/// The energy-decay curves per octave band of the response that plays, each
/// curve named by its band where it ends. Its accessible description is the
/// room information phrase.
class DecayCurveView : public juce::Component {
public:
    DecayCurveView(const DecayCurveSlot& slot, juce::RangedAudioParameter& roomInfo);

    /// Takes new curves or a new phrase; true when either changed.
    bool refresh();

    void paint(juce::Graphics& g) override;

private:
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    const DecayCurveSlot& slot;
    juce::RangedAudioParameter& roomInfo;
    int shownGeneration = -1;
    DecayCurves curves;
};

}  // namespace corvane
