/*
 * Draws a phrase word-wrapped in one font and colour and centred vertically, and gives the height
 * that maxLines lines of a font need. The label is hidden from accessibility and lets mouse clicks
 * through, so the control beside or beneath it handles both.
 */
#include "plugin/editor/phrase_label.h"

#include <cmath>

#include "plugin/editor/palette.h"

namespace corvane {

juce::Font PhraseLabel::phraseFont() {
    return palette::font(palette::phraseHeight);
}

juce::Font PhraseLabel::nameFont() {
    return palette::font(palette::nameHeight, true);
}

PhraseLabel::PhraseLabel(juce::Font fontToUse, juce::Colour colourToUse)
    : font(fontToUse), colour(colourToUse) {
    // The control beside it speaks the name as its title and the phrase as its value.
    setAccessible(false);
    setInterceptsMouseClicks(false, false);
}

int PhraseLabel::heightForLines(const juce::Font& font) {
    // Each line takes 1.2 times the font height. A 14-pixel font gives ceil(14 × 1.2 × 2) + 2 =
    // 36.
    return static_cast<int>(std::ceil(font.getHeight() * 1.2f * maxLines)) + 2;
}

juce::TextLayout PhraseLabel::layOut(const juce::String& text, const juce::Font& font, float width,
                                     juce::Colour colour) {
    juce::AttributedString attributed;
    attributed.setWordWrap(juce::AttributedString::byWord);
    attributed.setJustification(juce::Justification::topLeft);
    attributed.append(text, font, colour);
    juce::TextLayout layout;
    layout.createLayout(attributed, width);
    return layout;
}

bool PhraseLabel::setPhrase(const juce::String& newPhrase) {
    // Equal text is ignored, so callers can skip the repaint and the accessibility announcement.
    if (newPhrase == phrase)
        return false;
    phrase = newPhrase;
    repaint();
    return true;
}

void PhraseLabel::paint(juce::Graphics& g) {
    const auto layout = layOut(phrase, font, static_cast<float>(getWidth()), colour);
    // Centres the layout vertically; text taller than the label starts at its top rather than
    // above it.
    const float top = std::max(0.0f, (static_cast<float>(getHeight()) - layout.getHeight()) / 2.0f);
    layout.draw(g, getLocalBounds().toFloat().withTrimmedTop(top));
}

}  // namespace corvane
