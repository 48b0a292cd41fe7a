/*
 * Checks that the two pipelines, renderSpace and renderSpaceLegacy, turn a space index and a
 * placement into a finished response. The tests cover an index outside the table, a row's device,
 * render tuning, the legacy rows and the legacy high-pass. Most tests rebuild the expected
 * response by hand: rowInputsByHand turns a row into render inputs, one of the two renderers
 * renders them, and finishImpulseResponse finishes the result. A test can then start from an
 * edited row and show that the pipeline's output equals that reference, or differs from it. The
 * last test applies the listed edits to copies of the current rows and compares them, field by
 * field, with the legacy override table.
 */
#include "pipeline/pipeline.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <utility>

#include "catalogue/devices.h"
#include "catalogue/legacy_overrides.h"
#include "catalogue/materials.h"
#include "catalogue/placement.h"
#include "catalogue/room_model.h"
#include "catalogue/spaces.h"
#include "pipeline/finishing.h"
#include "pipeline/legacy_renderer.h"
#include "renderer/render.h"

namespace corvane {
namespace {

/// The request values of a render; a low rate keeps the renders short.
SpacePlacement lowRate() {
    // Only the rate is set, so every other field keeps its default; tests set the fields they need
    // afterwards.
    return {.sampleRate = 16000.0};
}

// The placement is taken by value, so setting its tuning leaves the caller's placement unchanged.
ImpulseResponse current(int space, SpacePlacement s, const RenderTuning& tuning = {}) {
    s.tuning = tuning;
    return renderSpace(space, s);
}

// The pipelines' steps done by hand, so that a test can change the row they start from.
RenderInputs rowInputsByHand(const SpaceRow& row, const SpacePlacement& s) {
    // The room is built first because sourceFractions and placeListener both read inputs.room.
    RenderInputs inputs{.room = buildRoomModel(row, s.size)};
    inputs.sourceFractions = sourceFractions(row, inputs.room);
    inputs.listenerFractions = placeListener(row, inputs.room, s.distance);
    inputs.rigMode = s.rigMode;
    inputs.facing = s.facing;
    inputs.sampleRate = s.sampleRate;
    inputs.sourceAim = row.sourceAim;
    inputs.spaceDirectivity = row.sourceDirectivity;
    // s.tuning is never copied, so the inputs built here always carry the default tuning.
    inputs.seed = s.seed;
    inputs.decayScale = s.decay;
    inputs.secondSlopeWeight = row.secondSlopeWeight;
    inputs.secondSlopeRatio = row.secondSlopeRatio;
    return inputs;
}

// Both renderers get identical inputs from rowInputsByHand, so any difference between their
// responses comes from the renderer alone.
RenderedResponse renderRowByHand(const SpaceRow& row, const SpacePlacement& s) {
    return renderImpulseResponse(rowInputsByHand(row, s));
}

RenderedResponse renderRowLegacyByHand(const SpaceRow& row, const SpacePlacement& s) {
    return renderImpulseResponseLegacy(rowInputsByHand(row, s));
}

constexpr int kBedroom = 0;
constexpr int kBallroom = 37;
constexpr int kTelephoneEarpiece = 102;

// The indices just past each end of the table. The rate is set to 44100 so that the expected 48000
// shows an empty response reports 48000 whatever rate was asked for.
TEST(Pipelines, AnIndexOutsideTheTableGivesAnEmptyResponse) {
    SpacePlacement s = lowRate();
    s.sampleRate = 44100.0;
    for (const int index : {kSpaceCount, -1}) {
        const ImpulseResponse now = current(index, s);
        EXPECT_TRUE(now.channels.empty()) << index;
        EXPECT_EQ(now.sampleRate, 48000.0) << index;
        const ImpulseResponse old = renderSpaceLegacy(index, s);
        EXPECT_TRUE(old.channels.empty()) << index;
        EXPECT_EQ(old.sampleRate, 48000.0) << index;
    }
}

// The expected response comes from the same row with its device cleared. Equality therefore shows
// the pipeline ignores the device when it renders and finishes.
TEST(RenderSpace, TheDeviceOfARowNeverReachesTheResponse) {
    SpacePlacement s = lowRate();
    s.distance = 0.6;
    s.facing = 30.0;
    s.sampleRate = 48000.0;
    SpaceRow withoutDevice = spaceRow(kTelephoneEarpiece);
    // Without a device on this row, clearing it would change nothing and the test would prove
    // nothing.
    ASSERT_EQ(withoutDevice.device, telephone);
    withoutDevice.device = none;

    const ImpulseResponse ir = current(kTelephoneEarpiece, s);
    ASSERT_EQ(ir.channels.size(), 2u);
    EXPECT_EQ(ir.sampleRate, 48000.0);
    EXPECT_EQ(ir.channels, finishImpulseResponse(renderRowByHand(withoutDevice, s), withoutDevice,
                                                 s.sampleRate, Voicing::On)
                               .channels);
}

// Each tuning on its own must change the current render. The legacy render is compared with a hand
// render that always uses the default tuning.
TEST(RenderSpace, TuningChangesTheCurrentRenderButNeverTheLegacyOne) {
    SpacePlacement s = lowRate();
    s.rigMode = RigMode::Binaural;
    // A low diffusion lengthens the bedroom's 20 ms mixing time to 24 ms.
    RenderTuning diffuse;
    diffuse.diffusion = 0.25;
    RenderTuning smallHead;
    smallHead.headsize = 0.7;

    const ImpulseResponse plain = current(kBedroom, s);
    EXPECT_NE(current(kBedroom, s, diffuse).channels, plain.channels);
    EXPECT_NE(current(kBedroom, s, smallHead).channels, plain.channels);

    // The legacy pipeline takes no tuning at all; its render is the untuned legacy renderer's.
    EXPECT_EQ(renderSpaceLegacy(kBedroom, s).channels,
              finishImpulseResponse(renderRowLegacyByHand(spaceRow(kBedroom), s), spaceRow(kBedroom),
                                    s.sampleRate, Voicing::On)
                  .channels);
}

// The legacy row has the 20 by 28 by 7 size that the override for index 37 gives it. The second
// expectation shows that the current row would render differently.
TEST(RenderSpaceLegacy, TheBallroomRendersItsLegacyRoom) {
    SpacePlacement s = lowRate();
    s.decay = 0.2;
    s.sampleRate = 8000.0;
    const SpaceRow& row = legacySpaceRow(kBallroom);
    EXPECT_EQ(row.width, 20.0);
    EXPECT_EQ(row.length, 28.0);
    EXPECT_EQ(row.height, 7.0);

    const ImpulseResponse ir = renderSpaceLegacy(kBallroom, s);
    EXPECT_EQ(ir.channels,
              finishImpulseResponse(renderRowLegacyByHand(row, s), row, s.sampleRate, Voicing::On).channels);
    EXPECT_NE(ir.channels, finishImpulseResponse(renderRowLegacyByHand(spaceRow(kBallroom), s),
                                                 spaceRow(kBallroom), s.sampleRate, Voicing::On)
                               .channels);
}

// The telephone's legacy row is rendered, filtered with the given set, and finished with the
// bedroom row and voicing off, so only the filter set changes between the two expectations.
TEST(RenderSpaceLegacy, TheTelephoneCarriesTheLegacyHighPass) {
    SpacePlacement s = lowRate();
    s.sampleRate = 48000.0;
    const SpaceRow& row = legacySpaceRow(kTelephoneEarpiece);
    const auto finishedWith = [&](const DeviceFilterSet& filters) {
        RenderedResponse rendered = renderRowLegacyByHand(row, s);
        applyDeviceFilters(rendered, filters.active(), s.sampleRate);
        return finishImpulseResponse(std::move(rendered), spaceRow(kBedroom), s.sampleRate, Voicing::Off)
            .channels;
    };

    const ImpulseResponse ir = renderSpaceLegacy(kTelephoneEarpiece, s);
    // The legacy set's first filter sits at 300 Hz, so the expectations compare that set with the
    // device row's own filters.
    ASSERT_EQ(legacyVoicingFilters(telephone).filters[0].frequency, 300.0);
    EXPECT_EQ(ir.channels, finishedWith(legacyVoicingFilters(telephone)));
    EXPECT_NE(ir.channels, finishedWith(deviceRow(telephone).filters));
}

// Plain == is false for two NaNs, so a NaN in both rows is counted as equal here.
bool same(double a, double b) {
    return a == b || (std::isnan(a) && std::isnan(b));
}

void expectSameRow(const SpaceRow& a, const SpaceRow& b) {
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.category, b.category);
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.length, b.length);
    EXPECT_EQ(a.height, b.height);
    EXPECT_EQ(a.faceMaterials, b.faceMaterials);
    EXPECT_EQ(a.scattering, b.scattering);
    EXPECT_EQ(a.extraSurfaceCount, b.extraSurfaceCount);
    EXPECT_EQ(a.extraSurfaceAreas, b.extraSurfaceAreas);
    EXPECT_EQ(a.extraSurfaceMaterials, b.extraSurfaceMaterials);
    EXPECT_EQ(a.sourceX, b.sourceX);
    EXPECT_EQ(a.sourceY, b.sourceY);
    EXPECT_EQ(a.sourceHeight, b.sourceHeight);
    EXPECT_EQ(a.nearListenerX, b.nearListenerX);
    EXPECT_EQ(a.nearListenerY, b.nearListenerY);
    EXPECT_EQ(a.nearListenerHeight, b.nearListenerHeight);
    EXPECT_EQ(a.farListenerX, b.farListenerX);
    EXPECT_EQ(a.farListenerY, b.farListenerY);
    EXPECT_EQ(a.farListenerHeight, b.farListenerHeight);
    EXPECT_EQ(a.device, b.device);
    EXPECT_EQ(a.sourceDirectivity, b.sourceDirectivity);
    EXPECT_EQ(a.secondSlopeWeight, b.secondSlopeWeight);
    EXPECT_EQ(a.secondSlopeRatio, b.secondSlopeRatio);
    EXPECT_EQ(a.characterDrive, b.characterDrive);
    // sourceAim alone goes through same, since it is the only field this comparison lets be NaN.
    EXPECT_TRUE(same(a.sourceAim, b.sourceAim)) << a.sourceAim << " " << b.sourceAim;
}

