#include "plugin/processor.h"

#include <cmath>
#include <limits>
#include <new>
#include <stdexcept>

#include "catalogue/spaces.h"
#include "parameters/room_texts.h"
#include "plugin/editor/corvane_editor.h"
#include "plugin/pre_delay.h"

namespace corvane {

namespace {
constexpr int threadStopTimeoutMs = 4000;
}

CorvaneProcessor::CorvaneProcessor()
    : juce::AudioProcessor(BusesProperties()
                               .withInput("Input", juce::AudioChannelSet::stereo(), true)
                               .withOutput("Output", juce::AudioChannelSet::stereo(), true)),
      juce::Thread("Corvane render"),
      parameterState(
          *this, nullptr, "CORVANE",
          createParameterLayout({spaceIndexCell, roomSizeCell, decayCell, tempoCell, dryReasonCell})) {}

CorvaneProcessor::~CorvaneProcessor() {
    stopRenderThread();
}

void CorvaneProcessor::stopRenderThread() {
    // Wake a waiting loop at once instead of letting it sit out its wait; a
    // render in progress sees the exit too and is abandoned.
    signalThreadShouldExit();
    renderWake.signal();
    stopThread(threadStopTimeoutMs);
}

const juce::String CorvaneProcessor::getName() const {
    return "Corvane";
}

void CorvaneProcessor::prepareToPlay(double sampleRate, int maximumBlockSize) {
    stopRenderThread();
    // Nothing reaches the host: a response that cannot be prepared (a large
    // space on a stage at a high rate, on a machine short of memory) leaves
    // the processor playing dry, and "Room info" says why, until the next
    // prepareToPlay. The cache is let go, which may be what ran out.
    auto reason = DryReason::none;
    try {
        prepareToRender(sampleRate, maximumBlockSize);
    } catch (const std::bad_alloc&) {
        reason = DryReason::outOfMemory;
    } catch (...) {
        reason = DryReason::failed;
    }
    dryReasonCell->store(static_cast<int>(reason));
    if (reason == DryReason::none) {
        startThread(juce::Thread::Priority::low);
        return;
    }
    renderCache.clear();
    hasLoadedIr = false;
}

void CorvaneProcessor::prepareToRender(double sampleRate, int maximumBlockSize) {
    currentSampleRate = sampleRate;
    const juce::dsp::ProcessSpec spec{sampleRate, static_cast<juce::uint32>(std::max(maximumBlockSize, 1)),
                                      2};
    monoDetection.prepare(sampleRate, maximumBlockSize);
    preDelay.prepare(spec);
    engineSets.prepare(maximumBlockSize);
    setSwitch.prepare(sampleRate);
    idling.prepare(sampleRate);

    deviceStage.prepare(sampleRate);
    lastDeviceIndex = -1;

    wetStages.prepare(spec);
    dryWetMixer.prepare(spec);
    dryWetMixer.setMixingRule(juce::dsp::DryWetMixingRule::linear);

    wetBuffer.setSize(2, maximumBlockSize);
    otherSetWetBuffer.setSize(2, maximumBlockSize);

    for (auto* smoother : {&outputGainSmoother, &mixSmoother})
        smoother->reset(sampleRate, 0.05);

    renderCache.clear();
    cacheClock = 0;
    hasLoadedIr = false;
    setSwitch.reset(0);

    // No audio runs yet: the current set takes its response up here, before
    // the first block.
    const auto request = makeRenderRequest();
    const auto* entry = renderResponse(request, [] { return false; });
    if (entry == nullptr)
        throw std::runtime_error("the response has no channels");
    installResponse(*entry, nullptr);
    engineSets.takeUp(setSwitch.currentSet());
    decayCurves.publish(measureDecayCurves(entry->response, entry->request.sampleRate));
    lastRequestedRequest = request;
    requestsServed = requestsMade.load();
}

void CorvaneProcessor::releaseResources() {
    stopRenderThread();
    engineSets.reset();
    dryWetMixer.reset();
    wetStages.resetFilters();
    preDelay.reset();
}

double CorvaneProcessor::getTailLengthSeconds() const {
    // Hosts stop processing, and offline renders end, where the tail ends: a
    // frozen loop never ends, and the pre-delay holds the whole response back.
    if (playsDry())
        return 0.0;
    if (parameters.freeze.get())
        return std::numeric_limits<double>::infinity();
    const float preDelayMs =
        preDelayMilliseconds(parameters.preDelaySync.get(), parameters.preDelay.get(), tempoCell->load());
    return tailLengthSeconds.load() + static_cast<double>(preDelayMs) * 0.001;
}

bool CorvaneProcessor::acceptsMidi() const {
    return false;
}
bool CorvaneProcessor::producesMidi() const {
    return false;
}
bool CorvaneProcessor::supportsMPE() const {
    return false;
}
bool CorvaneProcessor::isMidiEffect() const {
    return false;
}

juce::AudioProcessorEditor* CorvaneProcessor::createEditor() {
    return new CorvaneEditor(*this, parameters, decayCurves);
}

bool CorvaneProcessor::hasEditor() const {
    return true;
}

int CorvaneProcessor::getNumPrograms() {
    return kSpaceCount;
}

int CorvaneProcessor::getCurrentProgram() {
    return parameters.space.get();
}

void CorvaneProcessor::setCurrentProgram(int index) {
    if (!isValidSpaceIndex(index))
        return;
    parameters.space.set(index);
}

const juce::String CorvaneProcessor::getProgramName(int index) {
    return spaceProgramName(index);
}

void CorvaneProcessor::changeProgramName(int, const juce::String&) {}

bool CorvaneProcessor::isBusesLayoutSupported(const BusesLayout& layouts) const {
    const auto input = layouts.getMainInputChannelSet();
    return layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo() &&
           (input == juce::AudioChannelSet::stereo() || input == juce::AudioChannelSet::mono());
}

RenderRequest CorvaneProcessor::makeRenderRequest() const {
    auto request = corvane::makeRenderRequest(parameters, currentSampleRate, getTotalNumInputChannels());
    if (customRoom) {
        // Copying the pointer counts a reference, without a lock or an allocation.
        request.room = customRoom;
        request.modelVersion = ModelVersion::current;
    }
    return request;
}

void CorvaneProcessor::setCustomRoom(std::shared_ptr<const RoomRender> room) {
    jassert(!isThreadRunning());
    customRoom = std::move(room);
}

}  // namespace corvane

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() {
    return new corvane::CorvaneProcessor();
}
