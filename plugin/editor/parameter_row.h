#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

#include "plugin/editor/parameter_controls.h"
#include "plugin/editor/parameter_groups.h"
#include "plugin/editor/phrase_label.h"

namespace corvane {

/// One parameter: its name, the control that sets it and its phrase, side by
/// side. A read-only parameter shows its phrase across the control's room, a
/// drop-down inside its box.
class ParameterRow : public juce::Component {
public:
    static constexpr int nameWidth = 112;
    static constexpr int controlWidth = 110;
    static constexpr int phraseWidth = 204;
    static constexpr int gap = 8;
    static constexpr int width = nameWidth + controlWidth + phraseWidth + 2 * gap;
    static int height();

    ParameterRow(juce::RangedAudioParameter& parameter, ControlKind kind);

    /// Shows the parameter's value on the control and reads the phrase
    /// again, showing it if it changed; true when it did.
    bool refresh();

    juce::RangedAudioParameter& getParameter() const { return parameter; }
    juce::Component& getControl() const { return *control; }
    const PhraseLabel& getPhraseLabel() const { return *phrase; }
    const PhraseLabel& getNameLabel() const { return name; }

    void resized() override;

private:
    juce::RangedAudioParameter& parameter;
    bool phraseInControl = false;
    PhraseLabel name;
    std::unique_ptr<juce::Component> control;
    ParameterControl* follower = nullptr;
    PhraseLabel ownPhrase;
    PhraseLabel* phrase = &ownPhrase;
};

}  // namespace corvane
