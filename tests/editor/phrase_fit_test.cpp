#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "catalogue/categories.h"
#include "catalogue/spaces.h"
#include "editor/editor_fixture.h"
#include "parameters/ids.h"
#include "parameters/layout.h"
#include "parameters/room_texts.h"
#include "parameters/space_selection.h"
#include "parameters/value_texts.h"

namespace corvane {
namespace {

using Phrases = std::vector<juce::String>;

/// Samples of a parameter's range, its ends included.
std::vector<float> sweep(const juce::RangedAudioParameter& parameter, int samples) {
    std::vector<float> values;
    const int steps = parameter.isDiscrete() ? parameter.getNumSteps() : samples + 1;
    for (int step = 0; step < steps; ++step)
        values.push_back(parameter.convertFrom0to1(static_cast<float>(step) / static_cast<float>(steps - 1)));
    return values;
}

/// Every phrase a row may show: the texts that read the space, its size and
/// decay, or the tempo are swept over those too.
Phrases phrasesOf(const juce::RangedAudioParameter& parameter, const juce::String& id,
                  const juce::AudioProcessorValueTreeState& state) {
    Phrases phrases;
    const auto range = [&](const char* other, int samples) {
        return sweep(*state.getParameter(other), samples);
    };
    // The extremes and the middle of size and decay give the longest numbers
    // and every zone of the sound field.
    const std::vector<float> sizes{0.25f, 1.0f, 4.0f};
    const std::vector<float> decays{0.15f, 1.0f, 2.0f};
    for (int space = 0; space < kSpaceCount; ++space) {
        if (id == ids::size)
            for (float size : range(ids::size, 40))
                phrases.push_back(roomSizeText(size, space));
        else if (id == ids::decay)
            for (float size : sizes)
                for (float decay : range(ids::decay, 30))
                    phrases.push_back(decayText(decay, space, size));
        else if (id == ids::distance)
            for (float size : sizes)
                for (float decay : decays)
                    for (float distance : range(ids::distance, 10))
                        phrases.push_back(distanceText(distance, space, size, decay));
        else if (id == ids::roominfo)
            for (float size : range(ids::size, 40))
                phrases.push_back(roomInfoText(space, size));
        else if (id == ids::categoryposition)
            for (float position : sweep(parameter, 0))
                phrases.push_back(spaceInCategoryText(static_cast<int>(position), space));
    }
    if (id == ids::predelaysync) {
        for (float tempo : {0.5f, 1.0f, 30.0f, 61.0f, 97.0f, 120.0f, 133.0f, 200.0f, 300.0f, 999.0f})
            for (float entry : sweep(parameter, 0))
                phrases.push_back(preDelaySyncText(static_cast<int>(entry), tempo));
    }
    if (phrases.empty())
        for (float value : sweep(parameter, 2000))
            phrases.push_back(parameter.getText(parameter.convertTo0to1(value), 1024));
    return phrases;
}

struct Fit {
    bool fits = true;
    juce::String worst;
};

/// Lays every phrase out as the label does and finds any that would need
/// more lines, or more width, than the label has.
Fit fitInto(const PhraseLabel& label, Phrases phrases) {
    const auto& font = label.getFont();
    // Only the widest few can fail: lay out those, measured whole first.
    std::sort(phrases.begin(), phrases.end());
    phrases.erase(std::unique(phrases.begin(), phrases.end()), phrases.end());
    std::vector<std::pair<float, juce::String>> widths;
    for (const auto& phrase : phrases)
        widths.emplace_back(juce::GlyphArrangement::getStringWidth(font, phrase), phrase);
    std::sort(widths.begin(), widths.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    widths.resize(std::min<std::size_t>(widths.size(), 40));

    const auto width = static_cast<float>(label.getWidth());
    const auto height = static_cast<float>(label.getHeight());
    for (const auto& [wholeWidth, phrase] : widths) {
        const auto layout = PhraseLabel::layOut(phrase, font, width);
        bool fits = layout.getNumLines() <= PhraseLabel::maxLines && layout.getHeight() <= height;
        for (int line = 0; line < layout.getNumLines(); ++line)
            fits = fits && layout.getLine(line).getLineBoundsX().getLength() <= width;
        if (!fits)
            return {false, phrase};
    }
    return {};
}

using PhraseFit = EditorFixture;

// The row of each parameter shows the longest phrase the parameter can
// produce whole, wrapped onto a second line at most, in the label's font.
TEST_F(PhraseFit, EveryPhraseAndNameFitsItsLabel) {
    const auto& state = processor.getParameterState();
    ASSERT_EQ(editor->getLayout().getRows().size(), 34u);  // "Space" is the browser's
    for (const auto& row : editor->getLayout().getRows()) {
        auto& parameter = row->getParameter();
        const auto id = parameter.getParameterID();
        const auto phrases = phrasesOf(parameter, id, state);
        const auto fit = fitInto(row->getPhraseLabel(), phrases);
        EXPECT_TRUE(fit.fits) << id << ": \"" << fit.worst << "\" does not fit "
                              << row->getPhraseLabel().getWidth() << " pixels";
        const auto name = fitInto(row->getNameLabel(), {parameter.getName(128)});
        EXPECT_TRUE(name.fits) << id << ": the name does not fit";
    }
}

// The spaces' names, and under a found space its category, show whole in
// the browser's list.
TEST_F(PhraseFit, EverySpaceNameFitsTheBrowser) {
    auto& list = editor->getLayout().getBrowser().getSpaceList();
    const auto room = static_cast<float>(list.getVisibleRowWidth() - SpaceBrowser::textIndent - 8);
    for (int space = 0; space < kSpaceCount; ++space) {
        const juce::String name(spaceRow(space).name.data(), spaceRow(space).name.size());
        const juce::String category(categoryName(spaceRow(space).category).data());
        EXPECT_LE(juce::GlyphArrangement::getStringWidth(SpaceBrowser::nameFont(true), name), room) << name;
        EXPECT_LE(juce::GlyphArrangement::getStringWidth(SpaceBrowser::detailFont(), category), room)
            << category;
    }
}

}  // namespace
}  // namespace corvane
