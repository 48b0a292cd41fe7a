/*
 * Turns one render's inputs into the set-up the render stages read. Source and listener are placed
 * in metres and held off floor and ceiling; a stage source is then turned about the listener, and
 * its directivity is chosen and aimed. The band decay times are tilted and scaled, and the direct
 * delay, mixing time, tail start, early end, sample count and end fade are derived from them.
 * currentRenderSetup keeps an order: the decay and time figures come before the automatic length,
 * and the sample count comes before the end fade. renderStages checks the result with isRenderable
 * before running.
 */
#include "renderer/render_setup.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "renderer/tail.h"

namespace corvane {

namespace {

// Closest distance, in metres, that a placed source or listener may come to the floor and ceiling,
// and that a turned stage source may come to the walls.
constexpr double kSurfaceMargin = 0.05;
constexpr double kSmallestExtent = 0.001;

/// Holds v to [low, high]; when the range is empty the upper bound wins.
double clampHighFirst(double v, double low, double high) {
    if (v > high) {
        return high;
    }
    return v < low ? low : v;
}

double radians(double degrees) {
    return degrees * std::numbers::pi / 180.0;
}
double degrees(double radians) {
    return radians * 180.0 / std::numbers::pi;
}

/// Share of the walls' and the floor's area that is not open; the ceiling
/// (the sky of an outdoor space) takes no part.
double enclosedShare(const RoomModel& room) {
    // Example: a 10 × 20 × 5 m room gives walls of 100, 100, 50 and 50 m² and a floor of 200 m²,
    // 500 in all; with only the floor closed the share is 200 / 500 = 0.4.
    const double wallX = room.length * room.height;
    const double wallY = room.width * room.height;
    const double floor = room.width * room.length;
    const std::array<double, 5> areas = {wallX, wallX, wallY, wallY, floor};
    constexpr std::array<std::size_t, 5> faces = {2, 3, 4, 5, 0};
    double total = 0.0;
    double closed = 0.0;
    for (std::size_t i = 0; i < areas.size(); ++i) {
        total += areas[i];
        if (!isOpenFace(room, faces[i])) {
            closed += areas[i];
        }
    }
    // The 1e-9 floor keeps a room with no area from dividing by zero; such a room counts as fully
    // open.
    return closed / std::max(1e-9, total);
}

/// How long after the direct sound the discrete reflections last: the mixing
/// time, stretched in open spaces toward the time sound needs for two and a
/// half times the room's largest extent.
double earlyExtent(const RoomModel& room, double mixing) {
    // The negated test also catches a NaN share: with 5% or less of walls and floor closed, the
    // window is the plain mixing time.
    if (!(enclosedShare(room) > 0.05)) {
        return mixing;
    }
    const double largest = std::max({room.width, room.length, room.height, 0.0});
    // The stretch grows with openFraction and reaches the full target at 0.45 or more; at 0.225
    // the window lies halfway between the mixing time and the target. The max below keeps the
    // window from dropping under the mixing time when the target is shorter.
    const double openSpan =
        mixing + (2.5 * largest / kSpeedOfSound - mixing) * std::clamp(openFraction(room) / 0.45, 0.0, 1.0);
    return std::max(mixing, openSpan);
}

}  // namespace

Vector3 roomPoint(const RoomModel& room, const Position& fractions) {
    return {room.width * fractions.x, room.length * fractions.y, room.height * fractions.z};
}

double facingToward(const Vector3& listener, const Vector3& source, double facing) {
    // atan2 gives the bearing from listener to source: a source straight along +y is 90°, so a
    // facing of 10 gives 100.
    return degrees(std::atan2(source.y - listener.y, source.x - listener.x)) + facing;
}

SourceDirectivity aimedDirectivity(double amount, double aimDegrees, const Vector3& source,
                                   const Vector3& listener) {
    SourceDirectivity directivity{amount, 0.0};
    // Only a positive amount is aimed; otherwise aim stays 0. A NaN aim points along the line from
    // the source to the listener, in radians, like an explicit aim once converted.
    if (amount > 0.0) {
        directivity.aim = std::isnan(aimDegrees) ? std::atan2(listener.y - source.y, listener.x - source.x)
                                                 : radians(aimDegrees);
    }
    return directivity;
}

double mixingTime(const RoomModel& room, double diffusion) {
    const double volume = room.width * room.length * room.height;
    // Example: 10 × 20 × 5 m is 1000 m³ and √1000 ≈ 31.6, so the time is 0.0316 s at diffusion 1;
    // at diffusion 0.2 it is 0.158 s, which is held to 0.15.
    return std::clamp(std::sqrt(volume) * 0.001 / std::clamp(diffusion, 0.2, 5.0), 0.02, 0.15);
}

double automaticLength(const BandValues& decayTimes, double secondSlopeWeight, double secondSlopeRatio,
                       double tailStart, double earlyEnd) {
    // Any second-slope weight above 0 multiplies the slowest time by the ratio. Example: a longest
    // time of 2 s and a tail start of 0.06 s give 1.3 × 2 + 0.06 + 0.05 = 2.71 s, or 1.3 × 4 +
    // 0.06 + 0.05 = 5.31 s with a ratio of 2.
    const double slowest = secondSlopeWeight > 0.0 ? secondSlopeRatio : 1.0;
    double longest = 0.0;
    for (double decayTime : decayTimes) {
        longest = std::max(longest, decayTime * slowest);
    }
    return std::clamp(std::max(earlyEnd, kDecayTimesPerResponse * longest + tailStart) + 0.05,
                      kShortestResponse, kLongestResponse);
}

std::size_t responseSampleCount(double sampleRate, double fixedLength, double automaticSeconds) {
    const double seconds = fixedLength > 0.0 ? fixedLength : automaticSeconds;
    // lround returns a long, and the max with 0L turns a negative length into no samples. Example:
    // 2.71 s at 48 kHz is 130080 samples.
    return static_cast<std::size_t>(std::max(0L, std::lround(sampleRate * seconds)));
}

EndFade setupEndFade(const RenderSetup& setup, double fixedLength) {
    // A rate of 0, below 0 or NaN gets no fade, which also keeps the division below from using it.
    if (fixedLength > 0.0 || !(setup.sampleRate > 0.0)) {
        return {};
    }
    const TailDecay decay{setup.decayTimes, setup.secondSlopeWeight, setup.secondSlopeRatio,
                          setup.tailStart,  setup.mixingTime,        setup.sampleRate};
    // The fade is given the length the rounded sample count actually holds.
    return endFade(decay, static_cast<double>(setup.sampleCount) / setup.sampleRate);
}

bool isRenderable(const RoomModel& room, const RenderSetup& setup) {
    // Below a millimetre the count of images along an axis leaves the range of
    // an integer; the smallest space at its smallest size is 11 cm across.
    const auto extent = [](double value) { return std::isfinite(value) && value >= kSmallestExtent; };
    // A NaN or infinite coordinate in either position makes the set-up unrenderable, and
    // renderStages then returns silence.
    const auto finite = [](const Vector3& v) {
        return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
    };
    return extent(room.width) && extent(room.length) && extent(room.height) && finite(setup.source) &&
           finite(setup.listener) && std::isfinite(setup.sampleRate) && setup.sampleRate > 0.0;
}

BandValues bandDecayTimes(const RoomModel& room, double decayScale, double tailDamping) {
    // Band k's time is scaled by tilt^(k/7): band 0 keeps its time and band 7 takes the full tilt.
    // Example: damping 2 gives a tilt of 0.5, so band 7 halves and band 3 is scaled by 0.5^(3/7) ≈
    // 0.743.
    const double tilt = 1.0 / std::clamp(tailDamping, 0.2, 5.0);
    BandValues times = enclosedReverbTimes(room);
    for (std::size_t k = 0; k < times.size(); ++k) {
        times[k] = std::pow(tilt, static_cast<double>(k) / 7.0) * decayScale * times[k];
    }
    return times;
}

RenderSetup currentRenderSetup(const RenderInputs& inputs) {
    const RoomModel& room = inputs.room;
    const RenderTuning& tuning = inputs.tuning;
    RenderSetup setup;
    const double topMargin = room.height - kSurfaceMargin;
    Vector3 source = roomPoint(room, inputs.sourceFractions);
    // The height is recomputed from the fraction plus the elevation offset in metres, then held
    // off floor and ceiling. x and y are held only if the stage turn below moves them.
    source.z = clampHighFirst(room.height * inputs.sourceFractions.z + tuning.sourceelevation, kSurfaceMargin,
                              topMargin);
    Vector3 listener = roomPoint(room, inputs.listenerFractions);
    listener.z = clampHighFirst(room.height * inputs.listenerFractions.z + tuning.listenerheight,
                                kSurfaceMargin, topMargin);
    // The rig keeps facing the stage centre while a stage source turns about the listener.
    setup.facing = facingToward(listener, source, inputs.facing);
    if (tuning.stageAzimuth != 0.0) {
        const double a = radians(tuning.stageAzimuth);
        const double dx = source.x - listener.x;
        const double dy = source.y - listener.y;
        // Rotates the offset about the listener by -a: an offset of (0, 2) at 90° becomes (2, 0),
        // a clockwise turn when +y is drawn up. Each coordinate is then held inside the walls,
        // which can shorten the distance near them.
        source.x = clampHighFirst(listener.x + dx * std::cos(a) + dy * std::sin(a), kSurfaceMargin,
                                  room.width - kSurfaceMargin);
        source.y = clampHighFirst(listener.y - dx * std::sin(a) + dy * std::cos(a), kSurfaceMargin,
                                  room.length - kSurfaceMargin);
    }
    setup.source = source;
    setup.listener = listener;
    setup.rigMode = inputs.rigMode;
    setup.headsize = tuning.headsize;
    // A negative tuning value, such as the default -1, takes the space's directivity unclamped; a
    // value of 0 or more is held to 0..1, so 1.4 gives 1.
    const double directivity = tuning.sourcedirectivity >= 0.0
                                   ? std::clamp(tuning.sourcedirectivity, 0.0, 1.0)
                                   : inputs.spaceDirectivity;
    // Aimed from the turned source, so a NaN aim follows the turn.
    setup.directivity = aimedDirectivity(directivity, inputs.sourceAim, source, listener);

    setup.decayTimes = bandDecayTimes(room, inputs.decayScale, tuning.taildamping);
    // Held to 0..0.6 and 1..4 before the length and the fade read them.
    setup.secondSlopeWeight = std::clamp(inputs.secondSlopeWeight, 0.0, 0.6);
    setup.secondSlopeRatio = std::clamp(inputs.secondSlopeRatio, 1.0, 4.0);

    // Direct delay of the turned source; both tail start and early end are measured from it.
    const double direct = length(source - listener) / kSpeedOfSound;
    setup.mixingTime = mixingTime(room, tuning.diffusion);
    setup.tailStart = direct + setup.mixingTime;
    setup.earlyEnd = direct + earlyExtent(room, setup.mixingTime);
    const EarlyLateBalance balance = earlyLateBalance(tuning.earlylate);
    setup.earlyGain = balance.earlyGain;
    setup.lateGain = balance.lateGain;
    // This model always asks for the modal low end; the stages still skip it when the crossover
    // comes out as 0.
    setup.modalLowEnd = true;
    setup.sampleRate = inputs.sampleRate;
    // Needs the decay times, slope figures, tail start and early end set above.
    setup.sampleCount =
        responseSampleCount(inputs.sampleRate, inputs.fixedLength,
                            automaticLength(setup.decayTimes, setup.secondSlopeWeight, setup.secondSlopeRatio,
                                            setup.tailStart, setup.earlyEnd));
    // Must come after the sample count, which setupEndFade reads from the set-up.
    setup.endFade = setupEndFade(setup, inputs.fixedLength);
    // A negative seed wraps to a large unsigned value, so distinct int32 seeds stay distinct.
    setup.seed = static_cast<std::uint32_t>(inputs.seed);
    return setup;
}

}  // namespace corvane