// The enumerators take the values 0 to 5 in declaration order, and setFace uses them directly as
// indices into faceMaterials.
enum Face { Floor, Ceiling, WallX0, WallXW, WallY0, WallYL };

void setFace(SpaceRow& row, Face face, Material material) {
    row.faceMaterials[static_cast<std::size_t>(face)] = material;
}

void setWalls(SpaceRow& row, Material material) {
    for (const Face wall : {WallX0, WallXW, WallY0, WallYL}) {
        setFace(row, wall, material);
    }
}

// The arrays are reset to their value-initialised state, so a row with no extras compares equal to
// one built the same way.
void removeExtras(SpaceRow& row) {
    row.extraSurfaceCount = 0;
    row.extraSurfaceAreas = {};
    row.extraSurfaceMaterials = {};
}

// Clearing first zeroes every other slot the current row had; only slot 0 is filled, and the count
// becomes 1.
void setOneExtra(SpaceRow& row, double area, Material material) {
    removeExtras(row);
    row.extraSurfaceCount = 1;
    row.extraSurfaceAreas[0] = area;
    row.extraSurfaceMaterials[0] = material;
}

// Puts the source and both listeners at half the room's width.
void centreAcross(SpaceRow& row) {
    row.sourceX = 0.5;
    row.nearListenerX = 0.5;
    row.farListenerX = 0.5;
}

