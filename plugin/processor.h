#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>

#include "parameters/layout.h"

namespace corvane {

/// The audio processor the host talks to.
class CorvaneProcessor : public juce::AudioProcessor {
public:
    CorvaneProcessor();
    ~CorvaneProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay(double sampleRate, int maximumBlockSize) override;
    void releaseResources() override;
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool supportsMPE() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram(int index) override;
    const juce::String getProgramName(int index) override;
    void changeProgramName(int index, const juce::String& newName) override;
    void getStateInformation(juce::MemoryBlock& destData) override;
    void setStateInformation(const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported(const BusesLayout& layouts) const override;

    /// The parameter state, for tests and the command-line tool.
    juce::AudioProcessorValueTreeState& getParameterState() { return parameters; }

private:
    /// Sets a parameter to a plain value as if the user had set it.
    void setParameterValue(const char* id, float value);

    std::shared_ptr<std::atomic<int>> spaceIndexCell = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<std::atomic<float>> roomSizeCell = std::make_shared<std::atomic<float>>(1.0f);
    std::shared_ptr<std::atomic<float>> decayCell = std::make_shared<std::atomic<float>>(1.0f);
    std::shared_ptr<std::atomic<float>> tempoCell = std::make_shared<std::atomic<float>>(120.0f);
    juce::AudioProcessorValueTreeState parameters;

    double currentSampleRate = 48000.0;
    int currentBlockSize = 512;
    std::atomic<double> tailLengthSeconds{3.0};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CorvaneProcessor)
};

}  // namespace corvane
