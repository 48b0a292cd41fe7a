#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace corvane {

/// A switch that reads as what it means: hosts may set any value between 0
/// and 1 (a validator sets 0.314, an automation lane draws ramps), and the
/// framework's switch keeps and reports that raw value, so a host that reads
/// it back, or compares it after restoring a state that holds the switch as
/// off or on, sees a value the switch does not mean. This one reports exactly
/// 0 or 1 (from 0.5 on), the value its state holds.
class SwitchParameter final : public juce::AudioParameterBool {
public:
    using juce::AudioParameterBool::AudioParameterBool;

private:
    float getValue() const override;
};

}  // namespace corvane
