/*
 * Lets a person pick the space parameter from a browser: a category list, the spaces of the
 * selected category beside it, and a search field above that swaps the spaces pane for every space
 * whose name holds the text. Both lists draw from `listed`, the indices now shown, and from
 * currentSpace, read back from the parameter; `searching` says which of the two filled `listed`.
 * Choosing a space sets the parameter in one gesture, and refresh then moves both selections to
 * it. The spaces list gives screen readers the parameter's phrase as its value and its rows as a
 * one-column table.
 */
#include "plugin/editor/space_browser.h"

#include "catalogue/categories.h"
#include "catalogue/spaces.h"
#include "parameters/parameter_set.h"
#include "plugin/editor/palette.h"

namespace corvane {

namespace {

juce::String toString(std::string_view text) {
    // Passes the view's size, since a string_view need not end in a null character.
    return juce::String(text.data(), text.size());
}

constexpr int searchHeight = 28;
constexpr int categoryWidth = 168;
constexpr int rowHeight = 24;
constexpr int foundRowHeight = 38;

// Shared by both lists: an optional selection fill, a mark column textIndent pixels wide, then one
// or two lines of text.
void paintRow(juce::Graphics& g, int width, int height, bool selected, bool current, const juce::String& text,
              const juce::String& detail) {
    if (selected) {
        g.setColour(palette::accentDim);
        g.fillRect(0, 0, width, height);
    }
    auto area = juce::Rectangle<int>(0, 0, width, height).withTrimmedRight(8);
    // The current space carries a mark and bold type, not only a colour.
    const auto mark = area.removeFromLeft(SpaceBrowser::textIndent);
    if (current) {
        g.setColour(palette::accent);
        g.fillEllipse(mark.withSizeKeepingCentre(8, 8).toFloat());
    }
    // A found space names its category on a second line.
    if (detail.isNotEmpty()) {
        g.setColour(palette::mutedText);
        g.setFont(SpaceBrowser::detailFont());
        // The detail takes just under the lower half of the row, and the name takes the rest,
        // aligned to its bottom. On a 38-pixel found row the detail gets 38 / 2 − 1 = 18 pixels.
        g.drawText(detail, area.removeFromBottom(height / 2 - 1), juce::Justification::centredLeft, false);
    }
    g.setColour(palette::text);
    g.setFont(SpaceBrowser::nameFont(current));
    g.drawText(text, area,
               detail.isNotEmpty() ? juce::Justification::bottomLeft : juce::Justification::centredLeft,
               false);
}
}  // namespace

class SpaceBrowser::CategoryModel : public juce::ListBoxModel {
public:
    explicit CategoryModel(SpaceBrowser& browserToServe) : browser(browserToServe) {}

    int getNumRows() override { return kCategoryCount; }
    void paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool selected) override {
        const int count = static_cast<int>(spacesInCategory(row).size());
        // A category is current when it holds the current space; a space outside the table marks
        // no category as current.
        const bool current =
            isValidSpaceIndex(browser.currentSpace()) && spaceRow(browser.currentSpace()).category == row;
        paintRow(g, width, height, selected, current, toString(categoryName(row)), {});
        g.setColour(palette::mutedText);
        g.setFont(SpaceBrowser::detailFont());
        // The count is drawn right-aligned over the same row, 8 pixels in from its edge.
        g.drawText(juce::String(count), juce::Rectangle<int>(0, 0, width - 8, height),
                   juce::Justification::centredRight, false);
    }
    juce::String getNameForRow(int row) override {
        // A category of 12 spaces is spoken as its name followed by ", 12 spaces".
        return toString(categoryName(row)) + ", " + juce::String(spacesInCategory(row).size()) + " spaces";
    }
    void selectedRowsChanged(int row) override {
        // A cleared selection passes -1, which leaves the spaces pane as it was.
        if (row >= 0)
            browser.browseCategory(row);
    }

private:
    SpaceBrowser& browser;
};

class SpaceBrowser::SpaceModel : public juce::ListBoxModel {
public:
    explicit SpaceModel(SpaceBrowser& browserToServe) : browser(browserToServe) {}

    int getNumRows() override { return static_cast<int>(browser.listed.size()); }
    void paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool selected) override {
        // Rows outside `listed` draw nothing.
        if (row < 0 || row >= getNumRows())
            return;
        const int index = browser.listed[static_cast<std::size_t>(row)];
        const auto& found = spaceRow(index);
        // Only search results name their category, because a browsed list all comes from one
        // category.
        const auto detail = browser.searching ? toString(categoryName(found.category)) : juce::String();
        paintRow(g, width, height, selected, index == browser.currentSpace(), toString(found.name), detail);
    }
    juce::String getNameForRow(int row) override {
        if (row < 0 || row >= getNumRows())
            return {};
        const int index = browser.listed[static_cast<std::size_t>(row)];
        auto name = toString(spaceRow(index).name);
        if (browser.searching)
            name << ", " << toString(categoryName(spaceRow(index).category));
        // The current space is spoken as well as marked, so it is not told by drawing alone.
        if (index == browser.currentSpace())
            name << ", current space";
        return name;
    }
    // Only a click or Return on a row sets the parameter; this model reacts to nothing else, so
    // moving the selection alone leaves the parameter unchanged.
    void listBoxItemClicked(int row, const juce::MouseEvent&) override { chooseRow(row); }
    void returnKeyPressed(int row) override { chooseRow(row); }

