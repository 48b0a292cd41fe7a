/*
 * Converts a plain value to 0..1, then notifies the host.
 */
#include "parameters/parameter_set.h"

namespace corvane {

void setPlainValue(juce::RangedAudioParameter& parameter, float plainValue) {
    parameter.setValueNotifyingHost(parameter.convertTo0to1(plainValue));
}

}  // namespace corvane
