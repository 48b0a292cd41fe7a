#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace corvane {

/// Chooses "Space" the way a person looks for a room: a category, then the
/// spaces of that category, or a search by name across all of them. Moving
/// through the lists only browses; clicking a space, or Return on it, sets
/// "Space" as one gesture, so that the host records it.
class SpaceBrowser : public juce::Component {
public:
    explicit SpaceBrowser(juce::RangedAudioParameter& space);
    ~SpaceBrowser() override;

    /// Follows a space chosen elsewhere (the host, the handles, a program):
    /// shows its category and selects it. True when the space changed.
    bool refresh();

    /// Sets "Space" as one gesture.
    void choose(int spaceIndex);

    /// The spaces the list shows: the browsed category's, or the search's matches.
    const std::vector<int>& getListedSpaces() const { return listed; }
    juce::TextEditor& getSearchBox() { return search; }
    juce::ListBox& getCategoryList() { return categories; }
    juce::ListBox& getSpaceList() { return spaces; }

    /// The fonts of the lists' rows: a space's name (bold when it is the
    /// current one) and, under a found space, its category.
    static juce::Font nameFont(bool current);
    static juce::Font detailFont();
    /// Room on a row before its text, for the mark of the current space.
    static constexpr int textIndent = 24;

    void resized() override;

private:
    class CategoryModel;
    class SpaceModel;
    class SpaceList;

    void browseCategory(int category);
    void applySearch();
    void selectCurrentSpace();
    int currentSpace() const;

    juce::RangedAudioParameter& space;
    std::vector<int> listed;
    bool searching = false;
    int shownSpace = -1;

    juce::TextEditor search;
    std::unique_ptr<CategoryModel> categoryModel;
    std::unique_ptr<SpaceModel> spaceModel;
    juce::ListBox categories;
    std::unique_ptr<SpaceList> spacesOwner;
    juce::ListBox& spaces;
};

}  // namespace corvane