private:
    void chooseRow(int row) {
        if (row >= 0 && row < getNumRows())
            browser.choose(browser.listed[static_cast<std::size_t>(row)]);
    }

    SpaceBrowser& browser;
};

/// The list of spaces, titled "Space": its accessible value is the phrase of
/// the space that is chosen, its rows are the spaces that can be chosen.
class SpaceBrowser::SpaceList : public juce::ListBox {
public:
    SpaceList(SpaceModel& spaceModel, juce::RangedAudioParameter& spaceToRead)
        : juce::ListBox("Spaces", &spaceModel), space(spaceToRead) {
        // The list takes the parameter's name as its accessible title.
        setTitle(space.getName(128));
    }

private:
    class Phrase : public juce::AccessibilityValueInterface {
    public:
        explicit Phrase(juce::RangedAudioParameter& spaceToRead) : space(spaceToRead) {}
        // Read-only, so both setters do nothing and the parameter changes only when a row is
        // chosen.
        bool isReadOnly() const override { return true; }
        double getCurrentValue() const override { return static_cast<double>(space.getValue()); }
        void setValue(double) override {}
        juce::String getCurrentValueAsString() const override { return space.getCurrentValueAsText(); }
        void setValueAsString(const juce::String&) override {}
        AccessibleValueRange getRange() const override { return {}; }

    private:
        juce::RangedAudioParameter& space;
    };

    class Rows : public juce::AccessibilityTableInterface {
    public:
        explicit Rows(juce::ListBox& listToRead) : list(listToRead) {}
        int getNumRows() const override { return list.getListBoxModel()->getNumRows(); }
        int getNumColumns() const override { return 1; }
        const juce::AccessibilityHandler* getHeaderHandler() const override { return nullptr; }
        const juce::AccessibilityHandler* getRowHandler(int row) const override {
            // A row without a component gives screen readers no handler.
            auto* component = list.getComponentForRowNumber(row);
            return component != nullptr ? component->getAccessibilityHandler() : nullptr;
        }
        const juce::AccessibilityHandler* getCellHandler(int, int) const override { return nullptr; }
        juce::Optional<Span> getRowSpan(const juce::AccessibilityHandler& handler) const override {
            const int row = list.getRowNumberOfComponent(&handler.getComponent());
            // -1 means the component is not a row of this list.
            return row != -1 ? juce::makeOptional(Span{row, 1}) : juce::nullopt;
        }
        juce::Optional<Span> getColumnSpan(const juce::AccessibilityHandler&) const override {
            return Span{0, 1};
        }
        void showCell(const juce::AccessibilityHandler& handler) const override {
            if (const auto row = getRowSpan(handler))
                list.scrollToEnsureRowIsOnscreen(row->begin);
        }

    private:
        juce::ListBox& list;
    };

    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override {
        return std::make_unique<juce::AccessibilityHandler>(
            *this, juce::AccessibilityRole::list, juce::AccessibilityActions{},
            juce::AccessibilityHandler::Interfaces{std::make_unique<Phrase>(space), nullptr,
                                                   std::make_unique<Rows>(*this), nullptr});
    }

    juce::RangedAudioParameter& space;
};

juce::Font SpaceBrowser::nameFont(bool current) {
    return palette::font(14.0f, current);
}

juce::Font SpaceBrowser::detailFont() {
    return palette::font(12.0f);
}

