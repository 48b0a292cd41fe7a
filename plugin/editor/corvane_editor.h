#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "parameters/parameter_set.h"
#include "plugin/decay_curves.h"
#include "plugin/editor/editor_layout.h"
#include "plugin/editor/editor_look.h"
#include "plugin/editor/text_refresh.h"

namespace corvane {

/// Corvane's editor: every parameter by its name, its control and its whole
/// phrase, grouped as a person thinks of them, with the space browser and
/// the pictures of the room. Resizable; smaller than its natural size it
/// scrolls rather than cut a phrase.
class CorvaneEditor : public juce::AudioProcessorEditor {
public:
    CorvaneEditor(juce::AudioProcessor& processorToEdit, const ParameterSet& parameters,
                  const DecayCurveSlot& curves);
    ~CorvaneEditor() override;

    EditorLayout& getLayout() { return layout; }

    void resized() override;

private:
    EditorLook look;
    EditorLayout layout;
    juce::Viewport viewport;
    TextRefresh textRefresh{[this] { layout.refresh(); }};
};

}  // namespace corvane
