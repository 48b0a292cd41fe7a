/*
 * Builds and lays out one parameter row: a name label, a control made from the row's ControlKind,
 * and a phrase label. The control sets the parameter and, through ParameterControl, follows it.
 * refresh first asks it to follow, then reads the parameter's text into the phrase label, and only
 * when that text changed does it tell screen readers the value changed. A readout control is
 * itself the phrase label, so the row's own phrase then stays unshown.
 */
#include "plugin/editor/parameter_row.h"

#include "plugin/editor/editor_look.h"
#include "plugin/editor/palette.h"
#include "plugin/editor/parameter_controls.h"

namespace corvane {

namespace {

// Maps a kind to its control. Readout and browser both fall through to a PhraseReadout, as would
// any value outside the enum, because the return comes after the switch.
std::unique_ptr<juce::Component> makeControl(juce::RangedAudioParameter& parameter, ControlKind kind) {
    switch (kind) {
        case ControlKind::slider:
            return std::make_unique<PhraseSlider>(parameter);
        case ControlKind::choice:
            return std::make_unique<PhraseComboBox>(parameter);
        case ControlKind::toggle:
            return std::make_unique<PhraseToggle>(parameter);
        case ControlKind::push:
            return std::make_unique<PhrasePushButton>(parameter, "Jump");
        case ControlKind::readout:
        case ControlKind::browser:
            break;
    }
    return std::make_unique<PhraseReadout>(parameter);
}

}  // namespace

int ParameterRow::height() {
    // Two phrase lines, plus two pixels of room.
    return PhraseLabel::heightForLines(PhraseLabel::phraseFont()) + 2;
}

ParameterRow::ParameterRow(juce::RangedAudioParameter& parameterToShow, ControlKind kind)
    : parameter(parameterToShow),
      phraseInControl(kind == ControlKind::choice),
      name(PhraseLabel::nameFont(), palette::mutedText),
      control(makeControl(parameterToShow, kind)),
      ownPhrase(PhraseLabel::phraseFont(), palette::text) {
    name.setPhrase(parameter.getName(128));
    addAndMakeVisible(name);
    // Each control makeControl returns derives from ParameterControl, so this cast is never null
    // and refresh may call through it.
    follower = dynamic_cast<ParameterControl*>(control.get());
    addAndMakeVisible(*control);
    // A readout already shows the phrase, so it becomes the label refresh writes to, and ownPhrase
    // is never added.
    if (auto* readout = dynamic_cast<PhraseReadout*>(control.get()))
        phrase = readout;
    else
        addAndMakeVisible(ownPhrase);
    refresh();
}

bool ParameterRow::refresh() {
    follower->followParameter();
    // Unchanged text stops here, so a refresh that shows nothing new sends no value-changed event.
    if (!phrase->setPhrase(parameter.getCurrentValueAsText()))
        return false;
    if (auto* handler = control->getAccessibilityHandler())
        handler->notifyAccessibilityEvent(juce::AccessibilityEvent::valueChanged);
    return true;
}

void ParameterRow::resized() {
    auto area = getLocalBounds();
    const int lines = PhraseLabel::heightForLines(PhraseLabel::phraseFont());
    name.setBounds(area.removeFromLeft(nameWidth).withSizeKeepingCentre(nameWidth, lines));
    area.removeFromLeft(gap);
    // A readout spans all the room after the name.
    if (phrase != &ownPhrase) {
        control->setBounds(area.withSizeKeepingCentre(area.getWidth(), lines));
        return;
    }
    if (phraseInControl) {
        // A drop-down shows its current entry, as the whole phrase, inside
        // itself across the control's and the phrase's room; the phrase lets
        // clicks through to the box.
        control->setBounds(area.withSizeKeepingCentre(area.getWidth(), lines));
        ownPhrase.setBounds(control->getBounds()
                                .withTrimmedLeft(EditorLook::comboTextIndent)
                                .withTrimmedRight(EditorLook::comboArrowRoom));
        return;
    }
    // Sliders, toggles and push buttons get a fixed 110 by 26 box, then a gap, then the phrase in
    // what is left. At the row's width that leaves phraseWidth: 112 + 8 + 110 + 8 taken, 204
    // pixels remaining.
    const int controlHeight = 26;
    control->setBounds(area.removeFromLeft(controlWidth).withSizeKeepingCentre(controlWidth, controlHeight));
    area.removeFromLeft(gap);
    ownPhrase.setBounds(area.withSizeKeepingCentre(area.getWidth(), lines));
}

}  // namespace corvane
