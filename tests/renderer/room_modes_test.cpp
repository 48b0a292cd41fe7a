/*
 * Checks findRoomModes, which picks the box-room modes up to a frequency limit and caps them at a
 * count. Each mode comes with its coupling between source and listener, a decay time taken from
 * the band times, and a type. The checks also cover synthesizeModes, which adds each mode into a
 * buffer from an onset sample as a decaying cosine. Its phase comes from hashUniform of the seed,
 * the mode's index key and the last numeric argument, and an optional stop callback is asked
 * before each mode. RoomMode is built here as {frequency, coupling, decayTime, type, nx, ny, nz},
 * and the index key is nx + 37 ny + 1373 nz.
 */
#include "renderer/room_modes.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "renderer/random.h"

namespace corvane {
namespace {

// This room sets only the three dimensions and leaves every other field at its default.
RoomModel emptyBox(double width, double length, double height) {
    RoomModel room;
    room.width = width;
    room.length = length;
    room.height = height;
    return room;
}

// The same decay time in every band, so a mode's decay does not depend on its frequency.
BandValues flatDecay(double seconds) {
    BandValues times;
    times.fill(seconds);
    return times;
}

TEST(FindRoomModes, KeepsTheMostStronglyCoupledWithFrequencyAndIndexTieBreaks) {
    // From a corner every mode couples with 1: the cap falls back on frequency
    // and then on the index key, which orders the degenerate modes of a cube.
    const RoomModel cube = emptyBox(2.0, 2.0, 2.0);
    const double fmax = 600.0;
    const std::vector<RoomMode> modes =
        findRoomModes(cube, {0.0, 0.0, 0.0}, {2.0, 2.0, 2.0}, flatDecay(1.0), fmax, 120);
    ASSERT_EQ(modes.size(), 120u);

    std::vector<std::tuple<double, int, int, int, int>> expected;
    for (int nx = 0; nx <= 7; ++nx) {
        for (int ny = 0; ny <= 7; ++ny) {
            for (int nz = 0; nz <= 7; ++nz) {
                // The expected list holds every index triple from 15 Hz to fmax. The 15 Hz floor
                // excludes (0, 0, 0), and an index of 7 along one axis already gives 600.25 Hz.
                // Sorting the tuples orders them by frequency and breaks ties by the index key.
                const double f = 171.5 * std::sqrt((nx / 2.0) * (nx / 2.0) + (ny / 2.0) * (ny / 2.0) +
                                                   (nz / 2.0) * (nz / 2.0));
                if (f >= 15.0 && f <= fmax) {
                    expected.emplace_back(f, nx + 37 * ny + 1373 * nz, nx, ny, nz);
                }
            }
        }
    }
    // There must be more candidates than the cap of 120, or the cap would never bite.
    ASSERT_GT(expected.size(), 120u);
    std::sort(expected.begin(), expected.end());
    for (std::size_t i = 0; i < modes.size(); ++i) {
        EXPECT_EQ(modes[i].nx, std::get<2>(expected[i])) << i;
        EXPECT_EQ(modes[i].ny, std::get<3>(expected[i])) << i;
        EXPECT_EQ(modes[i].nz, std::get<4>(expected[i])) << i;
        EXPECT_EQ(std::abs(modes[i].coupling), 1.0);
    }
    // The three lowest modes share one frequency. The key orders them: (1, 0, 0) has key 1, (0, 1,
    // 0) has 37 and (0, 0, 1) has 1373.
    EXPECT_EQ(modes[0].type, 1);
    EXPECT_EQ(modes[0].nx, 1);
    EXPECT_EQ(modes[1].ny, 1);
    EXPECT_EQ(modes[2].nz, 1);
}

TEST(FindRoomModes, StrongerCouplingWinsOverLowerFrequencyAndShortListsKeepLoopOrder) {
    const RoomModel room = emptyBox(3.0, 4.0, 2.5);
    const Vector3 source{0.4, 0.7, 0.3};
    const Vector3 listener{2.1, 3.1, 1.7};
    // With a cap far above the number found, the modes come back in loop order, lexicographic in
    // nx, ny, nz.
    const std::vector<RoomMode> all = findRoomModes(room, source, listener, flatDecay(1.0), 300.0, 10000);
    ASSERT_GT(all.size(), 30u);
    for (std::size_t i = 1; i < all.size(); ++i) {
        const auto key = [](const RoomMode& m) { return std::tuple{m.nx, m.ny, m.nz}; };
        EXPECT_LT(key(all[i - 1]), key(all[i]));
    }
    // With a cap of 30, the strongest modes come back in order of falling coupling strength. The
    // last one equals the 30th strongest of the full list.
    const std::vector<RoomMode> strongest = findRoomModes(room, source, listener, flatDecay(1.0), 300.0, 30);
    ASSERT_EQ(strongest.size(), 30u);
    for (std::size_t i = 1; i < strongest.size(); ++i) {
        EXPECT_GE(std::abs(strongest[i - 1].coupling), std::abs(strongest[i].coupling));
    }
    std::vector<double> strengths;
    for (const RoomMode& mode : all) {
        strengths.push_back(std::abs(mode.coupling));
    }
    std::sort(strengths.rbegin(), strengths.rend());
    EXPECT_EQ(std::abs(strongest.back().coupling), strengths[29]);
}

TEST(FindRoomModes, ModesWithANodeAtTheListenerNeverAppear) {
    const RoomModel room = emptyBox(3.0, 4.0, 2.5);
    // The listener sits at the room's centre. The test expects every index to be even and every
    // coupling strength to be at least 0.001. An fmax of 0 yields no modes.
    const std::vector<RoomMode> modes =
        findRoomModes(room, {0.2, 0.3, 0.4}, {1.5, 2.0, 1.25}, flatDecay(1.0), 400.0, 1000);
    ASSERT_FALSE(modes.empty());
    for (const RoomMode& mode : modes) {
        EXPECT_EQ(mode.nx % 2, 0);
        EXPECT_EQ(mode.ny % 2, 0);
        EXPECT_EQ(mode.nz % 2, 0);
        EXPECT_GE(std::abs(mode.coupling), 0.001);
    }
    EXPECT_TRUE(findRoomModes(room, {0.2, 0.3, 0.4}, {1.5, 2.0, 1.25}, flatDecay(1.0), 0.0, 1000).empty());
}

TEST(FindRoomModes, DecayTimesFollowTheBandsLinearlyInLogFrequency) {
    const BandValues times = {2.0, 1.0, 0.9, 0.8, 0.7, 0.6, 0.5, 0.4};
    // Axial modes along x at 171.5 / width: one below 63 Hz, one midway (in
    // log frequency) between 63 and 125 Hz.
    const double midway = std::sqrt(63.0 * 125.0);
    for (const auto& [frequency, decay] : {std::pair{40.0, 2.0}, std::pair{midway, 1.5}}) {
        // The other two dimensions of 0.1 push every y and z mode far above the limit. An fmax of
        // 1.01 times the frequency admits only the first x mode. At 40 Hz, below the lowest band,
        // the decay is band 0's 2.0. Midway in log frequency between the first two bands it is
        // 1.5, halfway between 2.0 and 1.0.
        const RoomModel room = emptyBox(171.5 / frequency, 0.1, 0.1);
        const std::vector<RoomMode> modes =
            findRoomModes(room, {0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}, times, frequency * 1.01, 10);
        ASSERT_EQ(modes.size(), 1u);
        EXPECT_NEAR(modes[0].frequency, frequency, 1e-9);
        EXPECT_NEAR(modes[0].decayTime, decay, 1e-12);
    }
}

TEST(SynthesizeModes, AddsEachModeFromTheOnsetWithASeededPhaseUntilItFadesBelow1e9) {
    const double rate = 8000.0;
    RoomMode axial{100.0, -0.5, 0.05, 1, 0, 2, 0};
    std::vector<double> buffer(4000, 0.0);
    buffer[0] = 7.0;
    synthesizeModes(std::span<const RoomMode>(&axial, 1), buffer, 10, rate, 1234u, 400u);
    // Sample 0 keeps its 7.0 and sample 9 stays 0, so the synthesis adds to the buffer and writes
    // nothing before the onset.
    EXPECT_EQ(buffer[0], 7.0);
    EXPECT_EQ(buffer[9], 0.0);
    // The phase is pi times a hash of the seed plus the key (74 for ny = 2) minus 400 times a
    // constant, so it lies in [-pi, pi].
    const double phase = std::numbers::pi * hashUniform(1234u + 74u - 400u * 0x61C8864Fu);
    EXPECT_DOUBLE_EQ(buffer[10], -0.5 * std::cos(phase));
    // rho is the per-sample amplitude factor, derived from the decay time and the rate.
    const double rho = std::exp(-6.907755 / (0.05 * rate));
    const double omega = 2.0 * std::numbers::pi * 100.0 / rate;
    EXPECT_NEAR(buffer[110], -0.5 * std::pow(rho, 100) * std::cos(omega * 100.0 + phase), 1e-12);
    // -0.5 rho^t reaches 1e-9 after ln(2e-9) / ln(rho) = 1159.9 samples.
    const std::size_t need = static_cast<std::size_t>(std::ceil(std::log(1e-9 / 0.5) / std::log(rho))) + 1;
    EXPECT_EQ(need, 1161u);
    EXPECT_NE(buffer[10 + need - 1], 0.0);
    EXPECT_EQ(buffer[10 + need], 0.0);
}

TEST(SynthesizeModes, MatchesTheDecayingCosinesSampleBySample) {
    const double rate = 48000.0;
    const std::vector<RoomMode> modes = {
        {43.1, 0.8, 0.9, 1, 1, 0, 0},
        {171.3, -0.31, 0.6, 2, 2, 3, 0},
        {287.9, 0.05, 0.7, 3, 3, 1, 2},
    };
    const std::size_t onset = 37;
    std::vector<double> buffer(60000, 0.0);
    synthesizeModes(modes, buffer, onset, rate, 0x5EED1234u, 400u);

    std::vector<double> expected(buffer.size(), 0.0);
    for (const RoomMode& mode : modes) {
        const double omega = 2.0 * std::numbers::pi * mode.frequency / rate;
        const std::uint32_t key = static_cast<std::uint32_t>(mode.nx + 37 * mode.ny + 1373 * mode.nz);
        const double phase = std::numbers::pi * hashUniform(0x5EED1234u + key - 400u * 0x61C8864Fu);
        // Type 1 decays at rho. Types 2 and other types use rho^(1/0.7) and rho^(1/0.5), so they
        // die sooner.
        const double q = mode.type == 1 ? 1.0 : (mode.type == 2 ? 0.7 : 0.5);
        const double rho = std::pow(std::exp(-6.907755 / (mode.decayTime * rate)), 1.0 / q);
        double a = mode.coupling;
        // Each mode stops at the end of the buffer or once its amplitude drops below 1e-9 times
        // rho.
        for (std::size_t t = 0; onset + t < expected.size() && std::abs(a) >= 1e-9 * rho; ++t) {
            expected[onset + t] += a * std::cos(omega * static_cast<double>(t) + phase);
            a *= rho;
        }
    }
    for (std::size_t i = 0; i < buffer.size(); ++i) {
        ASSERT_NEAR(buffer[i], expected[i], 1e-12) << i;
    }
}

TEST(SynthesizeModes, TangentialAndObliqueModesDieSoonerAndEmptyModesAreSkipped) {
    const double rate = 8000.0;
    // Only the first mode, of type 2, should sound. The second has a decay time of 0 and the third
    // a frequency of 0, and both are skipped.
    const std::vector<RoomMode> modes = {
        {100.0, 1.0, 0.05, 2, 1, 1, 0},
        {100.0, 1.0, 0.0, 1, 1, 0, 0},
        {0.0, 1.0, 0.05, 1, 1, 0, 0},
    };
    std::vector<double> buffer(4000, 0.0);
    synthesizeModes(modes, buffer, 0, rate, 1u, 400u);
    const double rho = std::pow(std::exp(-6.907755 / (0.05 * rate)), 1.0 / 0.7);
    // With a start amplitude of 1, the last nonzero sample is at need - 1.
    const std::size_t need = static_cast<std::size_t>(std::ceil(std::log(1e-9) / std::log(rho))) + 1;
    EXPECT_NE(buffer[need - 1], 0.0);
    EXPECT_EQ(buffer[need], 0.0);
}

// The modes of a long response take seconds together: a render told to stop
// hears it before the next mode, not after the last.
TEST(SynthesizeModes, AStopIsHeardBeforeEachMode) {
    const std::vector<RoomMode> modes = {
        {43.1, 0.8, 0.9, 1, 1, 0, 0},
        {171.3, -0.31, 0.6, 2, 2, 3, 0},
        {287.9, 0.05, 0.7, 3, 3, 1, 2},
    };
    std::vector<double> firstOnly(8000, 0.0);
    synthesizeModes(std::span(modes).first(1), firstOnly, 0, 8000.0, 9u, 400u);
    std::vector<double> stopped(8000, 0.0);
    int asked = 0;
    // The callback returns false the first time and true the second. Only the first mode is added,
    // and asked == 2 shows the callback is not asked again after the stop.
    synthesizeModes(modes, stopped, 0, 8000.0, 9u, 400u, [&] { return ++asked > 1; });
    EXPECT_EQ(stopped, firstOnly);
    EXPECT_EQ(asked, 2);
}

}  // namespace
}  // namespace corvane
