#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "catalogue/device_stage.h"
#include "parameters/layout.h"
#include "parameters/space_selection.h"
#include "plugin/decay_curves.h"
#include "plugin/host_text_notice.h"
#include "plugin/render_cache.h"
#include "plugin/render_request.h"
#include "plugin/wet_stages.h"
#include "renderer/records.h"

namespace corvane {

/// The audio processor the host talks to. Its private thread base is the
/// render thread "Corvane render".
class CorvaneProcessor : public juce::AudioProcessor, private juce::Thread {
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

    /// The render request the current parameters ask for.
    RenderRequest makeRenderRequest() const;

private:
    friend struct ProcessorProbe;

    void run() override;
    /// Tells the render thread to exit, wakes it and waits for it.
    void stopRenderThread();

    /// Sets a parameter to a plain value as if the user had set it.
    void setParameterValue(const char* id, float value);

    void syncSpaceSelection();

    // Render scheduling. The loop's steps take the render thread's exit test
    // as an argument, so that they can also run on another thread.
    using ExitCheck = std::function<bool()>;
    void serviceRenderRequest(const ExitCheck& toldToExit);
    RenderCacheEntry* findCachedResponse(const RenderRequest& request);
    /// The entry rendered for the request, or none when the thread was told
    /// to exit before the render finished.
    RenderCacheEntry* renderResponse(const RenderRequest& request, const ExitCheck& toldToExit);
    /// Loads a response into the engines: from the render thread into the idle
    /// set (asking toldToExit while it waits for that set to be free), or,
    /// with no toldToExit, into the current set while no audio runs.
    bool installResponse(const RenderCacheEntry& entry, const ExitCheck* toldToExit);
    void waitForLoad();
    void preRenderNeighbours(const ExitCheck& toldToExit);
    bool enginesOfSetReport(int set, int length) const;

    // Signal chain.
    void processPiece(juce::AudioBuffer<float>& buffer);
    void convolveWithSet(int set, juce::AudioBuffer<float>& block, int numSamples);
    void switchEngineSets(int numSamples);

    std::shared_ptr<std::atomic<int>> spaceIndexCell = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<std::atomic<float>> roomSizeCell = std::make_shared<std::atomic<float>>(1.0f);
    std::shared_ptr<std::atomic<float>> decayCell = std::make_shared<std::atomic<float>>(1.0f);
    std::shared_ptr<std::atomic<float>> tempoCell = std::make_shared<std::atomic<float>>(120.0f);
    juce::AudioProcessorValueTreeState parameters;

    static constexpr int engineHeadSize = 1024;
    using Convolution = juce::dsp::Convolution;
    Convolution mainEngines[2]{Convolution{Convolution::NonUniform{engineHeadSize}},
                               Convolution{Convolution::NonUniform{engineHeadSize}}};
    Convolution leftSourceEngines[2]{Convolution{Convolution::NonUniform{engineHeadSize}},
                                     Convolution{Convolution::NonUniform{engineHeadSize}}};
    Convolution rightSourceEngines[2]{Convolution{Convolution::NonUniform{engineHeadSize}},
                                      Convolution{Convolution::NonUniform{engineHeadSize}}};
    std::atomic<bool> setHasTwoSources[2]{false, false};
    std::atomic<float> setGain[2]{1.0f, 1.0f};
    juce::AudioBuffer<float> centreFeed, leftFeed, rightFeed;

    std::vector<float> monoBlend;
    bool monoDetected = false;
    int monoSamples = 0;
    float monoBlendValue = 0.0f;
    float monoBlendStep = 0.0f;

    std::atomic<int> currentSet{0};
    std::atomic<int> nextSet{1};
    float crossfadePosition = 1.0f;
    float crossfadeStep = 0.0f;
    bool crossfading = false;
    // Read by the render thread too: while it is set, the audio thread is
    // feeding the next set's engines so that they take up their response.
    std::atomic<bool> waitingForNewIr{false};
    int waitBlocks = 0;
    SpaceSelection spaceSelection;
    int maxWaitBlocks = 200;

    DeviceStage deviceStage;
    int lastDeviceIndex = -1;
    juce::dsp::DryWetMixer<float> dryWetMixer{512};
    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear> preDelayLine{96000};
    juce::AudioBuffer<float> wetBuffer, nextWetBuffer;
    juce::SmoothedValue<float> outputGainSmoother{1.0f};
    juce::SmoothedValue<float> mixSmoother{1.0f};
    juce::SmoothedValue<float> preDelaySmoother{0.0f};
    WetStages wetStages;

    std::vector<RenderCacheEntry> renderCache;
    int cacheClock = 0;
    juce::WaitableEvent renderEvent;
    RenderRequest lastRenderedRequest, lastRequestedRequest, loadedRequest;
    bool hasLoadedIr = false;
    std::atomic<bool> renderRequested{false};
    std::atomic<bool> newIrReady{false};
    std::atomic<int> expectedIrLength{0};
    std::atomic<float> irCorrelation{0.0f};
    float crossfadeCorrelation = 0.0f;
    std::atomic<bool> crossfadeActive{false};

    double currentSampleRate = 48000.0;
    int currentBlockSize = 512;
    std::atomic<double> tailLengthSeconds{3.0};

    DecayCurveSlot decayCurves;
    HostTextNotice hostTextNotice{*this, spaceIndexCell};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CorvaneProcessor)
};

}  // namespace corvane
