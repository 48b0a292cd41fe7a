#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace corvane::palette {

// Colours of the editor. Every text colour keeps a contrast of at least 7:1
// on the surface it is drawn on; no state is shown by colour alone.
inline const juce::Colour background{0xff16191d};
inline const juce::Colour panel{0xff20252b};
inline const juce::Colour panelEdge{0xff323a43};
inline const juce::Colour well{0xff13161a};
inline const juce::Colour text{0xffeef1f4};
inline const juce::Colour mutedText{0xffb4bdc7};
inline const juce::Colour accent{0xff5cc8d4};
inline const juce::Colour accentDim{0xff2c6870};
inline const juce::Colour focus{0xffffd166};
inline const juce::Colour onAccent{0xff0d1114};

inline juce::Font font(float height, bool bold = false) {
    return juce::Font(juce::FontOptions(height, bold ? juce::Font::bold : juce::Font::plain));
}

inline constexpr float phraseHeight = 13.5f;
inline constexpr float nameHeight = 13.0f;
inline constexpr float titleHeight = 13.0f;

}  // namespace corvane::palette
