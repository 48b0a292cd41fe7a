#pragma once

#include <juce_core/juce_core.h>

namespace corvane::cli {

/// Ctrl-C (SIGINT) and SIGTERM end the tool at once with status 130 or 143,
/// after removing every partial file still registered; finished files stay.
/// The handler only reads fixed slots and calls unlink() and _exit(), which
/// are safe in a signal handler.
void installStopSignalHandlers();

/// Registers a file being written, for the stop handler to remove, for as
/// long as the guard lives. There are slots for 64 files at once; a path
/// that does not fit a slot is simply not registered.
class PartialFileRegistration {
public:
    explicit PartialFileRegistration(const juce::File& file);
    ~PartialFileRegistration();
    PartialFileRegistration(const PartialFileRegistration&) = delete;
    PartialFileRegistration& operator=(const PartialFileRegistration&) = delete;

private:
    int slot = -1;
};

}  // namespace corvane::cli
