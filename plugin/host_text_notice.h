#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>

namespace corvane {

/// Tells the host, from the message thread, that the parameter texts changed
/// after the audio thread has published a new space: the room texts ("Room
/// size", "Decay", "Distance", "Room info", "Space in category") read that
/// space. The audio thread only stores the space; it never calls the host.
class HostTextNotice : private juce::Timer {
public:
    /// Looks at the space often enough that the host hears within 100 ms.
    static constexpr int intervalMs = 50;

    HostTextNotice(juce::AudioProcessor& processor, std::shared_ptr<const std::atomic<int>> spaceCell);
    ~HostTextNotice() override;

private:
    void timerCallback() override;

    juce::AudioProcessor& processor;
    std::shared_ptr<const std::atomic<int>> spaceCell;
    int noticedSpace;
};

}  // namespace corvane
