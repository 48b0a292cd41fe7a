#include "host/vst3_host.h"

#include <gtest/gtest.h>

namespace corvane::host {

juce::PluginDescription describeBundle() {
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile(found, CORVANE_VST3_BUNDLE);
    if (found.size() != 1) {
        ADD_FAILURE() << "expected one plug-in in " << CORVANE_VST3_BUNDLE << ", found " << found.size();
        return {};
    }
    return *found[0];
}

std::unique_ptr<juce::AudioPluginInstance> loadPlugin(double sampleRate, int blockSize) {
    juce::VST3PluginFormat format;
    juce::String error;
    auto instance = format.createInstanceFromDescription(describeBundle(), sampleRate, blockSize, error);
    if (instance == nullptr)
        ADD_FAILURE() << "could not load the bundle: " << error;
    return instance;
}

}  // namespace corvane::host
