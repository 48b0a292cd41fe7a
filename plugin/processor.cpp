#include "plugin/processor.h"

#include <cmath>

#include "catalogue/spaces.h"
#include "parameters/ids.h"
#include "plugin/editor/corvane_editor.h"

namespace corvane {

namespace {
constexpr int threadStopTimeoutMs = 4000;
}

CorvaneProcessor::CorvaneProcessor()
    : juce::AudioProcessor(BusesProperties()
                               .withInput("Input", juce::AudioChannelSet::stereo(), true)
                               .withOutput("Output", juce::AudioChannelSet::stereo(), true)),
      juce::Thread("Corvane render"),
      parameters(*this, nullptr, "CORVANE",
                 createParameterLayout({spaceIndexCell, roomSizeCell, decayCell, tempoCell})) {}

CorvaneProcessor::~CorvaneProcessor() {
    stopRenderThread();
}

void CorvaneProcessor::stopRenderThread() {
    // Wake a waiting loop at once instead of letting it sit out its wait; a
    // render in progress sees the exit too and is abandoned.
    signalThreadShouldExit();
    renderEvent.signal();
    stopThread(threadStopTimeoutMs);
}

const juce::String CorvaneProcessor::getName() const {
    return "Corvane";
}

void CorvaneProcessor::prepareToPlay(double sampleRate, int maximumBlockSize) {
    stopRenderThread();

    currentSampleRate = sampleRate;
    currentBlockSize = maximumBlockSize;
    const juce::dsp::ProcessSpec spec{sampleRate, static_cast<juce::uint32>(std::max(maximumBlockSize, 1)),
                                      2};
    for (int set = 0; set < 2; ++set) {
        mainEngines[set].prepare(spec);
        leftSourceEngines[set].prepare(spec);
        rightSourceEngines[set].prepare(spec);
    }

    centreFeed.setSize(2, maximumBlockSize);
    leftFeed.setSize(2, maximumBlockSize);
    rightFeed.setSize(2, maximumBlockSize);
    monoBlend.assign(static_cast<std::size_t>(std::max(maximumBlockSize, 0)), 0.0f);

    for (int set = 0; set < 2; ++set) {
        setHasTwoSources[set] = false;
        setGain[set] = 1.0f;
    }
    monoDetected = false;
    monoSamples = 0;
    monoBlendValue = 0.0f;
    monoBlendStep = static_cast<float>(1.0 / std::max(0.05 * sampleRate, 1.0));

    deviceStage.prepare(sampleRate);
    lastDeviceIndex = -1;

    wetStages.prepare(spec);
    dryWetMixer.prepare(spec);
    dryWetMixer.setMixingRule(juce::dsp::DryWetMixingRule::linear);

    preDelayLine.prepare(spec);
    preDelayLine.setMaximumDelayInSamples(static_cast<int>(0.3 * sampleRate) + 8);
    preDelayLine.reset();

    wetBuffer.setSize(2, maximumBlockSize);
    nextWetBuffer.setSize(2, maximumBlockSize);

    for (auto* smoother : {&outputGainSmoother, &mixSmoother, &preDelaySmoother})
        smoother->reset(sampleRate, 0.05);

    crossfadeStep = static_cast<float>(1.0 / std::max(0.12 * sampleRate, 1.0));

    renderCache.clear();
    cacheClock = 0;
    hasLoadedIr = false;
    crossfadeCorrelation = 0.0f;
    currentSet = 0;
    nextSet = 1;
    crossfading = false;
    crossfadePosition = 1.0f;
    newIrReady = false;
    waitingForNewIr = false;
    crossfadeActive = false;
    waitBlocks = 0;
    spaceSelection.reset();

    maxWaitBlocks =
        std::max(4, static_cast<int>(std::ceil(2.0 * sampleRate / std::max(maximumBlockSize, 1))));

    const auto request = makeRenderRequest();
    const auto* entry = renderResponse(request, [] { return false; });
    installResponse(*entry, nullptr);
    waitForLoad();
    decayCurves.publish(measureDecayCurves(entry->response, entry->request.sampleRate));
    lastRenderedRequest = request;
    lastRequestedRequest = request;

    startThread(juce::Thread::Priority::low);
}

void CorvaneProcessor::releaseResources() {
    stopRenderThread();
    for (int set = 0; set < 2; ++set) {
        mainEngines[set].reset();
        leftSourceEngines[set].reset();
        rightSourceEngines[set].reset();
    }
    dryWetMixer.reset();
    wetStages.resetFilters();
    preDelayLine.reset();
}

double CorvaneProcessor::getTailLengthSeconds() const {
    return tailLengthSeconds.load();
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
    return static_cast<int>(parameters.getRawParameterValue(ids::scene)->load());
}

void CorvaneProcessor::setCurrentProgram(int index) {
    if (!isValidSpaceIndex(index))
        return;
    setParameterValue(ids::scene, static_cast<float>(index));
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
    return corvane::makeRenderRequest(parameters, currentSampleRate, getTotalNumInputChannels());
}

void CorvaneProcessor::setParameterValue(const char* id, float value) {
    if (auto* parameter = parameters.getParameter(id))
        parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
}

}  // namespace corvane

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() {
    return new corvane::CorvaneProcessor();
}
