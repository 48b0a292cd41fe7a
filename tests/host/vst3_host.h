#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace corvane::host {

/// The built VST3 bundle.
juce::File bundlePath();

/// The description a host reads from the built bundle's factory.
juce::PluginDescription describeBundle();

/// The hosted parameter with a name, or none.
juce::AudioProcessorParameter* parameterNamed(juce::AudioPluginInstance& plugin, const juce::String& name);

/// A fresh instance of the built bundle, loaded the way a host loads it.
std::unique_ptr<juce::AudioPluginInstance> loadPlugin(double sampleRate = 48000.0, int blockSize = 512);

}  // namespace corvane::host
