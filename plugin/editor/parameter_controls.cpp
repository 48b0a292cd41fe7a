/*
 * Controls that each drive one host parameter and expose that parameter's text as their accessible
 * value. They are a slider over the normalised range, a drop-down over the parameter's value
 * strings, an on/off toggle, a push button and a read-only readout. A click, key or drop-down
 * change is sent as a begin/set/end gesture. A slider drag instead holds one gesture open from
 * start to end and sends each move inside it. followParameter() pulls the parameter back into a
 * control without notification, so following never sends a change back to the host.
 */
#include "plugin/editor/parameter_controls.h"

#include "plugin/editor/palette.h"

namespace corvane {

namespace {

constexpr int nameLength = 128;

/// The parameter's phrase as an accessible value; with a slider, the value
/// can also be set and stepped through the slider's range.
class PhraseValue : public juce::AccessibilityValueInterface {
public:
    PhraseValue(juce::RangedAudioParameter& parameterToRead, juce::Slider* sliderToSet = nullptr)
        : parameter(parameterToRead), slider(sliderToSet) {}

    bool isReadOnly() const override { return slider == nullptr; }
    double getCurrentValue() const override {
        // With a slider, the value is the slider's normalised position; without one, the
        // parameter's normalised value.
        return slider != nullptr ? slider->getValue() : static_cast<double>(parameter.getValue());
    }
    void setValue(double newValue) override {
        if (slider == nullptr)
            return;
        // The scoped notification brackets the set with drag start and end, so the slider's drag
        // callbacks open and close one parameter gesture around an assistive change.
        const juce::Slider::ScopedDragNotification gesture(*slider);
        slider->setValue(newValue, juce::sendNotificationSync);
    }
    juce::String getCurrentValueAsString() const override { return parameter.getCurrentValueAsText(); }
    void setValueAsString(const juce::String&) override {}
    AccessibleValueRange getRange() const override {
        if (slider == nullptr)
            return {};
        const double length = slider->getMaximum() - slider->getMinimum();
        // A continuous slider reports a step of a hundredth of its range, 0.01 for the 0 to 1
        // range the slider uses.
        const double interval = slider->getInterval() > 0.0 ? slider->getInterval() : length / 100.0;
        return {{slider->getMinimum(), slider->getMaximum()}, interval};
    }

private:
    juce::RangedAudioParameter& parameter;
    juce::Slider* slider;
};

juce::AccessibilityHandler::Interfaces phraseInterfaces(juce::RangedAudioParameter& parameter,
                                                        juce::Slider* slider = nullptr) {
    return juce::AccessibilityHandler::Interfaces{std::make_unique<PhraseValue>(parameter, slider)};
}

/// A button's handler with the phrase as its value; a toggle also reports
/// whether it is on.
class PhraseButtonHandler : public juce::AccessibilityHandler {
public:
    PhraseButtonHandler(juce::Button& buttonToWrap, juce::AccessibilityRole buttonRole,
                        juce::RangedAudioParameter& parameter)
        : juce::AccessibilityHandler(
              buttonToWrap, buttonRole,
              juce::AccessibilityActions().addAction(juce::AccessibilityActionType::press,
                                                     [&buttonToWrap] { buttonToWrap.triggerClick(); }),
              phraseInterfaces(parameter)),
          button(buttonToWrap) {}

