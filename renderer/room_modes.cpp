/*
 * Finds the box room's resonances up to a frequency and adds them to a buffer as decaying cosines.
 * findRoomModes walks every index triple up to each axis's highest index. It keeps the modes whose
 * frequency is in range and whose shape product at source and listener is not negligible, and
 * gives each a decay time interpolated from the band times. When there are too many, it keeps the
 * most strongly coupled ones. synthesizeModes adds each kept mode from an onset sample with a
 * seeded phase and a decay shortened by mode type, cut off once it falls below 1e-9, through the
 * block stepping of addDecayingCosine.
 */
#include "renderer/room_modes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "platform/vector_clones.h"
#include "renderer/random.h"

namespace corvane {

namespace {

// Modes below 15 Hz are dropped, and so are modes whose source-listener coupling has a magnitude
// under 0.001.
constexpr double kLowestModeFrequency = 15.0;
constexpr double kNegligibleCoupling = 0.001;

/// Decay time at a frequency, linear in log frequency between band centres.
double decayTimeAt(double frequency, const BandValues& decayTimes) {
    // Outside the band centres, the nearest band's time holds. Between them, b ends at the first
    // centre at or above the frequency, which relies on the centres rising; the two checks keep b
    // in range. Example: a frequency at the geometric mean of two neighbouring centres gets the
    // mean of their times.
    if (frequency <= kBandCentres.front()) {
        return decayTimes.front();
    }
    if (frequency >= kBandCentres.back()) {
        return decayTimes.back();
    }
    std::size_t b = 1;
    while (kBandCentres[b] < frequency) {
        ++b;
    }
    const double lowLog = std::log2(kBandCentres[b - 1]);
    return decayTimes[b - 1] + (std::log2(frequency) - lowLog) / (std::log2(kBandCentres[b]) - lowLog) *
                                   (decayTimes[b] - decayTimes[b - 1]);
}

/// The mode shape of one axis at a coordinate; 1 along an axis the mode does not vary on.
double axisShape(std::int32_t index, double coordinate, double extent) {
    // cos(π n x / L) is ±1 at either wall: index 1 at the room's middle gives cos(π/2) = 0, so
    // that mode is dropped as uncoupled.
    return index == 0 ? 1.0 : std::cos(std::numbers::pi * index * coordinate / extent);
}

std::int32_t highestIndex(double extent, double maxFrequency) {
    // floor(2 · extent · maxFrequency / kSpeedOfSound), never below 0; it bounds the index loops.
    return static_cast<std::int32_t>(std::max(0.0, std::floor(extent * 2.0 * maxFrequency / kSpeedOfSound)));
}

std::int64_t indexKey(const RoomMode& mode) {
    // Fixed last tie-break for the sort, built from the three indices.
    return mode.nx + std::int64_t{37} * mode.ny + std::int64_t{1373} * mode.nz;
}

/// Adds a * rho^t * cos(omega t + phase) for t = 0 .. size - 1. Block by block:
/// each block starts from the exact phase and amplitude and steps on with
/// tabulated rotations and decays.
CORVANE_VECTOR_CLONES void addDecayingCosine(std::span<double> out, double amplitude, double rho,
                                             double omega, double phase) {
    // Within a block, sample j uses tabulated cos(ωj), sin(ωj) and ρ^j, joined to the block's
    // start angle by the angle-sum rule. Each block recomputes its start angle exactly, so
    // rounding error does not build up across blocks.
    constexpr std::size_t kBlock = 128;
    std::array<double, kBlock> cosSteps;
    std::array<double, kBlock> sinSteps;
    std::array<double, kBlock> decaySteps;
    const std::size_t steps = std::min(kBlock, out.size());
    double decay = 1.0;
    for (std::size_t j = 0; j < steps; ++j) {
        cosSteps[j] = std::cos(omega * static_cast<double>(j));
        sinSteps[j] = std::sin(omega * static_cast<double>(j));
        decaySteps[j] = decay;
        decay *= rho;
    }
    double blockAmplitude = amplitude;
    for (std::size_t start = 0; start < out.size(); start += kBlock) {
        const std::size_t count = std::min(kBlock, out.size() - start);
        const double angle = omega * static_cast<double>(start) + phase;
        const double c = std::cos(angle);
        const double s = std::sin(angle);
        double* block = out.data() + start;
        for (std::size_t j = 0; j < count; ++j) {
            block[j] += blockAmplitude * decaySteps[j] * (c * cosSteps[j] - s * sinSteps[j]);
        }
        // Whenever there is more than one block, decay holds ρ^128 after the table loop, which is
        // the step from one block start to the next.
        blockAmplitude *= decay;
    }
}

}  // namespace

std::vector<RoomMode> findRoomModes(const RoomModel& room, const Vector3& source, const Vector3& listener,
                                    const BandValues& decayTimes, double maxFrequency, std::size_t maxCount) {
    std::vector<RoomMode> modes;
    // Also returns nothing for a NaN limit.
    if (!(maxFrequency > 0.0)) {
        return modes;
    }
    // The 1e-9 floor keeps a zero extent from dividing by zero.
    const double w = std::max(room.width, 1e-9);
    const double l = std::max(room.length, 1e-9);
    const double h = std::max(room.height, 1e-9);
    const std::int32_t maxX = highestIndex(w, maxFrequency);
    const std::int32_t maxY = highestIndex(l, maxFrequency);
    const std::int32_t maxZ = highestIndex(h, maxFrequency);
    for (std::int32_t nx = 0; nx <= maxX; ++nx) {
        for (std::int32_t ny = 0; ny <= maxY; ++ny) {
            for (std::int32_t nz = 0; nz <= maxZ; ++nz) {
                // All-zero indices are no resonance.
                if (nx == 0 && ny == 0 && nz == 0) {
                    continue;
                }
                const double rx = nx / w;
                const double ry = ny / l;
                const double rz = nz / h;
                // A constant times the length of (nx/w, ny/l, nz/h): axial index 1 across 5 m
                // gives 171.5 × 0.2 = 34.3 Hz.
                const double frequency = 171.5 * std::sqrt(rx * rx + ry * ry + rz * rz);
                // Negated so that a NaN frequency is dropped too.
                if (!(frequency >= kLowestModeFrequency && frequency <= maxFrequency)) {
                    continue;
                }
                const double atSource =
                    axisShape(nx, source.x, w) * axisShape(ny, source.y, l) * axisShape(nz, source.z, h);
                const double atListener = axisShape(nx, listener.x, w) * axisShape(ny, listener.y, l) *
                                          axisShape(nz, listener.z, h);
                const double coupling = atSource * atListener;
                if (std::abs(coupling) < kNegligibleCoupling) {
                    continue;
                }
                const std::int32_t type = (nx != 0) + (ny != 0) + (nz != 0);
                modes.push_back({frequency, coupling, decayTimeAt(frequency, decayTimes), type, nx, ny, nz});
            }
        }
    }
    // Under the limit, the modes keep their loop order: nx, then ny, then nz.
    if (modes.size() > maxCount) {
        std::stable_sort(modes.begin(), modes.end(), [](const RoomMode& a, const RoomMode& b) {
            const double strengthA = std::abs(a.coupling);
            const double strengthB = std::abs(b.coupling);
            if (strengthA != strengthB) {
                return strengthA > strengthB;
            }
            if (a.frequency != b.frequency) {
                return a.frequency < b.frequency;
            }
            return indexKey(a) < indexKey(b);
        });
        modes.resize(maxCount);
    }
    return modes;
}

void synthesizeModes(std::span<const RoomMode> modes, std::span<double> buffer, std::size_t onset,
                     double sampleRate, std::uint32_t seed, std::uint32_t variant, const RenderStop& stop) {
    // An onset at or past the buffer's end leaves nothing to write.
    if (onset >= buffer.size()) {
        return;
    }
    for (const RoomMode& mode : modes) {
        if (renderStopped(stop)) {
            return;
        }
        // A decay time or frequency that is 0, below 0 or NaN adds nothing.
        if (!(mode.decayTime > 0.0) || !(mode.frequency > 0.0)) {
            continue;
        }
        // Angle per sample, in radians.
        const double omega = 2.0 * std::numbers::pi * mode.frequency / sampleRate;
        const std::uint32_t key = static_cast<std::uint32_t>(mode.nx) +
                                  37u * static_cast<std::uint32_t>(mode.ny) +
                                  1373u * static_cast<std::uint32_t>(mode.nz);
        // The phase depends only on the seed, the variant and the mode's indices, with unsigned
        // arithmetic that wraps.
        const double phase = std::numbers::pi * hashUniform(seed + key - variant * 0x61C8864Fu);
        // Tangential and oblique modes lose energy at more faces and die sooner.
        const double shortening = mode.type == 1 ? 1.0 : (mode.type == 2 ? 0.7 : 0.5);
        // Raising the per-sample factor to 1/shortening multiplies the decay time by shortening:
        // at 0.5, ρ is squared and the level falls twice as fast.
        const double rho = std::pow(std::exp(-6.907755 / (mode.decayTime * sampleRate)), 1.0 / shortening);

        // Samples from the onset until |coupling| · ρ^n drops below 1e-9, plus one, capped at the
        // buffer's remainder. Example: coupling 1 and ρ = 0.999 give ceil(−20.72 / −0.0010005) =
        // 20713, so 20714 samples. A ρ of 1 keeps the whole remainder.
        std::size_t count = buffer.size() - onset;
        if (rho < 1.0) {
            // The 1e-300 floor keeps the logarithm finite for a zero coupling.
            const double toSilence =
                std::ceil(std::log(1e-9 / std::max(1e-300, std::abs(mode.coupling))) / std::log(rho));
            const double need = std::max(0.0, std::trunc(toSilence) + 1.0);
            if (need < static_cast<double>(count)) {
                count = static_cast<std::size_t>(need);
            }
        }
        addDecayingCosine(buffer.subspan(onset, count), mode.coupling, rho, omega, phase);
    }
}

}  // namespace corvane
