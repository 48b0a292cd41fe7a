#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <vector>

#include "parameters/layout.h"

namespace corvane {

/// Tells the host when parameter texts changed while their values did not: a
/// room size names the metres of the space that plays, so a change of space
/// changes it. The audio thread publishes what those texts read (the cells);
/// on the message thread a timer compares the cells with what it saw last
/// and, when they moved, reads every parameter's text again. Only a text that
/// changed at an unchanged value is news to the host (it hears of value
/// changes on their own): then the processor reports a change of parameter
/// info, which the VST3 wrapper (with our JUCE patch) passes on as a restart
/// that makes the host read the values and their texts again.
class HostTextNotifier : private juce::Timer {
public:
    /// Often enough that a host shows a new text within a tenth of a second.
    static constexpr int intervalMs = 50;

    /// While only the tempo moves (a tempo ramp, which changes the synced
    /// pre-delay's text at every step), the texts are read again at most this
    /// often: each reading may make the host read every parameter again.
    static constexpr double tempoIntervalMs = 1000.0;

    HostTextNotifier(juce::AudioProcessor& processor, SharedCells cells);
    ~HostTextNotifier() override;

    /// Message thread: compares the cells with what it saw last, at a time in
    /// milliseconds (the timer's, or a test's), and tells the host when a
    /// text changed alone.
    void check(double nowMs);

private:
    struct Shown {
        float value = 0.0f;
        juce::String text;
    };
    using Cells = std::array<float, 5>;
    static constexpr std::size_t tempoIndex = 3;

    void timerCallback() override;
    Cells readCells() const;
    /// Reads every text again; true when one changed at an unchanged value.
    bool readTexts();

    juce::AudioProcessor& processor;
    SharedCells cells;
    Cells cellsSeen{};
    double lastTempoReadMs = -tempoIntervalMs;
    std::vector<Shown> shown;
};

}  // namespace corvane
