/*
 * Draws a response analysis's eight decay curves into a fixed 960 by 560 image and writes images
 * as PNG. drawDecayCurves first sets the time axis from the slowest band, then draws the grid, the
 * labels, and each band's curve with its legend entry. The curve and its legend sample share one
 * stroke. writePng writes into a temporary file and replaces the target only after the whole image
 * is written and flushed.
 */
#include "tools/corvane/decay_plot.h"

#include <algorithm>
#include <cmath>

#include "tools/corvane/audio_files.h"
#include "tools/corvane/command_line.h"

namespace corvane::cli {

namespace {

constexpr int kWidth = 960;
constexpr int kHeight = 560;
// The floor of the level axis in dB: curves stop and clamp here, and the time axis ends where the
// slowest band crosses it.
constexpr double kLowestLevel = -70.0;

/// Eight colours told apart also by most colour-blind readers; alternate
/// bands are dashed as well.
const juce::Colour kBandColours[kBandCount] = {
    juce::Colour(0xff000000), juce::Colour(0xffe69f00), juce::Colour(0xff56b4e9), juce::Colour(0xff009e73),
    juce::Colour(0xff6a3d9a), juce::Colour(0xff0072b2), juce::Colour(0xffd55e00), juce::Colour(0xffcc79a7),
};

/// A tick step of 1, 2 or 5 times a power of ten giving at most about eight ticks.
double tickStep(double span) {
    // For a span of 2.3 s, rough is 0.2875 and power 0.1. Since 0.1 and 0.2 fall short, the step
    // is 0.5 and the axis ends at 2.5.
    const double rough = span / 8.0;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    for (double multiple : {1.0, 2.0, 5.0})
        if (multiple * power >= rough)
            return multiple * power;
    // Reached when rough is above five times its power, as 0.6 gives a step of 1.
    return 10.0 * power;
}

juce::String bandName(double centre) {
    return centre >= 1000.0 ? juce::String(centre / 1000.0) + " kHz" : juce::String(centre) + " Hz";
}

}  // namespace

juce::Image drawDecayCurves(const ResponseAnalysis& analysis, const juce::String& title) {
    juce::Image image(juce::Image::RGB, kWidth, kHeight, true, juce::SoftwareImageType());
    juce::Graphics g(image);
    g.fillAll(juce::Colours::white);

    const juce::Rectangle<float> plot(80.0f, 50.0f, static_cast<float>(kWidth - 80 - 140),
                                      static_cast<float>(kHeight - 50 - 70));

    // Time axis: to where the slowest band falls below the lowest level shown.
    double endTime = 0.1;
    // A band that never drops below -70 dB counts its full curve length. endTime never goes under
    // 0.1 s, which keeps tickStep's logarithm finite.
    for (const auto& band : analysis.bands) {
        const auto below = std::find_if(band.decayCurve.begin(), band.decayCurve.end(),
                                        [](double level) { return level < kLowestLevel; });
        endTime =
            std::max(endTime, static_cast<double>(below - band.decayCurve.begin()) * analysis.curveStep);
    }
    const double timeStep = tickStep(endTime);
    // Rounded up to a whole tick so the last grid line falls on the plot's right edge.
    endTime = std::ceil(endTime / timeStep) * timeStep;

    const auto x = [&](double seconds) {
        return plot.getX() + static_cast<float>(seconds / endTime) * plot.getWidth();
    };
    // Levels are clamped to [-70, 0]: 0 dB maps to the top, -35 dB to mid-height, and -70 dB or
    // lower to the bottom.
    const auto y = [&](double level) {
        return plot.getY() +
               static_cast<float>(std::clamp(level, kLowestLevel, 0.0) / kLowestLevel) * plot.getHeight();
    };

    g.setFont(juce::FontOptions(14.0f));
    for (double level = 0.0; level >= kLowestLevel; level -= 10.0) {
        g.setColour(juce::Colour(0xffdddddd));
        g.drawHorizontalLine(static_cast<int>(y(level)), plot.getX(), plot.getRight());
        g.setColour(juce::Colours::black);
        g.drawText(juce::String(static_cast<int>(level)),
                   juce::Rectangle<float>(20.0f, y(level) - 8.0f, 52.0f, 16.0f),
                   juce::Justification::centredRight);
    }
    // The small allowance still draws the tick at endTime when repeated additions of timeStep land
    // just above it.
    for (double seconds = 0.0; seconds <= endTime + timeStep * 0.01; seconds += timeStep) {
        g.setColour(juce::Colour(0xffdddddd));
        g.drawVerticalLine(static_cast<int>(x(seconds)), plot.getY(), plot.getBottom());
        g.setColour(juce::Colours::black);
        // Ticks finer than 0.1 s get two decimals, so steps such as 0.05 stay distinct.
        g.drawText(juce::String(seconds, timeStep < 0.1 ? 2 : 1),
                   juce::Rectangle<float>(x(seconds) - 30.0f, plot.getBottom() + 6.0f, 60.0f, 16.0f),
                   juce::Justification::centred);
    }
    g.setColour(juce::Colours::black);
    g.drawRect(plot, 1.0f);
    g.drawText("Time (s)",
               juce::Rectangle<float>(plot.getX(), plot.getBottom() + 28.0f, plot.getWidth(), 18.0f),
               juce::Justification::centred);
    {
        const juce::Graphics::ScopedSaveState unrotated(g);
        // A quarter turn anticlockwise about (16, plot centre), so the label reads bottom to top;
        // the saved state undoes it before the title.
        g.addTransform(
            juce::AffineTransform::rotation(-juce::MathConstants<float>::halfPi, 16.0f, plot.getCentreY()));
        g.drawText("Level (dB)",
                   juce::Rectangle<float>(16.0f - 60.0f, plot.getCentreY() - 9.0f, 120.0f, 18.0f),
                   juce::Justification::centred);
    }
    g.setFont(juce::FontOptions(17.0f, juce::Font::bold));
    g.drawText(title, juce::Rectangle<float>(plot.getX(), 12.0f, plot.getWidth(), 24.0f),
               juce::Justification::centredLeft);

    g.setFont(juce::FontOptions(14.0f));
    // bands and kBandColours are indexed by the same k, so bands must hold at least kBandCount
    // entries.
    for (std::size_t k = 0; k < kBandCount; ++k) {
        const auto& curve = analysis.bands[k].decayCurve;
        const bool dashed = k % 2 == 1;
        juce::Path path;
        for (std::size_t i = 0; i < curve.size(); ++i) {
            const double seconds = static_cast<double>(i) * analysis.curveStep;
            if (seconds > endTime)
                break;
            const juce::Point<float> point(x(seconds), y(curve[i]));
            if (i == 0)
                path.startNewSubPath(point);
            else
                path.lineTo(point);
            // The first point below -70 dB is kept, so the line reaches the bottom edge where y
            // clamps it.
            if (curve[i] < kLowestLevel)
                break;
        }
        // One stroke serves the curve and its legend sample, so odd-indexed bands are dashed 7 on,
        // 4 off in both.
        const auto stroke = [&g, dashed](const juce::Path& line) {
            const juce::PathStrokeType type(2.0f);
            if (!dashed) {
                g.strokePath(line, type);
                return;
            }
            juce::Path dashes;
            const float pattern[] = {7.0f, 4.0f};
            type.createDashedStroke(dashes, line, pattern, 2);
            g.fillPath(dashes);
        };
        g.setColour(kBandColours[k]);
        stroke(path);

        // Legend entries stack 24 pixels apart in the margin right of the plot.
        const float legendY = plot.getY() + 10.0f + static_cast<float>(k) * 24.0f;
        juce::Path sample;
        sample.startNewSubPath(plot.getRight() + 16.0f, legendY);
        sample.lineTo(plot.getRight() + 52.0f, legendY);
        stroke(sample);
        g.setColour(juce::Colours::black);
        g.drawText(bandName(analysis.bands[k].centre),
                   juce::Rectangle<float>(plot.getRight() + 60.0f, legendY - 9.0f, 76.0f, 18.0f),
                   juce::Justification::centredLeft);
    }
    return image;
}

void writePng(const juce::File& target, const juce::Image& image) {
    juce::TemporaryFile temporary(target, partialFileFor(target));
    const PartialFileRegistration registration(temporary.getFile());
    bool written = false;
    {
        juce::FileOutputStream stream(temporary.getFile());
        juce::PNGImageFormat png;
        // Counts as written only if the stream opened, the encoder succeeded and the flush left no
        // error.
        written = stream.openedOk() && png.writeImageToStream(image, stream);
        if (written) {
            stream.flush();
            written = stream.getStatus().wasOk();
        }
    }
    // On failure the target is untouched and the temporary is deleted with its scope. The error
    // names the target, not the temporary.
    if (!written || !temporary.overwriteTargetFileWithTemporary())
        throw InputError("cannot write " + quotedPath(target));
}

}  // namespace corvane::cli
