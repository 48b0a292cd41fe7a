/*
 * Runs the plugin's audio path, block by block, on the audio thread. processBlock cuts the host
 * block into pieces no longer than the prepared wet buffer, and processPiece takes each piece from
 * input clean-up through the render request, the set switch and the engine sets, the wet stages
 * and the dry/wet mix, to the output gain. The render thread is told of a changed request through
 * renderRequested and renderWake. The set switch's calls keep a fixed order in each piece:
 * beginBlock, then awaitLoadedSet inside convolve, then splitInput before the sets run and
 * mixOutputs after them.
 */
#include <algorithm>

#include "catalogue/spaces.h"
#include "plugin/pre_delay.h"
#include "plugin/processor.h"

namespace corvane {

// The prepared size is read from the wet buffer's length, so a buffer never prepared has length 0
// and nothing is played.
void CorvaneProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) {
    juce::ScopedNoDenormals noDenormals;
    const int piece = wetBuffer.getNumSamples();
    const int n = buffer.getNumSamples();
    if (playsDry()) {
        // Preparing failed: the input passes as it came, a mono one to both sides.
        for (int channel = std::max(1, getTotalNumInputChannels()); channel < buffer.getNumChannels();
             ++channel)
            buffer.copyFrom(channel, 0, buffer, 0, 0, n);
        return;
    }
    // Before the first prepareToPlay there is nothing to play the audio through.
    if (piece == 0)
        return;
    if (n > piece) {
        // Every stage sees at most the prepared block size.
        for (int start = 0; start < n; start += piece) {
            // This buffer refers to the host's channel data from start onward, so each piece is
            // processed in place. For example, 1000 samples with a piece of 512 run as 512 and
            // then 488.
            juce::AudioBuffer<float> part(buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start,
                                          std::min(piece, n - start));
            processPiece(part);
        }
        return;
    }
    processPiece(buffer);
}

void CorvaneProcessor::processPiece(juce::AudioBuffer<float>& buffer) {
    const int n = buffer.getNumSamples();
    const int numIns = std::max(1, getTotalNumInputChannels());
    const int numOuts = getTotalNumOutputChannels();

    // Non-finite samples are cleared first, so nothing downstream, neither the dry path nor the
    // mono detection, sees them.
    clearNonFinite(buffer, numIns, n);
    // A mono input reaches every output channel.
    for (int channel = numIns; channel < numOuts; ++channel)
        buffer.copyFrom(channel, 0, buffer, 0, 0, n);

    const StereoInput stereoInput =
        effectiveStereoInput(parameters.stereoInput.get(), parameters.modelVersion.get());
    monoDetection.process(buffer, n, numIns >= 2 && stereoInput == StereoInput::twoStageSources);

    const auto request = makeRenderRequest();
    requestResponse(request);
    // Offline, the block waits for the response it has just requested, so a bounce hears the
    // settings it was rendered with.
    if (isNonRealtime())
        awaitRequestedResponse();
    const int space = parameters.space.get();
    spaceIndexCell->store(space);
    roomSizeCell->store(parameters.roomSize.get());
    decayCell->store(parameters.decay.get());
    // The request and the cells are still updated for an empty block; only the audio work is
    // skipped.
    if (n == 0)
        return;

    setSwitch.beginBlock();

    mixSmoother.setTargetValue(parameters.mix.get());
    outputGainSmoother.setTargetValue(juce::Decibels::decibelsToGain(parameters.output.get()));
    if (auto* head = getPlayHead())
        if (const auto position = head->getPosition())
            if (const auto bpm = position->getBpm(); bpm.hasValue() && *bpm > 0.0)
                tempoCell->store(static_cast<float>(*bpm));

    dryWetMixer.setWetMixProportion(mixSmoother.getTargetValue());

    const SpaceRow& heard = heardRow(request, space);
    const float preDelayMs =
        preDelayMilliseconds(parameters.preDelaySync.get(), parameters.preDelay.get(), tempoCell->load());
    // For example, 20 ms at 48000 Hz gives 960 samples.
    const float preDelaySamples = static_cast<float>(currentSampleRate) * preDelayMs * 0.001f;
    const auto wetSettings = wetStageSettings(request, heard);
    idling.watchBlock(buffer, numIns, n, mixSmoother.getTargetValue(), preDelaySamples);
    // On a silent rest the host buffer is cleared and the dry/wet mixer gets no dry samples for
    // this piece.
    if (restOnSilence(buffer, wetSettings, n))
        return;

    dryWetMixer.pushDrySamples(juce::dsp::AudioBlock<float>(buffer));
    takeWetInput(buffer, numIns, stereoInput, n);
    voiceDevice(request, heard, n);
    idling.watchPreDelayInput(wetBuffer, n);
    preDelay.process(wetBuffer, n, preDelaySamples);
    convolve(n);
    runWetStages(buffer, wetSettings, numIns, n);
    dryWetMixer.mixWetSamples(
        juce::dsp::AudioBlock<float>(wetBuffer).getSubBlock(0, static_cast<std::size_t>(n)));

    // Output channel 0 takes wet channel 0, and every channel from 1 on takes wet channel 1.
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        buffer.copyFrom(channel, 0, wetBuffer, std::min(channel, 1), 0, n);
    applyOutputGain(buffer, n);
}

