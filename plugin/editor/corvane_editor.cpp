/*
 * Hosts the editor layout in a scrolling viewport with the custom look, and keeps the layout at
 * least its natural size, so a window smaller than that scrolls instead of squeezing the controls.
 */
#include "plugin/editor/corvane_editor.h"

namespace corvane {

namespace {
constexpr int smallestSide = 320;
constexpr int largestSide = 4096;
}  // namespace

CorvaneEditor::CorvaneEditor(juce::AudioProcessor& processorToEdit, const ParameterSet& parameters,
                             const DecayCurveSlot& curves)
    : juce::AudioProcessorEditor(processorToEdit), layout(parameters, curves) {
    setTitle("Corvane");
    setLookAndFeel(&look);
    setFocusContainerType(FocusContainerType::keyboardFocusContainer);
    // false: the viewport does not take ownership, because the layout is a member of this editor.
    viewport.setViewedComponent(&layout, false);
    viewport.setScrollBarsShown(true, true, false, false);
    // Tab goes to the controls, not to the scrolling.
    viewport.setWantsKeyboardFocus(false);
    addAndMakeVisible(viewport);
    const auto natural = layout.naturalBounds();
    setResizable(true, true);
    setResizeLimits(smallestSide, smallestSide, largestSide, largestSide);
    setSize(natural.getWidth(), natural.getHeight());
}

CorvaneEditor::~CorvaneEditor() {
    // Detaches the look before the members are destroyed, so no component still refers to it when
    // it goes.
    setLookAndFeel(nullptr);
}

void CorvaneEditor::resized() {
    viewport.setBounds(getLocalBounds());
    const auto natural = layout.naturalBounds();
    // Each side is the larger of the natural and the visible size: a bigger window stretches the
    // layout to fill it, and a smaller one leaves it natural and shows the scroll bars.
    layout.setSize(std::max(natural.getWidth(), viewport.getMaximumVisibleWidth()),
                   std::max(natural.getHeight(), viewport.getMaximumVisibleHeight()));
}

}  // namespace corvane
