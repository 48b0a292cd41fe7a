/*
 * Locates the built VST3 bundle, reads its plug-in description through the framework's VST3 format
 * and creates instances from it as a host would. Each loadPlugin call reads the bundle's factory
 * again through describeBundle. Failures are recorded as test failures without stopping the test:
 * an empty description or a null instance is returned instead.
 */
#include "host/vst3_host.h"

#include <gtest/gtest.h>

namespace corvane::host {

juce::File bundlePath() {
    // The library sits in Contents/<architecture> inside the bundle.
    return juce::File(CORVANE_VST3_BINARY_DIR).getParentDirectory().getParentDirectory();
}

juce::PluginDescription describeBundle() {
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile(found, bundlePath().getFullPathName());
    // Zero or several plug-ins in the bundle both count as failure.
    if (found.size() != 1) {
        ADD_FAILURE() << "expected one plug-in in " << bundlePath().getFullPathName() << ", found "
                      << found.size();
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

// The first parameter whose name, read at up to 1024 characters, matches exactly is returned; null
// when none does.
juce::AudioProcessorParameter* parameterNamed(juce::AudioPluginInstance& plugin, const juce::String& name) {
    for (auto* parameter : plugin.getParameters())
        if (parameter->getName(1024) == name)
            return parameter;
    return nullptr;
}

}  // namespace corvane::host
