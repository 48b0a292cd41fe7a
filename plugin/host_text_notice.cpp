#include "plugin/host_text_notice.h"

namespace corvane {

HostTextNotice::HostTextNotice(juce::AudioProcessor& processorToWatch,
                               std::shared_ptr<const std::atomic<int>> cell)
    : processor(processorToWatch), spaceCell(std::move(cell)), noticedSpace(spaceCell->load()) {
    startTimer(intervalMs);
}

HostTextNotice::~HostTextNotice() {
    stopTimer();
}

void HostTextNotice::timerCallback() {
    const int space = spaceCell->load();
    if (space == noticedSpace)
        return;
    noticedSpace = space;
    // JUCE's VST3 wrapper turns a program change into kParamValuesChanged
    // (the host reads every value and its text again) whenever its program
    // parameter lags the current program, which is the space; a change of
    // parameter info becomes kParamTitlesChanged only when a name or unit
    // changes, which ours never do.
    processor.updateHostDisplay(
        juce::AudioProcessorListener::ChangeDetails{}.withProgramChanged(true).withParameterInfoChanged(
            true));
}

}  // namespace corvane