void CorvaneProcessor::requestResponse(const RenderRequest& request) {
    if (request == lastRequestedRequest)
        return;
    lastRequestedRequest = request;
    // The exchange signals only when the flag was false, so repeated requests before the render
    // thread takes one up give a single wake.
    ++requestsMade;
    // One wake per request the render thread has not taken up yet.
    if (!renderRequested.exchange(true))
        renderWake.signal();
}

void CorvaneProcessor::takeWetInput(const juce::AudioBuffer<float>& buffer, int numIns,
                                    StereoInput stereoInput, int n) {
    wetBuffer.copyFrom(0, 0, buffer, 0, 0, n);
    // With one input channel, std::min(1, 0) picks channel 0, so both wet channels hold the mono
    // input.
    wetBuffer.copyFrom(1, 0, buffer, std::min(1, numIns - 1), 0, n);
    // Folding averages the two sides, (L + R) / 2, into both wet channels.
    if (numIns >= 2 && stereoInput == StereoInput::foldedToCentre) {
        wetBuffer.addFrom(0, 0, wetBuffer, 1, 0, n);
        wetBuffer.applyGain(0, 0, n, 0.5f);
        wetBuffer.copyFrom(1, 0, wetBuffer, 0, 0, n);
    }
}

const SpaceRow& CorvaneProcessor::heardRow(const RenderRequest& request, int space) {
    // An out-of-range space parameter is clamped into the catalogue's rows; a room of the user's
    // own uses its own row.
    return request.room ? request.room->row : spaceRow(std::clamp(space, 0, kSpaceCount - 1));
}

void CorvaneProcessor::voiceDevice(const RenderRequest& request, const SpaceRow& heard, int n) {
    // The legacy model always runs device 0, and device 0 is never processed below.
    const int device = request.modelVersion == ModelVersion::legacy ? 0 : heard.device;
    // setDevice is called only when the device changes, not on every block.
    if (device != lastDeviceIndex) {
        lastDeviceIndex = device;
        deviceStage.setDevice(device);
    }
    if (deviceStage.currentDevice() > 0)
        deviceStage.process(wetBuffer.getArrayOfWritePointers(), 2, n);
}

