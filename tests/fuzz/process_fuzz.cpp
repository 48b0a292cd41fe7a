#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "plugin/processor.h"

// Sets every parameter from the fuzz bytes, then plays a few blocks of noise:
// the output must stay finite whatever the settings.

namespace {

constexpr double kSampleRate = 48000.0;
constexpr int kBlockSize = 512;
constexpr int kBlocks = 4;

struct Rig {
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    corvane::CorvaneProcessor processor;
    juce::AudioBuffer<float> buffer{2, kBlockSize};
    juce::MidiBuffer midi;
    juce::Random random{1};

    Rig() { processor.prepareToPlay(kSampleRate, kBlockSize); }
};

Rig& rig() {
    static Rig* instance = [] {
        auto* created = new Rig;
        // Torn down before the framework's own statics, which the rig brought up.
        std::atexit([] { delete instance; });
        return created;
    }();
    return *instance;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto& r = rig();
    const auto& parameters = r.processor.getParameters();
    // Two bytes per parameter, as a normalised value; missing bytes leave it as it is.
    std::size_t offset = 0;
    for (auto* parameter : parameters) {
        if (offset + 2 > size)
            break;
        const auto raw = static_cast<unsigned>(data[offset] | (data[offset + 1] << 8));
        parameter->setValueNotifyingHost(static_cast<float>(raw) / 65535.0f);
        offset += 2;
    }
    // The rest chooses the input level, from silence to a hot signal.
    const float level = offset < size ? static_cast<float>(data[offset]) / 64.0f : 0.5f;

    for (int block = 0; block < kBlocks; ++block) {
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < kBlockSize; ++i)
                r.buffer.setSample(channel, i, level * (2.0f * r.random.nextFloat() - 1.0f));
        r.processor.processBlock(r.buffer, r.midi);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < kBlockSize; ++i)
                if (!std::isfinite(r.buffer.getSample(channel, i)))
                    std::abort();
    }
    return 0;
}
