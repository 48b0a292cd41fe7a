#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "plugin/editor/corvane_editor.h"
#include "plugin/processor.h"

namespace corvane {

/// A prepared processor and its editor on the (virtual) desktop, so that the
/// editor's components have accessibility handlers as on a screen.
class EditorFixture : public ::testing::Test {
protected:
    static constexpr int blockSize = 512;

    void SetUp() override {
        processor.prepareToPlay(48000.0, blockSize);
        editor.reset(dynamic_cast<CorvaneEditor*>(processor.createEditor()));
        ASSERT_NE(editor, nullptr);
        editor->addToDesktop(0);
        editor->setVisible(true);
    }

    void TearDown() override { editor.reset(); }

    /// One block of silence, as the host's audio callback would run it.
    void processBlock() {
        juce::AudioBuffer<float> buffer(2, blockSize);
        buffer.clear();
        juce::MidiBuffer midi;
        processor.processBlock(buffer, midi);
    }

    /// Sets a plain value the way a host does.
    void setAsHost(const char* id, float value) {
        auto& parameter = *processor.getParameterState().getParameter(id);
        setPlainValue(parameter, value);
    }

    /// The processor as a host sees it (it is a thread too).
    juce::AudioProcessor& audioProcessor() { return processor; }

    CorvaneProcessor processor;
    std::unique_ptr<CorvaneEditor> editor;
};

}  // namespace corvane
