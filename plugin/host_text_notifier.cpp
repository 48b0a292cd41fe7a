#include "plugin/host_text_notifier.h"

namespace corvane {

HostTextNotifier::HostTextNotifier(juce::AudioProcessor& processorToWatch, SharedCells cellsToWatch)
    : processor(processorToWatch), cells(std::move(cellsToWatch)) {
    cellsSeen = readCells();
    readTexts();
    // With no message loop (the command-line tool renders offline) there is
    // no host to tell.
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        startTimer(intervalMs);
}

HostTextNotifier::~HostTextNotifier() {
    stopTimer();
}

HostTextNotifier::Cells HostTextNotifier::readCells() const {
    return {static_cast<float>(cells.spaceIndexCell->load()), cells.roomSizeCell->load(),
            cells.decayCell->load(), cells.tempoCell->load(),
            static_cast<float>(cells.dryReasonCell->load())};
}

bool HostTextNotifier::readTexts() {
    const auto& parameters = processor.getParameters();
    shown.resize(static_cast<std::size_t>(parameters.size()));
    bool changedAlone = false;
    auto seen = shown.begin();
    for (const auto* parameter : parameters) {
        const float value = parameter->getValue();
        auto text = parameter->getCurrentValueAsText();
        changedAlone = changedAlone || (juce::exactlyEqual(value, seen->value) && text != seen->text);
        *seen++ = {value, std::move(text)};
    }
    return changedAlone;
}

void HostTextNotifier::timerCallback() {
    check(juce::Time::getMillisecondCounterHiRes());
}

void HostTextNotifier::check(double nowMs) {
    const auto now = readCells();
    if (now == cellsSeen)
        return;
    auto withSeenTempo = now;
    withSeenTempo[tempoIndex] = cellsSeen[tempoIndex];
    if (withSeenTempo == cellsSeen) {
        // Only the tempo moved: the change stays unseen until the interval
        // has passed, so the last tempo of a ramp is read too.
        if (nowMs - lastTempoReadMs < tempoIntervalMs)
            return;
        lastTempoReadMs = nowMs;
    }
    cellsSeen = now;
    if (readTexts())
        processor.updateHostDisplay(juce::AudioProcessor::ChangeDetails().withParameterInfoChanged(true));
}

}  // namespace corvane
