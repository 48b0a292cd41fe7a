#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "parameters/ids.h"
#include "plugin/processor_probe.h"

// A change of the response keeps what already rings: the new set hears the
// input from the switch on, the old one rings out on what it heard. Offline
// bounces through the concert hall, compared window by window with the same
// bounce without the change: what a listener hears as a dropout, a pumping
// level or a click fails these bounds on any machine.

namespace corvane {
namespace {

constexpr double rate = 48000.0;
constexpr int blockSize = 512;
constexpr int concertHall = 35;
constexpr float distanceStep = 1.0f / 32.0f;
constexpr float startDistance = 11.0f / 32.0f;
constexpr int window = static_cast<int>(rate / 10);  // 100 ms

int samples(double seconds) {
    return static_cast<int>(seconds * rate);
}

struct DistanceChange {
    /// Made before the first block that starts at or after this sample.
    int at = 0;
    float distance = startDistance;
};

struct Bounce {
    std::vector<float> left, right;

    double windowEnergy(int index) const {
        double sum = 0.0;
        for (std::size_t i = static_cast<std::size_t>(index * window);
             i < static_cast<std::size_t>((index + 1) * window); ++i) {
            const auto l = static_cast<double>(left[i]);
            const auto r = static_cast<double>(right[i]);
            sum += l * l + r * r;
        }
        return sum;
    }
    /// The largest change from one sample to the next.
    float largestStep(int from) const {
        float largest = 0.0f;
        for (const auto* channel : {&left, &right})
            for (std::size_t i = static_cast<std::size_t>(from) + 1; i < channel->size(); ++i)
                largest = std::max(largest, std::abs((*channel)[i] - (*channel)[i - 1]));
        return largest;
    }
};

/// Noise up to noiseEnd, then silence, through the concert hall from one
/// source, offline, with the distance moved as listed.
Bounce bounce(int length, int noiseEnd, const std::vector<DistanceChange>& changes) {
    CorvaneProcessor processor;
    const auto set = [&](const char* id, float value) {
        setPlainValue(*processor.getParameterState().getParameter(id), value);
    };
    set(ids::stereoinput, 0.0f);
    set(ids::scene, static_cast<float>(concertHall));
    set(ids::distance, startDistance);
    processor.setNonRealtime(true);
    processor.prepareToPlay(rate, blockSize);

    juce::Random random(17);
    juce::AudioBuffer<float> block(2, blockSize);
    juce::MidiBuffer midi;
    Bounce out;
    std::size_t next = 0;
    for (int done = 0; done < length; done += blockSize) {
        for (; next < changes.size() && changes[next].at <= done; ++next)
            set(ids::distance, changes[next].distance);
        for (int i = 0; i < blockSize; ++i)
            for (int c = 0; c < 2; ++c)
                block.setSample(c, i, done + i < noiseEnd ? (random.nextFloat() - 0.5f) * 0.5f : 0.0f);
        processor.processBlock(block, midi);
        out.left.insert(out.left.end(), block.getReadPointer(0), block.getReadPointer(0) + blockSize);
        out.right.insert(out.right.end(), block.getReadPointer(1), block.getReadPointer(1) + blockSize);
    }
    processor.releaseResources();
    return out;
}

double decibels(double ratio) {
    return 10.0 * std::log10(ratio);
}

// One step of "Distance" 50 ms after the noise stops: the reverb of the noise
// rings on as it would have without the change (before, it fell silent half a
// second later). And with the noise going on through the change, the level
// holds (before, it dipped and built up again over the decay).
TEST(RingingChange, AStepKeepsWhatAlreadyRings) {
    struct Case {
        const char* name;
        double noiseSeconds;
        double tolerance;
    };
    const int changeAt = samples(2.05);
    const int length = samples(5.5);
    for (const auto& [name, noiseSeconds, tolerance] :
         {Case{"noise stopped before the change", 2.0, 3.0}, Case{"noise going on", 5.5, 2.0}}) {
        SCOPED_TRACE(name);
        const int noiseEnd = samples(noiseSeconds);
        const auto unchanged = bounce(length, noiseEnd, {});
        const auto changed = bounce(length, noiseEnd, {{changeAt, startDistance + distanceStep}});

        const int first = (changeAt + samples(0.3)) / window + 1;
        const int last = length / window;
        double loudest = 0.0;
        for (int w = changeAt / window; w < last; ++w)
            loudest = std::max(loudest, unchanged.windowEnergy(w));
        ASSERT_GT(loudest, 0.0);
        int compared = 0;
        for (int w = first; w < last; ++w) {
            // Down to 80 dB below the loudest since the change: the set heard
            // before may stop 90 dB below its loudest.
            if (unchanged.windowEnergy(w) < loudest * 1e-8)
                continue;
            ++compared;
            EXPECT_NEAR(decibels(changed.windowEnergy(w) / unchanged.windowEnergy(w)), 0.0, tolerance)
                << "window at " << w * 0.1 << " s";
        }
        EXPECT_GE(compared, 10);
    }
}

// "Distance" swept over twenty steps in four seconds under noise: no window
// falls more than 3 dB below the unswept bounce, nothing clicks, and an
// offline bounce of it gives the same bits every time.
TEST(RingingChange, ASweepNeitherDipsNorClicks) {
    const int length = samples(6.0);
    std::vector<DistanceChange> sweep;
    for (int step = 1; step <= 20; ++step)
        sweep.push_back(
            {samples(1.0 + 0.2 * (step - 1)), startDistance + static_cast<float>(step) * distanceStep});
    const auto unswept = bounce(length, length, {});
    const auto swept = bounce(length, length, sweep);

    for (int w = samples(1.0) / window; w < length / window; ++w)
        EXPECT_GT(decibels(swept.windowEnergy(w) / unswept.windowEnergy(w)), -3.0)
            << "window at " << w * 0.1 << " s";
    EXPECT_LE(swept.largestStep(samples(1.0)), 2.0f * unswept.largestStep(samples(1.0)));

    const auto again = bounce(length, length, sweep);
    EXPECT_TRUE(again.left == swept.left && again.right == swept.right);
}

}  // namespace
}  // namespace corvane