SpaceBrowser::SpaceBrowser(juce::RangedAudioParameter& spaceToSet)
    : space(spaceToSet),
      categoryModel(std::make_unique<CategoryModel>(*this)),
      spaceModel(std::make_unique<SpaceModel>(*this)),
      categories("Categories", categoryModel.get()),
      spacesOwner(std::make_unique<SpaceList>(*spaceModel, spaceToSet)),
      spaces(*spacesOwner) {
    setTitle("Space browser");
    // Keeps keyboard focus moving among the browser's own children as one container.
    setFocusContainerType(FocusContainerType::focusContainer);

    search.setTitle("Search spaces by name");
    search.setTextToShowWhenEmpty("Search spaces by name", palette::mutedText);
    search.setFont(palette::font(14.0f));
    search.setColour(juce::TextEditor::backgroundColourId, palette::well);
    search.setColour(juce::TextEditor::textColourId, palette::text);
    search.setColour(juce::TextEditor::outlineColourId, palette::panelEdge);
    search.setColour(juce::TextEditor::focusedOutlineColourId, palette::focus);
    search.setIndents(8, 6);
    // Every edit filters the list again.
    search.onTextChange = [this] { applySearch(); };
    search.onReturnKey = [this] {
        // Return in the search field chooses the first match, and does nothing when nothing
        // matches.
        if (!listed.empty())
            choose(listed.front());
    };
    addAndMakeVisible(search);

    categories.setTitle("Categories");
    for (auto* list : {&categories, &spaces}) {
        list->setRowHeight(rowHeight);
        list->setColour(juce::ListBox::backgroundColourId, palette::well);
        list->setColour(juce::ListBox::outlineColourId, palette::panelEdge);
        list->setOutlineThickness(1);
        // Both lists take keyboard focus, so a keyboard user can move through them.
        list->setWantsKeyboardFocus(true);
        addAndMakeVisible(*list);
    }
    refresh();
}

SpaceBrowser::~SpaceBrowser() {
    // The lists read the models while they go.
    categories.setModel(nullptr);
    spaces.setModel(nullptr);
}

int SpaceBrowser::currentSpace() const {
    // Converts the normalised value back to the parameter's plain range and rounds it to get the
    // space index.
    return juce::roundToInt(space.convertFrom0to1(space.getValue()));
}

bool SpaceBrowser::refresh() {
    const int now = currentSpace();
    // Nothing happens while the parameter still holds the space last shown; applySearch resets
    // shownSpace to -1 to force the work below.
    if (now == shownSpace)
        return false;
    shownSpace = now;
    if (!searching && isValidSpaceIndex(now))
        categories.selectRow(spaceRow(now).category, true, true);
    selectCurrentSpace();
    categories.repaint();
    spaces.repaint();
    if (auto* handler = spaces.getAccessibilityHandler())
        handler->notifyAccessibilityEvent(juce::AccessibilityEvent::valueChanged);
    return true;
}

void SpaceBrowser::browseCategory(int category) {
    const auto members = spacesInCategory(category);
    // Browsing a category ends any search: the search field is emptied and the rows go back to
    // single-line height.
    listed.assign(members.begin(), members.end());
    if (searching) {
        searching = false;
        search.clear();
    }
    spaces.setRowHeight(rowHeight);
    spaces.updateContent();
    // The current space is selected when it is in this category, and nothing is selected
    // otherwise.
    selectCurrentSpace();
    spaces.repaint();
}

void SpaceBrowser::applySearch() {
    const auto text = search.getText().trim();
    if (text.isEmpty()) {
        searching = false;
        // Forgetting the space last shown makes the refresh below redo the category selection.
        shownSpace = -1;
        refresh();
        // Then shows the selected category, or the first one when none is selected.
        browseCategory(categories.getSelectedRow() >= 0 ? categories.getSelectedRow() : 0);
        return;
    }
    searching = true;
    listed.clear();
    // A case-insensitive substring match over every space, kept in table order.
    for (int index = 0; index < kSpaceCount; ++index)
        if (toString(spaceRow(index).name).containsIgnoreCase(text))
            listed.push_back(index);
    // Deselecting the categories keeps any one category from appearing to hold the results.
    categories.deselectAllRows();
    // Found rows are taller so the category line fits.
    spaces.setRowHeight(foundRowHeight);
    spaces.updateContent();
    selectCurrentSpace();
    spaces.repaint();
}

void SpaceBrowser::selectCurrentSpace() {
    const auto found = std::find(listed.begin(), listed.end(), currentSpace());
    if (found == listed.end()) {
        spaces.deselectAllRows();
        return;
    }
    const int row = static_cast<int>(found - listed.begin());
    // Scrolls the current space into view and selects only that row; SpaceModel does not react to
    // selection, so this does not set the parameter.
    spaces.selectRow(row, false, true);
}

void SpaceBrowser::choose(int spaceIndex) {
    // Indices outside the table are ignored.
    if (!isValidSpaceIndex(spaceIndex))
        return;
    // The begin and end calls around the set let the host see one gesture.
    space.beginChangeGesture();
    setPlainValue(space, static_cast<float>(spaceIndex));
    space.endChangeGesture();
    // Refresh then moves both selections to the chosen space and announces its phrase.
    refresh();
}

void SpaceBrowser::resized() {
    auto area = getLocalBounds();
    // The search field runs across the top, the categories take a 168-pixel column, the spaces
    // take the rest, with 8-pixel gaps between them.
    search.setBounds(area.removeFromTop(searchHeight));
    area.removeFromTop(8);
    categories.setBounds(area.removeFromLeft(categoryWidth));
    area.removeFromLeft(8);
    spaces.setBounds(area);
}

}  // namespace corvane
