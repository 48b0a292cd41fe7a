#include "plugin/processor.h"

#include "catalogue/spaces.h"
#include "parameters/ids.h"

namespace corvane {

CorvaneProcessor::CorvaneProcessor()
    : juce::AudioProcessor(BusesProperties()
                               .withInput("Input", juce::AudioChannelSet::stereo(), true)
                               .withOutput("Output", juce::AudioChannelSet::stereo(), true)),
      parameters(*this, nullptr, "CORVANE",
                 createParameterLayout({spaceIndexCell, roomSizeCell, decayCell, tempoCell})) {}

CorvaneProcessor::~CorvaneProcessor() = default;

const juce::String CorvaneProcessor::getName() const {
    return "Corvane";
}

void CorvaneProcessor::prepareToPlay(double sampleRate, int maximumBlockSize) {
    currentSampleRate = sampleRate;
    currentBlockSize = maximumBlockSize;
}

void CorvaneProcessor::releaseResources() {}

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
    return new juce::GenericAudioProcessorEditor(*this);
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

void CorvaneProcessor::setParameterValue(const char* id, float value) {
    if (auto* parameter = parameters.getParameter(id))
        parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
}

}  // namespace corvane

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() {
    return new corvane::CorvaneProcessor();
}
