/*
 * Draws the latest decay curves as coloured lines against decibels and seconds, and carries the
 * room information phrase as its accessible description. refresh() is polled from outside. It
 * copies curves from the slot only when the slot's generation has moved, and it repaints only when
 * the curves or the phrase changed. paint() scales time so that the band slowest to reach the
 * bottom fills the width, then names each curve where it ends.
 */
#include "plugin/editor/decay_curve_view.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "plugin/editor/palette.h"

namespace corvane {

namespace {

// The plot's bottom edge; levels from 0 dB down to this map linearly onto the height, and anything
// lower is clamped to it.
constexpr float bottomDb = -60.0f;
constexpr float leftMargin = 40.0f;
constexpr float bottomMargin = 34.0f;
constexpr float topMargin = 26.0f;
constexpr float rightMargin = 12.0f;
constexpr const char* bandNames[kBandCount] = {"63", "125", "250", "500", "1k", "2k", "4k", "8k"};

// Hue rises by 0.07 per band, from 0.08 for band 0 to 0.57 for band 7.
juce::Colour bandColour(std::size_t band) {
    // From warm low bands to cool high ones; the names say which is which.
    return juce::Colour::fromHSV(0.08f + 0.07f * static_cast<float>(band), 0.55f, 0.95f, 1.0f);
}

/// Seconds until a curve falls to the bottom of the picture, or its end.
double secondsToBottom(const std::vector<float>& levels, double step) {
    // Returns the time of the first point at or below the bottom: with a step of 0.01 s, a curve
    // first reaching -60 dB at point 120 ends at 1.2 s; an empty curve gives zero.
    for (std::size_t i = 0; i < levels.size(); ++i)
        if (levels[i] <= bottomDb)
            return static_cast<double>(i) * step;
    return static_cast<double>(levels.size()) * step;
}

}  // namespace

DecayCurveView::DecayCurveView(const DecayCurveSlot& curveSlot, juce::RangedAudioParameter& roomInfoToRead)
    : slot(curveSlot), roomInfo(roomInfoToRead) {
    setTitle("Decay curves per octave band");
    refresh();
}

bool DecayCurveView::refresh() {
    bool changed = false;
    // shownGeneration starts at -1, below any count the slot reports, so the first call always
    // copies the curves.
    if (const int generation = slot.generation(); generation != shownGeneration) {
        shownGeneration = generation;
        curves = slot.latest();
        changed = true;
    }
    // The phrase is compared before it is set, so an unchanged phrase causes no repaint.
    if (const auto description = roomInfo.getCurrentValueAsText(); description != getDescription()) {
        setDescription(description);
        changed = true;
    }
    if (changed)
        repaint();
    return changed;
}

void DecayCurveView::paint(juce::Graphics& g) {
    const auto plot = getLocalBounds()
                          .toFloat()
                          .withTrimmedLeft(leftMargin)
                          .withTrimmedBottom(bottomMargin)
                          .withTrimmedTop(topMargin)
                          .withTrimmedRight(rightMargin);
    g.setColour(palette::mutedText);
    g.setFont(palette::font(12.0f, true));
    g.drawText("Energy decay per octave band", getLocalBounds().removeFromTop(16),
               juce::Justification::centredLeft, false);
    g.setColour(palette::well);
    g.fillRect(plot);

    double span = 0.0;
    for (const auto& levels : curves.levels)
        span = std::max(span, secondsToBottom(levels, curves.step));
    // With no curves every band gives zero; one second keeps the time scale from dividing by zero.
    if (span <= 0.0)
        span = 1.0;
    const auto x = [&](double seconds) {
        return plot.getX() + static_cast<float>(seconds / span) * plot.getWidth();
    };
    // 0 dB maps to the plot's top and bottomDb to its bottom, so -30 dB lands halfway down.
    const auto y = [&](float db) { return plot.getY() + db / bottomDb * plot.getHeight(); };

    g.setFont(palette::font(11.0f));
    // Grid lines and labels at 0, -20, -40 and -60 dB.
    for (int db = 0; db >= static_cast<int>(bottomDb); db -= 20) {
        g.setColour(palette::panelEdge);
        g.drawHorizontalLine(static_cast<int>(y(static_cast<float>(db))), plot.getX(), plot.getRight());
        g.setColour(palette::mutedText);
        g.drawText(juce::String(db) + " dB",
                   juce::Rectangle<float>(0.0f, y(static_cast<float>(db)) - 7.0f, leftMargin - 4.0f, 14.0f),
                   juce::Justification::centredRight, false);
    }
    // Two decimals below one second, one above, as in 0.85 s or 1.7 s.
    g.drawText(juce::String(span, span < 1.0 ? 2 : 1) + " s",
               plot.withTop(plot.getBottom() + 2.0f).withHeight(14.0f), juce::Justification::topRight, false);
    g.drawText("0 s", plot.withTop(plot.getBottom() + 2.0f).withHeight(14.0f), juce::Justification::topLeft,
               false);

    std::vector<std::pair<float, std::size_t>> ends;
    for (std::size_t band = 0; band < kBandCount; ++band) {
        const auto& levels = curves.levels[band];
        if (levels.empty())
            continue;
        juce::Path path;
        path.startNewSubPath(x(0.0), y(levels.front()));
        for (std::size_t i = 1; i < levels.size(); ++i) {
            const double seconds = static_cast<double>(i) * curves.step;
            // Time is clamped to span and level to the bottom so the line stays inside the plot;
            // the loop stops at the first point that reaches the bottom.
            path.lineTo(x(std::min(seconds, span)), y(std::max(levels[i], bottomDb)));
            if (levels[i] <= bottomDb)
                break;
        }
        g.setColour(bandColour(band));
        g.strokePath(path, juce::PathStrokeType(1.6f));
        // The end is kept in pixels, so the label pass below can compare distances on screen.
        ends.emplace_back(x(secondsToBottom(levels, curves.step)), band);
    }

    // Each curve is named where it meets the bottom; names that would touch
    // are stacked upwards.
    std::sort(ends.begin(), ends.end());
    g.setFont(palette::font(11.0f, true));
    float previous = -100.0f;
    int level = 0;
    for (const auto& [end, band] : ends) {
        // After sorting by x, an end less than 30 px from the one before rises one 14 px row, and
        // a wider gap returns to the bottom row: ends at 100, 120 and 135 sit on rows 0, 1 and 2.
        level = end - previous < 30.0f ? level + 1 : 0;
        previous = end;
        const auto label = juce::Rectangle<float>(30.0f, 13.0f)
                               .withCentre({std::clamp(end, plot.getX() + 16.0f, plot.getRight() - 16.0f),
                                            plot.getBottom() - 9.0f - 14.0f * static_cast<float>(level)});
        // The label box is filled with the plot's colour first, so the name stays readable over
        // lines that cross it.
        g.setColour(palette::well);
        g.fillRect(label);
        g.setColour(bandColour(band));
        g.drawText(bandNames[band], label, juce::Justification::centred, false);
    }
    g.setColour(palette::mutedText);
    g.setFont(palette::font(11.0f));
    g.drawText("octave bands in hertz", plot.withTop(plot.getBottom() + 2.0f).withHeight(14.0f),
               juce::Justification::centredTop, false);
}

std::unique_ptr<juce::AccessibilityHandler> DecayCurveView::createAccessibilityHandler() {
    // An image with no actions; screen readers get the room phrase that refresh() set as its
    // description.
    return std::make_unique<juce::AccessibilityHandler>(*this, juce::AccessibilityRole::image,
                                                        juce::AccessibilityActions{});
}

}  // namespace corvane
