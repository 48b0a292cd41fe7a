#include <cmath>

#include "plugin/processor.h"

#include "parameters/ids.h"

namespace corvane {

namespace {
const juce::Identifier stateVersionProperty{"stateVersion"};
const juce::Identifier valueProperty{"value"};
constexpr int currentStateVersion = 2;

/// A stored value that is not a number would pass the parameters' range
/// clamping and reach the audio: it is dropped, so the parameter takes its default.
juce::ValueTree withoutValuesThatAreNotNumbers(juce::ValueTree state) {
    for (auto child : state)
        if (child.hasProperty(valueProperty) && std::isnan(static_cast<double>(child[valueProperty])))
            child.removeProperty(valueProperty, nullptr);
    return state;
}
}  // namespace

void CorvaneProcessor::getStateInformation(juce::MemoryBlock& destData) {
    auto state = parameters.copyState();
    state.setProperty(stateVersionProperty, currentStateVersion, nullptr);
    if (auto xml = state.createXml())
        copyXmlToBinary(*xml, destData);
}

void CorvaneProcessor::setStateInformation(const void* data, int sizeInBytes) {
    const auto xml = getXmlFromBinary(data, sizeInBytes);
    if (xml == nullptr || !xml->hasTagName(parameters.state.getType()))
        return;

    const bool hasVersion = xml->hasAttribute(stateVersionProperty.toString());
    const int version = xml->getIntAttribute(stateVersionProperty.toString(), 0);
    parameters.replaceState(withoutValuesThatAreNotNumbers(juce::ValueTree::fromXml(*xml)));

    // Earlier releases had no stage arrangement, and version-less ones knew
    // only the legacy model.
    if (!hasVersion)
        setParameterValue(ids::modelversion, 1.0f);
    if (version < currentStateVersion)
        setParameterValue(ids::stereoinput, 0.0f);

    // The render thread builds its request from the restored parameters.
    renderRequested = true;
    renderEvent.signal();
}

}  // namespace corvane
