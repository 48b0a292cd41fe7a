/*
 * Renders audio through the plug-in's processor without a host, in the manner of a host's offline
 * mixdown. readSavedState turns a saved file into the binary state that applySettings restores
 * before it sets single parameter values. processOffline prepares the processor for the input's
 * layout, rate and block size, then pulls input blocks from a source callback and hands stereo
 * output to a sink until the tail has played. processBuffer wraps it for an in-memory buffer, with
 * lambdas that track read and write positions.
 */
#include "tools/corvane/offline_processing.h"

#include <cmath>

#include "parameters/space_selection.h"
#include "tools/corvane/audio_files.h"
#include "tools/corvane/command_line.h"
#include "tools/corvane/parameter_values.h"

namespace corvane::cli {

juce::MemoryBlock readSavedState(const juce::File& file) {
    const std::string name = quotedPath(file);
    if (!file.existsAsFile())
        throw InputError(name + " does not exist");
    juce::MemoryBlock data;
    if (!file.loadFileAsData(data))
        throw InputError(name + " cannot be read");

    // The binary blob is tried first and XML text second; either way the result is re-encoded as a
    // binary blob, so callers get one format.
    std::unique_ptr<juce::XmlElement> xml =
        juce::AudioProcessor::getXmlFromBinary(data.getData(), static_cast<int>(data.getSize()));
    if (xml == nullptr)
        xml = juce::parseXML(data.toString());
    if (xml == nullptr || !xml->hasTagName("CORVANE"))
        throw InputError(name + " is not a state saved by Corvane");
    juce::MemoryBlock state;
    juce::AudioProcessor::copyXmlToBinary(*xml, state);
    return state;
}

void applySettings(CorvaneProcessor& processor, const ProcessorSettings& settings) {
    if (settings.state)
        processor.setStateInformation(settings.state->getData(), static_cast<int>(settings.state->getSize()));

    auto& parameters = processor.getParameterState();
    SpaceSelection selection;
    // The selection is synced against the restored state before the values are set and again
    // afterwards, so the second sync runs on the parameters as the values left them.
    selection.sync(processor.getParameterSet());
    for (const auto& [id, value] : settings.values)
        setParameterFromText(parameters, id, value);
    selection.sync(processor.getParameterSet());
}

std::int64_t processOffline(CorvaneProcessor& processor, const OfflineInput& input, const BlockSource& source,
                            const BlockSink& sink, const ProgressReport& report) {
    const auto inputSet =
        input.channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add(inputSet);
    layout.outputBuses.add(juce::AudioChannelSet::stereo());
    // A count other than 1 asks for stereo input; the processor's refusal becomes an input error.
    if (!processor.setBusesLayout(layout))
        throw InputError("the reverb takes mono or stereo input, not " + std::to_string(input.channels) +
                         " channels");

    // Non-realtime mode and the rate and block size are set before prepareToPlay, which uses them.
    processor.setNonRealtime(true);
    processor.setRateAndBufferSizeDetails(input.sampleRate, input.blockSize);
    processor.prepareToPlay(input.sampleRate, input.blockSize);

    // The tail is rounded up; for example, 2.5 s at 48000 Hz adds 120000 samples.
    const auto tail =
        static_cast<std::int64_t>(std::ceil(processor.getTailLengthSeconds() * input.sampleRate));
    const std::int64_t total = input.length + tail;
    juce::AudioBuffer<float> buffer(2, input.blockSize);
    juce::MidiBuffer midi;
    for (std::int64_t position = 0; position < total; position += input.blockSize) {
        // The last block is shorter: a total of 1000 with blocks of 512 gives 512 then 488.
        const int count = static_cast<int>(std::min<std::int64_t>(input.blockSize, total - position));
        // The block reuses the one buffer's memory with only count samples, so no block allocates.
        juce::AudioBuffer<float> block(buffer.getArrayOfWritePointers(), 2, count);
        // Cleared first, so any channel the input does not fill, and any samples past the input's
        // end, enter the processor as silence.
        block.clear();
        if (position < input.length) {
            // A block that straddles the input's end takes only the rest of the input. For
            // example, a length of 700 with blocks of 512 gives 188 input samples in the second
            // block, followed by silence.
            const int fromInput = static_cast<int>(std::min<std::int64_t>(count, input.length - position));
            juce::AudioBuffer<float> inputPart(buffer.getArrayOfWritePointers(), input.channels, fromInput);
            source(inputPart, fromInput);
        }
        processor.processBlock(block, midi);
        sink(block, count);
        if (report)
            report(count, total);
    }
    processor.releaseResources();
    return total;
}

juce::AudioBuffer<float> processBuffer(CorvaneProcessor& processor, const juce::AudioBuffer<float>& input,
                                       double sampleRate, int blockSize) {
    juce::AudioBuffer<float> output;
    std::int64_t read = 0, written = 0;
    const auto source = [&](juce::AudioBuffer<float>& block, int numSamples) {
        for (int channel = 0; channel < block.getNumChannels(); ++channel)
            block.copyFrom(channel, 0, input, channel, static_cast<int>(read), numSamples);
        read += numSamples;
    };
    const auto sink = [&](const juce::AudioBuffer<float>& block, int numSamples) {
        // The output at least doubles when it grows, so growth is amortised; for example, 1024
        // written with 512 more to add grows to 2048, not 1536.
        if (output.getNumSamples() < written + numSamples)
            output.setSize(2, static_cast<int>(std::max<std::int64_t>(written + numSamples, 2 * written)),
                           true);
        for (int channel = 0; channel < 2; ++channel)
            output.copyFrom(channel, static_cast<int>(written), block, channel, 0, numSamples);
        written += numSamples;
    };
    processOffline(processor,
                   {.channels = input.getNumChannels(),
                    .sampleRate = sampleRate,
                    .blockSize = blockSize,
                    .length = input.getNumSamples()},
                   source, sink);
    // Trims the doubled capacity back to the samples written while keeping their contents.
    output.setSize(2, static_cast<int>(written), true);
    return output;
}

}  // namespace corvane::cli
