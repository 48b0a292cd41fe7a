/*
 * A titled panel that lays out its items in a column. addItem records each component with a fixed
 * height, preferredHeight sums those heights, and resized stacks the items in the order added,
 * below the title strip, with 2 px between them.
 */
#include "plugin/editor/group_panel.h"

#include "plugin/editor/palette.h"

namespace corvane {

namespace {
constexpr int itemGap = 2;
}

GroupPanel::GroupPanel(const juce::String& title) {
    setTitle(title);
}

void GroupPanel::addItem(juce::Component& item, int height) {
    // Only a pointer is kept; the caller owns the item and must keep it alive as long as the
    // panel.
    items.emplace_back(&item, height);
    addAndMakeVisible(item);
}

int GroupPanel::preferredHeight() const {
    int height = titleHeight + padding;
    for (const auto& [item, itemHeight] : items)
        height += itemHeight + itemGap;
    return height;
}

void GroupPanel::paint(juce::Graphics& g) {
    const auto bounds = getLocalBounds().toFloat();
    g.setColour(palette::panel);
    g.fillRoundedRectangle(bounds, 6.0f);
    g.setColour(palette::panelEdge);
    g.drawRoundedRectangle(bounds.reduced(0.5f), 6.0f, 1.0f);

    auto titleArea = getLocalBounds().removeFromTop(titleHeight).reduced(padding + 2, 0);
    g.setColour(palette::accent);
    // A 3 by 14 px accent bar, centred vertically in the title strip, marks the start of the
    // title.
    g.fillRect(titleArea.removeFromLeft(3).withSizeKeepingCentre(3, 14));
    titleArea.removeFromLeft(8);
    g.setColour(palette::text);
    g.setFont(palette::font(palette::titleHeight, true));
    g.drawText(getTitle().toUpperCase(), titleArea, juce::Justification::centredLeft, false);
}

void GroupPanel::resized() {
    // Items span the width less padding on both sides and start right below the title strip.
    auto area = getLocalBounds().reduced(padding, 0).withTrimmedTop(titleHeight);
    for (const auto& [item, height] : items) {
        item->setBounds(area.removeFromTop(height));
        area.removeFromTop(itemGap);
    }
}

std::unique_ptr<juce::AccessibilityHandler> GroupPanel::createAccessibilityHandler() {
    return std::make_unique<juce::AccessibilityHandler>(*this, juce::AccessibilityRole::group,
                                                        juce::AccessibilityActions{});
}

}  // namespace corvane
