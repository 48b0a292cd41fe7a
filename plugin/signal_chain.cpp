#include <algorithm>
#include <cmath>

#include "catalogue/spaces.h"
#include "parameters/ids.h"
#include "plugin/pre_delay.h"
#include "plugin/processor.h"

namespace corvane {

void CorvaneProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) {
    juce::ScopedNoDenormals noDenormals;
    const int piece = wetBuffer.getNumSamples();
    const int n = buffer.getNumSamples();
    // Before the first prepareToPlay there is nothing to play the audio through.
    if (piece == 0)
        return;
    if (n > piece) {
        // Every stage sees at most the prepared block size.
        for (int start = 0; start < n; start += piece) {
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
    auto raw = [this](const char* id) { return parameters.getRawParameterValue(id)->load(); };

    // A mono input reaches every output channel.
    for (int channel = numIns; channel < numOuts; ++channel)
        buffer.copyFrom(channel, 0, buffer, 0, 0, n);

    const int stereoMode = effectiveStereoInputMode(raw(ids::stereoinput), raw(ids::modelversion));
    if (numIns >= 2 && stereoMode == 2) {
        double mid = 0.0, side = 0.0;
        const float* left = buffer.getReadPointer(0);
        const float* right = buffer.getReadPointer(1);
        for (int i = 0; i < n; ++i) {
            const double l = static_cast<double>(left[i]);
            const double r = static_cast<double>(right[i]);
            const double sum = l + r;
            const double difference = l - r;
            mid += sum * sum;
            side += difference * difference;
        }
        if (mid > n * 4e-9) {
            if (side < mid * 1e-6) {
                monoSamples += n;
                if (monoSamples >= static_cast<int>(currentSampleRate * 0.05))
                    monoDetected = true;
            } else if (side > mid * 1e-5) {
                monoSamples = 0;
                monoDetected = false;
            }
        }
    }

    const float blendTarget = monoDetected ? 1.0f : 0.0f;
    for (int i = 0; i < n; ++i) {
        if (monoBlendValue < blendTarget)
            monoBlendValue = std::min(blendTarget, monoBlendValue + monoBlendStep);
        else if (monoBlendValue > blendTarget)
            monoBlendValue = std::max(blendTarget, monoBlendValue - monoBlendStep);
        monoBlend[static_cast<std::size_t>(i)] = monoBlendValue;
    }

    const auto request = makeRenderRequest();
    if (!(request == lastRequestedRequest)) {
        lastRequestedRequest = request;
        renderRequested = true;
        renderEvent.signal();
    }

    const int space = static_cast<int>(raw(ids::scene));
    spaceIndexCell->store(space);
    roomSizeCell->store(raw(ids::size));
    decayCell->store(raw(ids::decay));
    syncSpaceSelection();
    if (n == 0)
        return;

    // The render thread hands over one response at a time and loads the next
    // only once this one is no longer waited for: the wait is marked before
    // the hand-over is cleared.
    if (newIrReady.load()) {
        waitingForNewIr = true;
        waitBlocks = 0;
        newIrReady = false;
    }

    mixSmoother.setTargetValue(raw(ids::mix));
    outputGainSmoother.setTargetValue(juce::Decibels::decibelsToGain(raw(ids::output)));

    if (auto* head = getPlayHead())
        if (const auto position = head->getPosition())
            if (const auto bpm = position->getBpm(); bpm.hasValue() && *bpm > 0.0)
                tempoCell->store(static_cast<float>(*bpm));

    const float preDelayMs =
        preDelayMilliseconds(static_cast<int>(raw(ids::predelaysync)), raw(ids::predelay), tempoCell->load());
    preDelaySmoother.setTargetValue(static_cast<float>(currentSampleRate) * preDelayMs * 0.001f);

    dryWetMixer.setWetMixProportion(mixSmoother.getTargetValue());
    dryWetMixer.pushDrySamples(juce::dsp::AudioBlock<float>(buffer));

    wetBuffer.copyFrom(0, 0, buffer, 0, 0, n);
    wetBuffer.copyFrom(1, 0, buffer, std::min(1, numIns - 1), 0, n);
    if (numIns >= 2 && stereoMode == 1) {
        wetBuffer.addFrom(0, 0, wetBuffer, 1, 0, n);
        wetBuffer.applyGain(0, 0, n, 0.5f);
        wetBuffer.copyFrom(1, 0, wetBuffer, 0, 0, n);
    }

    const int device = request.modelVersion == 1 ? 0 : spaceRow(std::clamp(space, 0, kSpaceCount - 1)).device;
    if (device != lastDeviceIndex) {
        lastDeviceIndex = device;
        deviceStage.setDevice(device);
    }
    if (deviceStage.currentDevice() > 0)
        deviceStage.process(wetBuffer.getArrayOfWritePointers(), 2, n);

    if (preDelaySmoother.getTargetValue() > 0.5f || preDelaySmoother.isSmoothing()) {
        float* left = wetBuffer.getWritePointer(0);
        float* right = wetBuffer.getWritePointer(1);
        for (int i = 0; i < n; ++i) {
            preDelayLine.setDelay(preDelaySmoother.getNextValue());
            preDelayLine.pushSample(0, left[i]);
            left[i] = preDelayLine.popSample(0);
            preDelayLine.pushSample(1, right[i]);
            right[i] = preDelayLine.popSample(1);
        }
    } else {
        preDelaySmoother.skip(n);
    }

    const bool bothSets = crossfading || waitingForNewIr;
    if (bothSets) {
        nextWetBuffer.copyFrom(0, 0, wetBuffer, 0, 0, n);
        nextWetBuffer.copyFrom(1, 0, wetBuffer, 1, 0, n);
    }
    convolveWithSet(currentSet.load(), wetBuffer, n);
    if (bothSets)
        convolveWithSet(nextSet.load(), nextWetBuffer, n);
    switchEngineSets(n);

    WetStageSettings wetSettings;
    wetSettings.characterDrive = request.modelVersion == 0 ? characterDrive(raw(ids::character), space) : 0.0;
    wetSettings.freeze = raw(ids::freeze) > 0.5f;
    wetSettings.tailModulation = raw(ids::tailmod);
    wetSettings.tailModulationRate = raw(ids::tailmodrate);
    wetSettings.lowCut = raw(ids::lowcut);
    wetSettings.highCut = raw(ids::highcut);
    wetSettings.width = raw(ids::width);
    wetSettings.crossfeed = raw(ids::crossfeed);
    wetSettings.duck = raw(ids::duck);
    wetSettings.duckThreshold = raw(ids::duckthreshold);
    wetSettings.duckRelease = raw(ids::duckrelease);
    auto wet = juce::dsp::AudioBlock<float>(wetBuffer).getSubBlock(0, static_cast<std::size_t>(n));
    // The host buffer's input channels still hold the dry input here.
    const juce::dsp::AudioBlock<const float> dryInput(
        buffer.getArrayOfReadPointers(), static_cast<std::size_t>(numIns), static_cast<std::size_t>(n));
    wetStages.process(wet, dryInput, wetSettings);
    dryWetMixer.mixWetSamples(wet);

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        buffer.copyFrom(channel, 0, wetBuffer, std::min(channel, 1), 0, n);

    for (int i = 0; i < n; ++i) {
        const float gain = outputGainSmoother.getNextValue();
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            buffer.getWritePointer(channel)[i] *= gain;
    }
}

void CorvaneProcessor::convolveWithSet(int set, juce::AudioBuffer<float>& block, int n) {
    const auto convolve = [n](Convolution& engine, juce::AudioBuffer<float>& signal) {
        auto view = juce::dsp::AudioBlock<float>(signal).getSubBlock(0, static_cast<std::size_t>(n));
        engine.process(juce::dsp::ProcessContextReplacing<float>(view));
    };

    if (!setHasTwoSources[set].load()) {
        convolve(mainEngines[set], block);
        return;
    }

    const float* left = block.getReadPointer(0);
    const float* right = block.getReadPointer(1);
    for (int channel = 0; channel < 2; ++channel) {
        leftFeed.copyFrom(channel, 0, left, n);
        rightFeed.copyFrom(channel, 0, right, n);
        float* centre = centreFeed.getWritePointer(channel);
        for (int i = 0; i < n; ++i)
            centre[i] = (left[i] + right[i]) * 0.5f;
    }
    convolve(leftSourceEngines[set], leftFeed);
    convolve(rightSourceEngines[set], rightFeed);
    convolve(mainEngines[set], centreFeed);

    const float gain = setGain[set].load();
    for (int channel = 0; channel < 2; ++channel) {
        float* out = block.getWritePointer(channel);
        const float* fromLeft = leftFeed.getReadPointer(channel);
        const float* fromRight = rightFeed.getReadPointer(channel);
        const float* fromCentre = centreFeed.getReadPointer(channel);
        for (int i = 0; i < n; ++i) {
            const float m = monoBlend[static_cast<std::size_t>(i)];
            out[i] = (1.0f - m) * gain * (fromLeft[i] + fromRight[i]) + m * fromCentre[i];
        }
    }
}

void CorvaneProcessor::switchEngineSets(int n) {
    if (crossfading) {
        const float r = std::clamp(crossfadeCorrelation, -0.95f, 1.0f);
        float* current = wetBuffer.getWritePointer(0);
        float* currentRight = wetBuffer.getWritePointer(1);
        const float* next = nextWetBuffer.getReadPointer(0);
        const float* nextRight = nextWetBuffer.getReadPointer(1);
        for (int i = 0; i < n; ++i) {
            crossfadePosition = std::min(1.0f, crossfadePosition + crossfadeStep);
            const float angle = crossfadePosition * 1.5707964f;
            const float c = std::cos(angle);
            const float s = std::sin(angle);
            // Keeps the power constant for two responses correlated by r.
            const float k = 1.0f / std::sqrt(std::max(2.0f * r * c * s + 1.0f, 0.05f));
            current[i] = k * (s * next[i] + c * current[i]);
            currentRight[i] = k * (s * nextRight[i] + c * currentRight[i]);
        }
        if (crossfadePosition >= 1.0f) {
            crossfading = false;
            currentSet = nextSet.load();
            crossfadeActive = false;
        }
        return;
    }

    if (!waitingForNewIr)
        return;
    const int next = nextSet.load();
    if (enginesOfSetReport(next, expectedIrLength.load())) {
        crossfadeActive = true;
        waitingForNewIr = false;
        crossfading = true;
        crossfadePosition = 0.0f;
        crossfadeCorrelation = irCorrelation.load();
    } else if (++waitBlocks > maxWaitBlocks) {
        // The response stays in the next set unheard; the current one plays on.
        waitingForNewIr = false;
    }
}

void CorvaneProcessor::syncSpaceSelection() {
    spaceSelection.sync(parameters);
}

}  // namespace corvane
