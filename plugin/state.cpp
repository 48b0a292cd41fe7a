#include "plugin/processor.h"

#include "parameters/ids.h"

namespace corvane {

namespace {
const juce::Identifier stateVersionProperty{"stateVersion"};
constexpr int currentStateVersion = 2;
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
    parameters.replaceState(juce::ValueTree::fromXml(*xml));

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
