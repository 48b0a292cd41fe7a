#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// JUCE objects need the framework initialised and a message manager on the
// test thread.
int main(int argc, char** argv) {
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