bool CorvaneProcessor::restOnSilence(juce::AudioBuffer<float>& buffer, const WetStageSettings& settings,
                                     int n) {
    const int current = setSwitch.currentSet();
    // A set that rings sounds; a switch pending moves things on.
    const bool stagesAtRest = !setSwitch.handOver.idleSetInUse() && !setSwitch.feedsBothSets() &&
                              engineSets.atRest(current) && wetStages.atRest(settings) &&
                              !outputGainSmoother.isSmoothing();
    // Settling runs its clean-up before falling through to the same skip check as resting.
    switch (idling.next(stagesAtRest, n)) {
        case Idling::Step::working:
            return false;
        case Idling::Step::settling:
            // The sound ended long ago: what these still hold is far below
            // anything a later sound could be heard with.
            deviceStage.reset();
            wetStages.clearDecayed();
            break;
        case Idling::Step::resting:
            break;
    }
    if (!idling.skipsWork)
        return false;
    // The skip runs only for the current set, since stagesAtRest required that no other set runs.
    engineSets.skipSilence(current, n);
    wetStages.skip(n, settings);
    buffer.clear();
    return true;
}

void CorvaneProcessor::convolve(int n) {
    if (setSwitch.awaitingLoadedSet()) {
        const int loaded = setSwitch.loadedSet();
        engineSets.takeUp(loaded);
        // The current set's length is read before any switch begins, so it bounds the ring of the
        // set being left.
        setSwitch.awaitLoadedSet(engineSets.heldGeneration(loaded),
                                 engineSets.heldLength(setSwitch.currentSet()), n);
    }
    // This is read after awaitLoadedSet, so a switch that starts in this block already splits its
    // input in the same block.
    const bool bothSets = setSwitch.feedsBothSets();
    if (bothSets)
        setSwitch.splitInput(wetBuffer, otherSetWetBuffer, n);
    const float* blend = monoDetection.blend();
    engineSets.process(setSwitch.currentSet(), wetBuffer, blend, n);
    if (bothSets) {
        // The other set runs on the split input before its output is mixed in, and mixOutputs
        // relies on inputGoneFrom set by splitInput in this block.
        engineSets.process(setSwitch.otherSet(), otherSetWetBuffer, blend, n, false);
        setSwitch.mixOutputs(wetBuffer, otherSetWetBuffer, n);
    }
}

WetStageSettings CorvaneProcessor::wetStageSettings(const RenderRequest& request,
                                                    const SpaceRow& heard) const {
    WetStageSettings wetSettings;
    // Character drive applies only with the current model; the legacy model runs with a drive of
    // 0.
    wetSettings.characterDrive = request.modelVersion == ModelVersion::current
                                     ? characterDrive(parameters.character.get(), heard)
                                     : 0.0;
    wetSettings.freeze = parameters.freeze.get();
    wetSettings.tailModulation = parameters.tailModulation.get();
    wetSettings.tailModulationRate = parameters.tailModulationRate.get();
    wetSettings.lowCut = parameters.lowCut.get();
    wetSettings.highCut = parameters.highCut.get();
    wetSettings.width = parameters.width.get();
    wetSettings.crossfeed = parameters.crossfeed.get();
    wetSettings.duck = parameters.ducking.get();
    wetSettings.duckThreshold = parameters.duckingThreshold.get();
    wetSettings.duckRelease = parameters.duckingRelease.get();
    return wetSettings;
}

void CorvaneProcessor::runWetStages(const juce::AudioBuffer<float>& buffer, const WetStageSettings& settings,
                                    int numIns, int n) {
    // The wet buffer may be longer than the piece, so only its first n samples are handed on.
    auto wet = juce::dsp::AudioBlock<float>(wetBuffer).getSubBlock(0, static_cast<std::size_t>(n));
    // The host buffer's input channels still hold the dry input here.
    const juce::dsp::AudioBlock<const float> dryInput(
        buffer.getArrayOfReadPointers(), static_cast<std::size_t>(numIns), static_cast<std::size_t>(n));
    wetStages.process(wet, dryInput, settings);
}

void CorvaneProcessor::applyOutputGain(juce::AudioBuffer<float>& buffer, int n) {
    // The smoother advances once per sample, and that one gain is applied to every channel of the
    // sample.
    for (int i = 0; i < n; ++i) {
        const float gain = outputGainSmoother.getNextValue();
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            buffer.getWritePointer(channel)[i] *= gain;
    }
}

}  // namespace corvane
