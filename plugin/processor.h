#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <memory>
#include <span>
#include <vector>

#include "catalogue/device_stage.h"
#include "parameters/choices.h"
#include "parameters/layout.h"
#include "parameters/parameter_set.h"
#include "pipeline/room_render.h"
#include "plugin/decay_curves.h"
#include "plugin/engine_sets.h"
#include "plugin/host_text_notifier.h"
#include "plugin/idling.h"
#include "plugin/input_stages.h"
#include "plugin/render_cache.h"
#include "plugin/render_request.h"
#include "plugin/render_wake.h"
#include "plugin/set_switch.h"
#include "plugin/space_selection_timer.h"
#include "plugin/wet_stages.h"
#include "renderer/records.h"
#include "renderer/render_stop.h"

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
    juce::AudioProcessorValueTreeState& getParameterState() { return parameterState; }
    /// Every parameter, typed.
    const ParameterSet& getParameterSet() const { return parameters; }

    /// The render request the current parameters ask for.
    RenderRequest makeRenderRequest() const;

    /// Plays a room of the user's own in place of the selected space (none:
    /// the space again): its response, rendered as its settings say with the
    /// current model at the processor's rate, its device and its character,
    /// with every other parameter as set. For offline use (the command-line
    /// tool): call while the processor is not prepared.
    void setCustomRoom(std::shared_ptr<const RoomRender> room);

private:
    friend struct ProcessorProbe;

    void run() override;
    /// prepareToPlay's work, which may throw (out of memory for the response).
    void prepareToRender(double sampleRate, int maximumBlockSize);
    bool playsDry() const noexcept { return dryReasonCell->load() != 0; }
    /// Tells the render thread to exit, wakes it and waits for it.
    void stopRenderThread();

    // Render scheduling. The loop's steps take the render thread's exit test
    // as an argument, so that they can also run on another thread.
    void serviceRenderRequest(const RenderStop& toldToExit);
    RenderCacheEntry* findCachedResponse(const RenderRequest& request);
    /// The entry rendered for the request, or none when the render was
    /// stopped before it finished. Making room in the cache spares the loaded
    /// response always, and the spared requests' entries while it can.
    RenderCacheEntry* renderResponse(const RenderRequest& request, const RenderStop& stop,
                                     std::span<const RenderRequest> spared = {});
    /// Loads a response into the engines: from the render thread into the idle
    /// set (asking toldToExit while it waits for that set to be free), or,
    /// with no toldToExit, into the current set while no audio runs.
    bool installResponse(const RenderCacheEntry& entry, const RenderStop* toldToExit);
    void preRenderNeighbours(const RenderStop& toldToExit);
    /// Audio thread, rendering offline only: waits, bounded, until the render
    /// thread has served the last request and handed its response over.
    void awaitRequestedResponse();

    // Signal chain, in host blocks of at most the prepared size.
    void processPiece(juce::AudioBuffer<float>& buffer);
    /// Asks the render thread for the response the parameters ask for, if it changed.
    void requestResponse(const RenderRequest& request);
    /// The wet pair from the input: as it is, or folded to mono.
    void takeWetInput(const juce::AudioBuffer<float>& buffer, int numInputs, StereoInput stereoInput,
                      int numSamples);
    /// The row whose device and character are heard: the request's own
    /// room's, or the space's (clamped to the table).
    static const SpaceRow& heardRow(const RenderRequest& request, int space);
    void voiceDevice(const RenderRequest& request, const SpaceRow& heard, int numSamples);
    /// Skips the block when the wet path rests on silence (see Idling),
    /// leaving silence in the buffer; false when the block is to be worked through.
    bool restOnSilence(juce::AudioBuffer<float>& buffer, const WetStageSettings& settings, int numSamples);
    void convolve(int numSamples);
    WetStageSettings wetStageSettings(const RenderRequest& request, const SpaceRow& heard) const;
    void runWetStages(const juce::AudioBuffer<float>& buffer, const WetStageSettings& settings, int numInputs,
                      int numSamples);
    void applyOutputGain(juce::AudioBuffer<float>& buffer, int numSamples);

    std::shared_ptr<std::atomic<int>> spaceIndexCell = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<std::atomic<float>> roomSizeCell = std::make_shared<std::atomic<float>>(1.0f);
    std::shared_ptr<std::atomic<float>> decayCell = std::make_shared<std::atomic<float>>(1.0f);
    std::shared_ptr<std::atomic<float>> tempoCell = std::make_shared<std::atomic<float>>(120.0f);
    /// Set while the processor plays dry because preparing failed.
    std::shared_ptr<std::atomic<int>> dryReasonCell = std::make_shared<std::atomic<int>>(0);
    juce::AudioProcessorValueTreeState parameterState;
    const ParameterSet parameters{parameterState};
    std::shared_ptr<const RoomRender> customRoom;
    HostTextNotifier hostTexts{*this, {spaceIndexCell, roomSizeCell, decayCell, tempoCell, dryReasonCell}};
    SpaceSelectionTimer spaceSelection{parameters};

    MonoDetection monoDetection;
    PreDelay preDelay;
    EngineSets engineSets;
    SetSwitch setSwitch;
    /// The wet pair, and the input and output of the set run beside the current one.
    juce::AudioBuffer<float> wetBuffer, otherSetWetBuffer;
    Idling idling;

    DeviceStage deviceStage;
    int lastDeviceIndex = -1;
    juce::dsp::DryWetMixer<float> dryWetMixer{512};
    juce::SmoothedValue<float> outputGainSmoother{1.0f};
    juce::SmoothedValue<float> mixSmoother{1.0f};
    WetStages wetStages;

    std::vector<RenderCacheEntry> renderCache;
    int cacheClock = 0;
    RenderWake renderWake;
    /// How long the idle render thread waits for a request before it
    /// pre-renders neighbours; tests lengthen it.
    int idleWaitMs = 200;
    RenderRequest lastRequestedRequest, loadedRequest;
    bool hasLoadedIr = false;
    /// Generations of the responses loaded, counted by the thread that loads.
    std::uint64_t loadCount = 0;
    std::atomic<bool> renderRequested{false};
    /// Requests made by the audio thread, and the count of them the render
    /// thread had seen when it last finished serving one.
    std::atomic<std::uint64_t> requestsMade{0}, requestsServed{0};
    juce::WaitableEvent requestServed;

    double currentSampleRate = 48000.0;
    std::atomic<double> tailLengthSeconds{3.0};

    DecayCurveSlot decayCurves;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CorvaneProcessor)
};

}  // namespace corvane
