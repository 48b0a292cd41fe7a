#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "plugin/processor.h"

// Feeds arbitrary bytes to the state restore: nothing may crash, and every
// parameter must hold a finite value within its range afterwards.

namespace {

struct Rig {
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    corvane::CorvaneProcessor processor;
};

corvane::CorvaneProcessor& processor() {
    static Rig* rig = [] {
        auto* created = new Rig;
        // Torn down before the framework's own statics, which the rig brought up.
        std::atexit([] { delete rig; });
        return created;
    }();
    return rig->processor;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto& plugin = processor();
    plugin.setStateInformation(data, static_cast<int>(size));

    for (auto* parameter : plugin.getParameters()) {
        const float value = parameter->getValue();
        if (!std::isfinite(value) || value < 0.0f || value > 1.0f)
            std::abort();
    }
    juce::MemoryBlock saved;
    plugin.getStateInformation(saved);
    if (saved.isEmpty())
        std::abort();
    return 0;
}