    juce::AccessibleState getCurrentState() const override {
        auto state = juce::AccessibilityHandler::getCurrentState();
        // Only buttons whose clicks toggle are reported as checkable; a push button reports
        // neither.
        if (button.getClickingTogglesState()) {
            state = state.withCheckable();
            if (button.getToggleState())
                state = state.withChecked();
        }
        return state;
    }

private:
    juce::Button& button;
};

void titleAfter(juce::Component& control, juce::RangedAudioParameter& parameter) {
    control.setTitle(parameter.getName(nameLength));
    // Every control, the readout included, takes keyboard focus so Tab and screen readers reach
    // it.
    control.setWantsKeyboardFocus(true);
}

}  // namespace

namespace {

/// Sets a parameter as one complete gesture, as a host records a click.
void setAsGesture(juce::RangedAudioParameter& parameter, float normalised) {
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost(normalised);
    parameter.endChangeGesture();
}

}  // namespace

PhraseSlider::PhraseSlider(juce::RangedAudioParameter& parameterToSet)
    : juce::Slider(juce::Slider::LinearHorizontal, juce::Slider::NoTextBox), parameter(parameterToSet) {
    titleAfter(*this, parameter);
    // The slider runs over the parameter's normalised range, which already
    // carries the parameter's skew.
    setRange(0.0, 1.0);
    // Double-click resets to the default, which is normalised like the slider's range.
    setDoubleClickReturnValue(true, static_cast<double>(parameter.getDefaultValue()));
    setScrollWheelEnabled(false);
    setVelocityBasedMode(false);
    onDragStart = [this] {
        dragging = true;
        // The gesture stays open for the whole drag; onDragEnd closes it.
        parameter.beginChangeGesture();
    };
    onDragEnd = [this] {
        dragging = false;
        parameter.endChangeGesture();
    };
    onValueChange = [this] { sendToParameter(); };
    followParameter();
}

void PhraseSlider::sendToParameter() {
    const auto normalised = static_cast<float>(getValue());
    // During a drag the gesture is already open; any other change, such as a key or a double-click
    // reset, becomes a gesture of its own.
    if (dragging)
        parameter.setValueNotifyingHost(normalised);
    else
        setAsGesture(parameter, normalised);
}

void PhraseSlider::followParameter() {
    // Host values are ignored mid-drag so the thumb does not jump under the mouse.
    if (!dragging)
        setValue(static_cast<double>(parameter.getValue()), juce::dontSendNotification);
}

void PhraseSlider::focusGained(FocusChangeType) {
    repaint();
}

void PhraseSlider::focusLost(FocusChangeType) {
    repaint();
}

void PhraseSlider::stepBy(float proportion) {
    const float now = parameter.getValue();
    const auto legal = [this](float normalised) {
        // Round-tripping through the real value clamps to the range and snaps onto the parameter's
        // interval grid.
        return parameter.convertTo0to1(parameter.convertFrom0to1(std::clamp(normalised, 0.0f, 1.0f)));
    };
    float target = legal(now + proportion);
    // A coarse step snaps back to where it started: move by one step instead.
    const float interval = parameter.getNormalisableRange().interval;
    // On a linear range 0 to 10 in steps of 1, a 0.01 step from 0.3 gives 3.1, which snaps back to
    // 0.3, so the value moves one interval instead, to 4, that is 0.4.
    if (juce::approximatelyEqual(target, now) && interval > 0.0f)
        target = legal(parameter.convertTo0to1(parameter.convertFrom0to1(now) +
                                               (proportion > 0.0f ? interval : -interval)));
    setValue(static_cast<double>(target), juce::sendNotificationSync);
}

bool PhraseSlider::keyPressed(const juce::KeyPress& key) {
    // Modified keys are left unhandled so they reach other key listeners.
    if (key.getModifiers().isAnyModifierKeyDown())
        return false;
    const int code = key.getKeyCode();
    if (code == juce::KeyPress::rightKey || code == juce::KeyPress::upKey)
        stepBy(0.01f);
    else if (code == juce::KeyPress::leftKey || code == juce::KeyPress::downKey)
        stepBy(-0.01f);
    else if (code == juce::KeyPress::pageUpKey)
        stepBy(0.1f);
    else if (code == juce::KeyPress::pageDownKey)
        stepBy(-0.1f);
    else if (code == juce::KeyPress::homeKey)
        setValue(getMinimum(), juce::sendNotificationSync);
    else if (code == juce::KeyPress::endKey)
        setValue(getMaximum(), juce::sendNotificationSync);
    else
        return false;
    return true;
}

std::unique_ptr<juce::AccessibilityHandler> PhraseSlider::createAccessibilityHandler() {
    return std::make_unique<juce::AccessibilityHandler>(*this, juce::AccessibilityRole::slider,
                                                        juce::AccessibilityActions{},
                                                        phraseInterfaces(parameter, this));
}

PhraseComboBox::PhraseComboBox(juce::RangedAudioParameter& parameterToSet) : parameter(parameterToSet) {
    titleAfter(*this, parameter);
    const auto values = parameter.getAllValueStrings();
    // Item ids start at 1 because a ComboBox treats id 0 as no item.
    for (int index = 0; index < values.size(); ++index)
        addItem(values[index], index + 1);
    followParameter();
    onChange = [this] {
        const int last = getNumItems() - 1;
        setAsGesture(parameter,
                     last > 0 ? static_cast<float>(getSelectedItemIndex()) / static_cast<float>(last) : 0.0f);
    };
}

void PhraseComboBox::followParameter() {
    // The inverse mapping, rounded: 0.67 with four entries gives 2.01, so index 2.
    const int index = juce::roundToInt(parameter.getValue() * static_cast<float>(getNumItems() - 1));
    // The selection changes only when it differs, and with no notification, so onChange does not
    // send the value back.
    if (index != getSelectedItemIndex())
        setSelectedItemIndex(index, juce::dontSendNotification);
}

std::unique_ptr<juce::AccessibilityHandler> PhraseComboBox::createAccessibilityHandler() {
    // Both press and show-menu open the list.
    auto open = [this] { showPopup(); };
    return std::make_unique<juce::AccessibilityHandler>(
        *this, juce::AccessibilityRole::comboBox,
        juce::AccessibilityActions()
            .addAction(juce::AccessibilityActionType::press, open)
            .addAction(juce::AccessibilityActionType::showMenu, open),
        phraseInterfaces(parameter));
}

PhraseToggle::PhraseToggle(juce::RangedAudioParameter& parameterToSet) : parameter(parameterToSet) {
    titleAfter(*this, parameter);
    followParameter();
}

void PhraseToggle::followParameter() {
    // The toggle is on from the middle of the normalised range up.
    setToggleState(parameter.getValue() >= 0.5f, juce::dontSendNotification);
    showState();
}

void PhraseToggle::showState() {
    // The caption names the state in words, so it does not rest on colour alone.
    setButtonText(getToggleState() ? "On" : "Off");
}

void PhraseToggle::clicked() {
    // The caption and the parameter both follow the toggle state as the click left it.
    showState();
    setAsGesture(parameter, getToggleState() ? 1.0f : 0.0f);
}

std::unique_ptr<juce::AccessibilityHandler> PhraseToggle::createAccessibilityHandler() {
    return std::make_unique<PhraseButtonHandler>(*this, juce::AccessibilityRole::toggleButton, parameter);
}

PhrasePushButton::PhrasePushButton(juce::RangedAudioParameter& parameterToSet, const juce::String& caption)
    : juce::TextButton(caption), parameter(parameterToSet) {
    titleAfter(*this, parameter);
}

void PhrasePushButton::clicked() {
    // Always sends the top of the range as one gesture; the button keeps no state of its own.
    setAsGesture(parameter, 1.0f);
}

std::unique_ptr<juce::AccessibilityHandler> PhrasePushButton::createAccessibilityHandler() {
    return std::make_unique<PhraseButtonHandler>(*this, juce::AccessibilityRole::button, parameter);
}

PhraseReadout::PhraseReadout(juce::RangedAudioParameter& parameterToRead)
    : PhraseLabel(phraseFont(), palette::text), parameter(parameterToRead) {
    // Makes the readout visible to assistive technology as static text with the phrase as its
    // value.
    setAccessible(true);
    titleAfter(*this, parameter);
}

void PhraseReadout::paint(juce::Graphics& g) {
    PhraseLabel::paint(g);
    // A 1 px frame in the focus colour shows focus, since a readout has no outline of its own.
    if (hasKeyboardFocus(false)) {
        g.setColour(palette::focus);
        g.drawRect(getLocalBounds(), 1);
    }
}

std::unique_ptr<juce::AccessibilityHandler> PhraseReadout::createAccessibilityHandler() {
    return std::make_unique<juce::AccessibilityHandler>(*this, juce::AccessibilityRole::staticText,
                                                        juce::AccessibilityActions{},
                                                        phraseInterfaces(parameter));
}

}  // namespace corvane
