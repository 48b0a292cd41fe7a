#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace corvane {

/// A text word-wrapped onto as many lines as it needs up to `maxLines`; never
/// shortened or squeezed. The editor's sizes give the phrases room for the
/// longest phrase each parameter can produce, and the names for each name.
class PhraseLabel : public juce::Component {
public:
    static constexpr int maxLines = 2;

    /// The font of the phrases.
    static juce::Font phraseFont();
    /// The font of the parameters' names.
    static juce::Font nameFont();

    explicit PhraseLabel(juce::Font font = phraseFont(), juce::Colour colour = juce::Colours::white);

    const juce::Font& getFont() const { return font; }
    /// The height that `maxLines` lines of a font take.
    static int heightForLines(const juce::Font& font);
    /// A text laid out at a width, as the label lays it out.
    static juce::TextLayout layOut(const juce::String& text, const juce::Font& font, float width,
                                   juce::Colour colour = juce::Colours::white);

    /// Sets the text and repaints; false when it was already shown.
    bool setPhrase(const juce::String& phrase);
    const juce::String& getPhrase() const { return phrase; }

    void paint(juce::Graphics& g) override;

private:
    juce::Font font;
    juce::Colour colour;
    juce::String phrase;
};

}  // namespace corvane
