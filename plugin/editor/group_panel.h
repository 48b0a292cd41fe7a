#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace corvane {

/// A titled panel that stacks its items from top to bottom.
class GroupPanel : public juce::Component {
public:
    static constexpr int titleHeight = 28;
    static constexpr int padding = 8;

    explicit GroupPanel(const juce::String& title);

    /// Adds an item below the last, at its own height.
    void addItem(juce::Component& item, int height);
    /// The height that shows every item whole.
    int preferredHeight() const;

    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    std::vector<std::pair<juce::Component*, int>> items;
};

}  // namespace corvane
