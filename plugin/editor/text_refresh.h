#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace corvane {

/// Refreshes the editor's texts and pictures on the message thread. A text
/// that depends on another parameter, or on the space the audio thread last
/// published, changes without its own value changing: nothing would repaint
/// it, so the refresh compares every text often and redraws the changed ones.
class TextRefresh : private juce::Timer {
public:
    /// Often enough that a changed text shows within 100 ms.
    static constexpr int intervalMs = 40;

    explicit TextRefresh(std::function<void()> refreshAll);
    ~TextRefresh() override;

private:
    void timerCallback() override;

    std::function<void()> refreshAll;
};

}  // namespace corvane
