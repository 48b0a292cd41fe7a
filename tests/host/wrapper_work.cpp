#include "host/wrapper_work.h"

#include <algorithm>
#include <iterator>
#include <string>

namespace corvane::host {

namespace {

struct WrapperLock {
    /// The function that takes the lock.
    const char* taker;
    /// A frame the lock is reached through, which places it in the wrapper.
    const char* through;
};

// Each lock named, with why it is taken and where.
constexpr WrapperLock wrapperLocks[] = {
    // The framework's VST3 client (in the bundle) holds the processor's
    // callback lock around processBlock, as each of its plug-in wrappers does,
    // so that suspendProcessing() on another thread waits for the block.
    {"void juce::JuceVST3Component::processAudio<", "juce::JuceVST3Component::process("},
    // The same client, before processBlock, gives the host's automation from
    // the processing data to the parameters: each change reaches the
    // parameter's listeners and the processor's under their listener locks...
    {"juce::AudioProcessorParameter::sendValueChangedMessageToListeners", "juce::setValueAndNotifyIfChanged"},
    // ...the value tree state's adapter among them, which calls its own
    // listeners under its list's lock.
    {"juce::AudioProcessorValueTreeState::ParameterAdapter::parameterValueChanged",
     "juce::setValueAndNotifyIfChanged"},
    // The same two where the compiler has folded the client's helper into the
    // function that reads the changes (the sanitizer builds, at -O1).
    {"juce::AudioProcessorParameter::sendValueChangedMessageToListeners",
     "juce::JuceVST3Component::processParameterChanges"},
    {"juce::AudioProcessorValueTreeState::ParameterAdapter::parameterValueChanged",
     "juce::JuceVST3Component::processParameterChanges"},
    // The test's host (the framework's VST3 hosting) locks its queues of
    // parameter changes as it hands them to the plug-in and takes them back...
    {"juce::VST3PluginInstance::associateWith", "juce::VST3PluginInstance::processAudio<"},
    // ...and the plug-in's list of MIDI output events as it reads it.
    {"juce::MidiEventList::toMidiBuffer", "juce::VST3PluginInstance::processAudio<"},
    // The same two where the compiler has not folded the lists' own
    // functions into them.
    {"juce::Array<Steinberg::Vst::Event, juce::CriticalSection, 0>::clearQuick",
     "juce::VST3PluginInstance::associateWith"},
    {"juce::MidiEventList::getEventCount", "juce::MidiEventList::toMidiBuffer"},
};

bool startsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

}  // namespace

bool isPluginAllocation(const testing::AllocationSite& site) {
    // The dynamic loader allocates a thread's copy of the bundle's
    // thread-local variables once per thread, when the framework's wrapper
    // first touches one.
    if (!site.frames.empty() && site.frames.front().file.find("/ld-linux") != std::string::npos)
        return false;
    return std::any_of(site.frames.begin(), site.frames.end(),
                       [](const auto& frame) { return frame.file.ends_with("/Corvane.so"); });
}

bool isWrapperLockAroundProcessBlock(const testing::LockSite& site) {
    if (site.stack.find("corvane::CorvaneProcessor::processBlock") != std::string::npos)
        return false;
    return std::any_of(std::begin(wrapperLocks), std::end(wrapperLocks), [&](const WrapperLock& lock) {
        return startsWith(site.taker, lock.taker) && site.stack.find(lock.through) != std::string::npos;
    });
}

}  // namespace corvane::host
