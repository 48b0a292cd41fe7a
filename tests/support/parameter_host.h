#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>

#include "parameters/layout.h"
#include "parameters/parameter_set.h"

namespace corvane {

/// The parameter layout held by a bare processor, with shared cells that the
/// test sets itself: the texts read what a processed block would publish.
class ParameterHost : public juce::AudioProcessor {
public:
    SharedCells cells{std::make_shared<std::atomic<int>>(0), std::make_shared<std::atomic<float>>(1.0f),
                      std::make_shared<std::atomic<float>>(1.0f),
                      std::make_shared<std::atomic<float>>(120.0f), std::make_shared<std::atomic<int>>(0)};
    juce::AudioProcessorValueTreeState parameters{*this, nullptr, "CORVANE", createParameterLayout(cells)};
    const ParameterSet parameterSet{parameters};

    juce::RangedAudioParameter& parameter(const char* id) { return *parameters.getParameter(id); }
    float raw(const char* id) { return parameters.getRawParameterValue(id)->load(); }
    /// Sets a plain value as the host would.
    void set(const char* id, float value) { setPlainValue(parameter(id), value); }
    /// The text the host shows for a plain value.
    juce::String textOf(const char* id, float value) {
        return parameter(id).getText(parameter(id).convertTo0to1(value), 1024);
    }

    const juce::String getName() const override { return "ParameterHost"; }
    void prepareToPlay(double, int) override {}
    void releaseResources() override {}
    void processBlock(juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    const juce::String getProgramName(int) override { return {}; }
    void changeProgramName(int, const juce::String&) override {}
    void getStateInformation(juce::MemoryBlock&) override {}
    void setStateInformation(const void*, int) override {}
};

}  // namespace corvane
