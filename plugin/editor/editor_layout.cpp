/*
 * Builds one titled panel per entry of the editor group table and fills each with parameter rows,
 * or with the space browser. It places the panels in three fixed columns, with the pictures panel
 * below the first column. naturalBounds() derives from the panels' preferred heights the size at
 * which nothing is cut. resized() spreads any extra width into margins and gaps, never into row
 * width. refresh() polls every row, the browser and both pictures, and repaints the header only
 * when the space name or room phrase changed.
 */
#include "plugin/editor/editor_layout.h"

#include "plugin/editor/palette.h"
#include "plugin/editor/parameter_groups.h"

namespace corvane {

namespace {

constexpr int margin = 14;
constexpr int columnGap = 10;
constexpr int headerHeight = 54;
constexpr int browserHeight = 234;
constexpr int picturesMinimumHeight = 280;
// Each column is exactly one row wide plus the panel padding on both sides.
constexpr int panelWidth = ParameterRow::width + 2 * GroupPanel::padding;

/// The panels of each column, by their index in the group table; the
/// pictures follow the first column's panels.
constexpr int firstColumn[] = {0};
constexpr int secondColumn[] = {1, 2};
constexpr int thirdColumn[] = {3, 4, 5};

}  // namespace

EditorLayout::EditorLayout(const ParameterSet& parameterSet, const DecayCurveSlot& curveSlot)
    : parameters(parameterSet), plan(parameterSet), curves(curveSlot, parameterSet.roomInfo.parameter) {
    for (const auto& group : editorGroups) {
        auto& panel = *panels.emplace_back(
            std::make_unique<GroupPanel>(juce::String(group.title.data(), group.title.size())));
        // Tab goes through the groups in the table's order, whatever the columns.
        panel.setExplicitFocusOrder(static_cast<int>(panels.size()));
        addAndMakeVisible(panel);
        for (const auto& spec : group.rows) {
            auto& parameter = *parameters.state.getParameter(spec.id);
            // A browser entry gets its fixed height and is kept apart from the rows; every other
            // kind becomes a ParameterRow.
            if (spec.kind == ControlKind::browser) {
                browser = std::make_unique<SpaceBrowser>(parameter);
                panel.addItem(*browser, browserHeight);
                continue;
            }
            auto& row = *rows.emplace_back(std::make_unique<ParameterRow>(parameter, spec.kind));
            panel.addItem(row, ParameterRow::height());
        }
    }
    addAndMakeVisible(pictures);
    addAndMakeVisible(plan);
    addAndMakeVisible(curves);
    refresh();
}

juce::Rectangle<int> EditorLayout::naturalBounds() const {
    // Adds each panel's preferred height plus a gap, then takes the last gap back; extra lets the
    // first column reserve the pictures' minimum height and their gap.
    const auto columnHeight = [this](std::span<const int> column, int extra) {
        int height = extra;
        for (int index : column)
            height += panels[static_cast<std::size_t>(index)]->preferredHeight() + columnGap;
        return height - columnGap;
    };
    const int height = std::max({columnHeight(firstColumn, picturesMinimumHeight + columnGap),
                                 columnHeight(secondColumn, 0), columnHeight(thirdColumn, 0)});
    // Width is three panels, two gaps and a margin on each side; height is the header, the tallest
    // column and a bottom margin.
    return {0, 0, 2 * margin + 3 * panelWidth + 2 * columnGap, headerHeight + height + margin};
}

void EditorLayout::refresh() {
    for (auto& row : rows)
        row->refresh();
    browser->refresh();
    plan.refresh();
    curves.refresh();
    const auto space = parameters.space.parameter.getCurrentValueAsText();
    const auto info = parameters.roomInfo.parameter.getCurrentValueAsText();
    if (space != spaceName || info != roomInfo) {
        spaceName = space;
        roomInfo = info;
        // Only the header strip is repainted; the controls repaint themselves.
        repaint(getLocalBounds().removeFromTop(headerHeight));
    }
}

void EditorLayout::paint(juce::Graphics& g) {
    g.fillAll(palette::background);
    auto header = getLocalBounds().removeFromTop(headerHeight).reduced(margin, 0);
    g.setColour(palette::text);
    g.setFont(palette::font(24.0f, true));
    g.drawText("Corvane", header.removeFromLeft(140), juce::Justification::centredLeft, false);
    g.setColour(palette::accent);
    g.setFont(palette::font(16.0f, true));
    // The upper half of the header, plus 4 px, holds the space name aligned to its bottom, and the
    // phrase fills the rest aligned to its top, so the two lines meet near the middle.
    const auto top = header.removeFromTop(header.getHeight() / 2 + 4);
    g.drawText(spaceName, top, juce::Justification::bottomLeft, false);
    g.setColour(palette::mutedText);
    g.setFont(palette::font(13.0f));
    g.drawText(roomInfo, header, juce::Justification::topLeft, false);
}

void EditorLayout::resized() {
    // Spare width goes to the columns' gaps, never squeezing a row.
    const int spare = std::max(0, getWidth() - naturalBounds().getWidth());
    // Spare width is split in quarters: one before the first column, one added to each of the two
    // gaps, and the last left at the right; 100 px spare gives 25 px to each.
    const int gap = columnGap + spare / 4;
    int x = margin + spare / 4;
    const int top = headerHeight;
    const auto place = [&](std::span<const int> column) {
        int y = top;
        for (int index : column) {
            auto& panel = *panels[static_cast<std::size_t>(index)];
            panel.setBounds(x, y, panelWidth, panel.preferredHeight());
            y += panel.preferredHeight() + columnGap;
        }
        return y;
    };
    const int picturesTop = place(firstColumn);
    // The pictures panel takes the first column's remaining height, down to one margin above the
    // layout's bottom.
    pictures.setBounds(x, picturesTop, panelWidth, getHeight() - margin - picturesTop);
    {
        auto area = pictures.getBounds()
                        .reduced(GroupPanel::padding, 0)
                        .withTrimmedTop(GroupPanel::titleHeight)
                        .withTrimmedBottom(GroupPanel::padding);
        // The plan takes the left half less 4 px, an 8 px gutter follows, and the curves take the
        // rest.
        auto left = area.removeFromLeft(area.getWidth() / 2 - 4);
        area.removeFromLeft(8);
        plan.setBounds(left);
        curves.setBounds(area);
    }
    x += panelWidth + gap;
    place(secondColumn);
    x += panelWidth + gap;
    place(thirdColumn);
}

}  // namespace corvane
