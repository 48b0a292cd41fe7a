#include <cmath>
#include <string_view>

#include "plugin/processor.h"

namespace corvane {

namespace {
const juce::Identifier stateVersionProperty{"stateVersion"};
const juce::Identifier valueProperty{"value"};
constexpr int currentStateVersion = 2;

/// A stored value that is not a number would pass the parameters' range
/// clamping and reach the audio: it is dropped, so the parameter takes its default.
juce::ValueTree withoutValuesThatAreNotNumbers(juce::ValueTree state) {
    for (auto child : state)
        if (child.hasProperty(valueProperty) && std::isnan(static_cast<double>(child[valueProperty])))
            child.removeProperty(valueProperty, nullptr);
    return state;
}

/// Whether the text up to its first null is well-formed UTF-8: complete
/// sequences, shortest forms, no surrogates, nothing above U+10FFFF.
bool isWellFormedUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead == 0)
            return true;
        if (lead < 0x80) {
            ++i;
            continue;
        }
        const std::size_t extra = (lead & 0xe0) == 0xc0   ? 1
                                  : (lead & 0xf0) == 0xe0 ? 2
                                  : (lead & 0xf8) == 0xf0 ? 3
                                                          : 0;
        if (extra == 0 || i + extra >= text.size())
            return false;
        char32_t code = lead & (0x3fu >> extra);
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xc0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3fu);
        }
        constexpr char32_t shortest[] = {0, 0x80, 0x800, 0x10000};
        if (code < shortest[extra] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
            return false;
        i += extra + 1;
    }
    return true;
}

/// Whether the framework's XML parser can be given a wrapped state. It reads
/// past the end of text that is not valid UTF-8, and never returns from a
/// processing instruction followed by text inside an element. A state of
/// ours is valid UTF-8 and holds no processing instruction but the
/// declaration that opens it.
bool isSafeToParse(const void* data, int sizeInBytes) {
    constexpr int wrappingHeaderBytes = 8;  // the framework's mark and the text length
    if (data == nullptr || sizeInBytes <= wrappingHeaderBytes)
        return true;  // the framework turns these down before parsing
    const auto* text = static_cast<const char*>(data) + wrappingHeaderBytes;
    const int textBytes = sizeInBytes - wrappingHeaderBytes;
    const std::string_view view(text, static_cast<std::size_t>(textBytes));
    if (!isWellFormedUtf8(view))
        return false;
    auto next = view.find("<?");
    if (next != std::string_view::npos && next == view.find('<'))
        next = view.find("<?", next + 2);
    return next == std::string_view::npos;
}
}  // namespace

void CorvaneProcessor::getStateInformation(juce::MemoryBlock& destData) {
    spaceSelection.followPendingMoves();
    auto state = parameterState.copyState();
    state.setProperty(stateVersionProperty, currentStateVersion, nullptr);
    if (auto xml = state.createXml())
        copyXmlToBinary(*xml, destData);
}

void CorvaneProcessor::setStateInformation(const void* data, int sizeInBytes) {
    if (!isSafeToParse(data, sizeInBytes))
        return;
    const auto xml = getXmlFromBinary(data, sizeInBytes);
    if (xml == nullptr || !xml->hasTagName(parameterState.state.getType()))
        return;

    const bool hasVersion = xml->hasAttribute(stateVersionProperty.toString());
    const int version = xml->getIntAttribute(stateVersionProperty.toString(), 0);
    parameterState.replaceState(withoutValuesThatAreNotNumbers(juce::ValueTree::fromXml(*xml)));

    // Earlier releases had no stage arrangement, and version-less ones knew
    // only the legacy model.
    if (!hasVersion)
        parameters.modelVersion.set(ModelVersion::legacy);
    if (version < currentStateVersion)
        parameters.stereoInput.set(StereoInput::eachSideToItsEar);

    spaceSelection.settle();
    // The render thread builds its request from the restored parameters.
    renderRequested = true;
    renderWake.signal();
}

}  // namespace corvane