void resize(SpaceRow& row, double width, double length, double height) {
    row.width = width;
    row.length = length;
    row.height = height;
}

// Each entry pairs an index with the edits that turn the current row into its legacy row. Entries
// are compared by position, so their order must match legacyOverrides().
TEST(LegacyOverrides, DifferFromTheCurrentRowsExactlyWhereListed) {
    const auto asPhoneOnATable = [](SpaceRow& r) {
        setWalls(r, ceramic_tile);
        removeExtras(r);
    };
    const std::pair<int, std::function<void(SpaceRow&)>> changes[] = {
        {37,
         [](SpaceRow& r) {
             resize(r, 20, 28, 7);
             setFace(r, Floor, parquet_on_concrete);
             r.scattering = 0.2;
             setOneExtra(r, 120, curtain_heavy);
         }},
        {58,
         [](SpaceRow& r) {
             r.scattering = 0.2;
             setOneExtra(r, 200, metal_panel);
         }},
        {79,
         [](SpaceRow& r) {
             r.scattering = 0.6;
             removeExtras(r);
             centreAcross(r);
         }},
        {80, [](SpaceRow& r) { centreAcross(r); }},
        {61,
         [](SpaceRow& r) {
             r.scattering = 0.4;
             removeExtras(r);
         }},
        {70,
         [](SpaceRow& r) {
             setFace(r, Ceiling, curtain_light);
             setWalls(r, curtain_light);
             r.scattering = 0.2;
             removeExtras(r);
         }},
        {95, asPhoneOnATable},
        {97, asPhoneOnATable},
        {72,
         [](SpaceRow& r) {
             setFace(r, WallX0, open);
             setFace(r, WallXW, open);
             r.scattering = 0.0;
         }},
        {75,
         [](SpaceRow& r) {
             setFace(r, WallX0, open);
             r.scattering = 0.0;
         }},
        {76,
         [](SpaceRow& r) {
             setFace(r, WallX0, open);
             r.scattering = 0.0;
         }},
        {77,
         [](SpaceRow& r) {
             setFace(r, WallX0, open);
             r.scattering = 0.0;
         }},
        {103,
         [](SpaceRow& r) {
             setFace(r, WallX0, open);
             r.scattering = 0.0;
         }},
        {84,
         [](SpaceRow& r) {
             setFace(r, WallX0, open);
             setFace(r, WallXW, open);
         }},
        {99, [](SpaceRow& r) { setFace(r, WallX0, open); }},
        {101,
         [](SpaceRow& r) {
             resize(r, 25, 30, 20);
             setFace(r, WallX0, concrete_painted);
             setFace(r, WallXW, open);
         }},
    };

    // The size check means no override can go unlisted. For each entry the loop checks the index
    // and the edited row, and checks by address that legacySpaceRow returns the override's own row
    // object.
    const std::span<const LegacyOverride> overrides = legacyOverrides();
    ASSERT_EQ(overrides.size(), std::size(changes));
    for (std::size_t i = 0; i < overrides.size(); ++i) {
        const auto& [index, change] = changes[i];
        SCOPED_TRACE(index);
        EXPECT_EQ(overrides[i].index, index);
        SpaceRow expected = spaceRow(index);
        change(expected);
        expectSameRow(overrides[i].row, expected);
        EXPECT_EQ(&legacySpaceRow(index), &overrides[i].row);
    }
    // For an index with no override, legacySpaceRow gives the very same object as spaceRow, not a
    // copy.
    EXPECT_EQ(&legacySpaceRow(kBedroom), &spaceRow(kBedroom));
    EXPECT_EQ(&legacySpaceRow(kTelephoneEarpiece), &spaceRow(kTelephoneEarpiece));
}

}  // namespace
}  // namespace corvane
