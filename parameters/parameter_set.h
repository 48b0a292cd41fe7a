#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <type_traits>

#include "parameters/choices.h"
#include "parameters/ids.h"
#include "parameters/switch_parameter.h"

namespace corvane {

/// Sets a parameter to a plain value as a person would: the host hears of it.
void setPlainValue(juce::RangedAudioParameter& parameter, float plainValue);

// How the plain values of the number, index and switch parameters read.
inline float asNumber(float plain) {
    return plain;
}
inline int asIndex(float plain) {
    return static_cast<int>(plain);
}
inline bool asSwitch(float plain) {
    return plain > 0.5f;
}

/// One parameter as the code reaches it: the parameter itself, for its texts
/// and for setting it, and its value read from the plain value the parameter
/// state keeps current (what the audio thread has always read, so that every
/// block sounds as it did), decoded as the parameter means it.
template <typename Parameter, typename Value, Value (*decode)(float)>
class ParameterReference {
public:
    ParameterReference(const juce::AudioProcessorValueTreeState& state, const char* id)
        : parameter(dynamic_cast<Parameter&>(*state.getParameter(id))),
          plain(*state.getRawParameterValue(id)) {}

    /// The value now, as the audio thread reads it.
    Value get() const noexcept { return decode(plain.load()); }

    /// Sets the value as a person would: the host hears of it.
    void set(Value value) const {
        if constexpr (std::is_enum_v<Value>)
            setPlainValue(parameter, static_cast<float>(static_cast<int>(value)));
        else
            setPlainValue(parameter, static_cast<float>(value));
    }

    Parameter& parameter;

private:
    const std::atomic<float>& plain;
};

using NumberReference = ParameterReference<juce::AudioParameterFloat, float, asNumber>;
using IndexReference = ParameterReference<juce::AudioParameterChoice, int, asIndex>;
using IntegerReference = ParameterReference<juce::AudioParameterInt, int, asIndex>;
using SwitchReference = ParameterReference<SwitchParameter, bool, asSwitch>;
template <typename Choice, Choice (*decode)(float)>
using ChoiceReference = ParameterReference<juce::AudioParameterChoice, Choice, decode>;

/// Every parameter, typed, in host order, each beside its id: looked up once
/// in the state that holds the layout, so that nothing searches the state by
/// name afterwards.
struct ParameterSet {
    explicit ParameterSet(const juce::AudioProcessorValueTreeState& parameterState) : state(parameterState) {}

    /// The state the references were looked up in, for tables that name
    /// parameters by id (the editor's groups, the tool's settings).
    const juce::AudioProcessorValueTreeState& state;

    IndexReference space{state, ids::scene};
    NumberReference distance{state, ids::distance};
    NumberReference roomSize{state, ids::size};
    NumberReference decay{state, ids::decay};
    NumberReference facing{state, ids::facing};
    ChoiceReference<ListeningMode, listeningModeOf> listeningMode{state, ids::mode};
    NumberReference mix{state, ids::mix};
    NumberReference preDelay{state, ids::predelay};
    NumberReference width{state, ids::width};
    NumberReference lowCut{state, ids::lowcut};
    NumberReference highCut{state, ids::highcut};
    NumberReference output{state, ids::output};
    ChoiceReference<ModelVersion, modelVersionOf> modelVersion{state, ids::modelversion};
    IndexReference category{state, ids::category};
    IntegerReference spaceInCategory{state, ids::categoryposition};
    NumberReference roomInfo{state, ids::roominfo};
    NumberReference character{state, ids::character};
    IndexReference preDelaySync{state, ids::predelaysync};
    NumberReference tailModulation{state, ids::tailmod};
    NumberReference tailModulationRate{state, ids::tailmodrate};
    NumberReference crossfeed{state, ids::crossfeed};
    NumberReference ducking{state, ids::duck};
    NumberReference duckingThreshold{state, ids::duckthreshold};
    NumberReference duckingRelease{state, ids::duckrelease};
    NumberReference diffusion{state, ids::diffusion};
    NumberReference tailDamping{state, ids::taildamping};
    NumberReference earlyLateBalance{state, ids::earlylate};
    NumberReference listenerHeight{state, ids::listenerheight};
    NumberReference sourceElevation{state, ids::sourceelevation};
    NumberReference sourceDirectivity{state, ids::sourcedirectivity};
    NumberReference headSize{state, ids::headsize};
    SwitchReference freeze{state, ids::freeze};
    SwitchReference randomSpace{state, ids::randomspace};
    ChoiceReference<StereoInput, stereoInputOf> stereoInput{state, ids::stereoinput};
    NumberReference stageWidth{state, ids::stagewidth};
};

}  // namespace corvane
