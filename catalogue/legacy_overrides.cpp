#include "catalogue/legacy_overrides.h"

#include <array>
#include <limits>

#include "catalogue/categories.h"
#include "catalogue/devices.h"
#include "catalogue/materials.h"

namespace corvane {
namespace {

constexpr double kAimAtListener = std::numeric_limits<double>::quiet_NaN();

// The rooms of the legacy model where they differ from the current rows:
// complete rows, equal to the current ones outside their acoustic fields.
// Faces: floor, ceiling, wall x = 0, wall x = width, wall y = 0, wall y = length.
// clang-format off
constexpr std::array<LegacyOverride, 16> kLegacyOverrides = {{
    {.index = 37,
     .row = {.name = "Ballroom", .category = Venues, .width = 20, .length = 28, .height = 7,
             .faceMaterials = {parquet_on_concrete, plaster_on_masonry, plaster_on_masonry, plaster_on_masonry, glass_heavy_plate, glass_heavy_plate},
             .scattering = 0.2, .extraSurfaceCount = 1, .extraSurfaceAreas = {120}, .extraSurfaceMaterials = {curtain_heavy},
             .sourceX = 0.5, .sourceY = 0.15, .sourceHeight = 1.6,
             .nearListenerX = 0.5, .nearListenerY = 0.3, .nearListenerHeight = 1.6,
             .farListenerX = 0.5, .farListenerY = 0.9, .farListenerHeight = 1.6,
             .device = none, .sourceDirectivity = 0, .secondSlopeWeight = 0, .secondSlopeRatio = 2,
             .characterDrive = 0, .sourceAim = kAimAtListener}},
    {.index = 58,
     .row = {.name = "Factory floor", .category = LargeIndoor, .width = 30, .length = 45, .height = 9,
             .faceMaterials = {concrete_sealed, metal_panel, brick_painted, brick_painted, sheet_metal_wall, sheet_metal_wall},
             .scattering = 0.2, .extraSurfaceCount = 1, .extraSurfaceAreas = {200}, .extraSurfaceMaterials = {metal_panel},
             .sourceX = 0.5, .sourceY = 0.15, .sourceHeight = 1.6,
             .nearListenerX = 0.5, .nearListenerY = 0.3, .nearListenerHeight = 1.6,
             .farListenerX = 0.5, .farListenerY = 0.9, .farListenerHeight = 1.6,
             .device = none, .sourceDirectivity = 0, .secondSlopeWeight = 0, .secondSlopeRatio = 2,
             .characterDrive = 0, .sourceAim = kAimAtListener}},
    {.index = 79,
     .row = {.name = "Canyon", .category = Outdoor, .width = 30, .length = 200, .height = 60,
             .faceMaterials = {stone_masonry, open, stone_masonry, stone_masonry, stone_masonry, stone_masonry},
             .scattering = 0.6, .extraSurfaceCount = 0, .extraSurfaceAreas = {}, .extraSurfaceMaterials = {},
             .sourceX = 0.5, .sourceY = 0.3, .sourceHeight = 1.6,
             .nearListenerX = 0.5, .nearListenerY = 0.32, .nearListenerHeight = 1.6,
             .farListenerX = 0.5, .farListenerY = 0.8, .farListenerHeight = 1.6,
             .device = none, .sourceDirectivity = 0, .secondSlopeWeight = 0, .secondSlopeRatio = 2,
             .characterDrive = 0, .sourceAim = kAimAtListener}},
    {.index = 80,
     .row = {.name = "City street", .category = Outdoor, .width = 14, .length = 90, .height = 20,
             .faceMaterials = {asphalt, open, brick_painted, glass_window, open, open},
             .scattering = 0.3, .extraSurfaceCount = 1, .extraSurfaceAreas = {60}, .extraSurfaceMaterials = {metal_panel},
             .sourceX = 0.5, .sourceY = 0.3, .sourceHeight = 1.6,
             .nearListenerX = 0.5, .nearListenerY = 0.33, .nearListenerHeight = 1.6,
             .farListenerX = 0.5, .farListenerY = 0.7, .farListenerHeight = 1.6,
             .device = none, .sourceDirectivity = 0, .secondSlopeWeight = 0, .secondSlopeRatio = 2,
             .characterDrive = 0, .sourceAim = kAimAtListener}},
    {.index = 61,
     .row = {.name = "Van interior", .category = Enclosed, .width = 1.8, .length = 3.4, .height = 1.8,
             .faceMaterials = {metal_panel, metal_panel, sheet_metal_wall, sheet_metal_wall, glass_window, metal_panel},
             .scattering = 0.4, .extraSurfaceCount = 0, .extraSurfaceAreas = {}, .extraSurfaceMaterials = {},
             .sourceX = 0.3, .sourceY = 0.2, .sourceHeight = 1,
             .nearListenerX = 0.7, .nearListenerY = 0.22, .nearListenerHeight = 1,
             .farListenerX = 0.5, .farListenerY = 0.85, .farListenerHeight = 1,
             .device = none, .sourceDirectivity = 0, .secondSlopeWeight = 0, .secondSlopeRatio = 2,
             .characterDrive = 0.18, .sourceAim = kAimAtListener}},
    {.index = 70,
     .row = {.name = "Tent", .category = Enclosed, .width = 3, .length = 3, .height = 2,
             .faceMaterials = {grass, curtain_light, curtain_light, curtain_light, curtain_light, curtain_light},
             .scattering = 0.2, .extraSurfaceCount = 0, .extraSurfaceAreas = {}, .extraSurfaceMaterials = {},
             .sourceX = 0.5, .sourceY = 0.3, .sourceHeight = 1,
             .nearListenerX = 0.5, .nearListenerY = 0.5, .nearListenerHeight = 1,
             .farListenerX = 0.5, .farListenerY = 0.8, .farListenerHeight = 1.2,
             .device = none, .sourceDirectivity = 0, .secondSlopeWeight = 0, .secondSlopeRatio = 2,
             .characterDrive = 0, .sourceAim = kAimAtListener}},
    {.index = 95,
     .row = {.name = "Phone on a table", .category = ThroughASpeaker, .width = 4.2, .length = 3.4, .height = 2.5,
             .faceMaterials = {ceramic_tile, gypsum_board, ceramic_tile, ceramic_tile, ceramic_tile, ceramic_tile},
             .scattering = 0.2, .extraSurfaceCount = 0, .extraSurfaceAreas = {}, .extraSurfaceMaterials = {},
             .sourceX = 0.5, .sourceY = 0.3, .sourceHeight = 0.8,
             .nearListenerX = 0.5, .nearListenerY = 0.45, .nearListenerHeight = 1.2,
             .farListenerX = 0.5, .farListenerY = 0.85, .farListenerHeight = 1.6,
             .device = phone_speaker, .sourceDirectivity = 0.2, .secondSlopeWeight = 0, .secondSlopeRatio = 2,
             .characterDrive = 0, .sourceAim = kAimAtListener}},
    {.index = 97,
     .row = {.name = "Kitchen radio", .category = ThroughASpeaker, .width = 4.2, .length = 3.4, .height = 2.5,
             .faceMaterials = {ceramic_tile, gypsum_board, ceramic_tile, ceramic_tile, ceramic_tile, ceramic_tile},
             .scattering = 0.2, .extraSurfaceCount = 0, .extraSurfaceAreas = {}, .extraSurfaceMaterials = {},
             .sourceX = 0.3, .sourceY = 0.15, .sourceHeight = 1.4,
             .nearListenerX = 0.5, .nearListenerY = 0.45, .nearListenerHeight = 1.6,
             .farListenerX = 0.6, .farListenerY = 0.85, .farListenerHeight = 1.6,
             .device = kitchen_radio, .sourceDirectivity = 0.4, .secondSlopeWeight = 0, .secondSlopeRatio = 2,
             .characterDrive = 0, .sourceAim = kAimAtListener}},
    {.index = 72,
     .row = {.name = "Open field", .category = Outdoor, .width = 200, .length = 200, .height = 80,
             .faceMaterials = {grass, open, open, open, open, open},
             .scattering = 0, .extraSurfaceCount = 0, .extraSurfaceAreas = {}, .extraSurfaceMaterials = {},
             .sourceX = 0.5, .sourceY = 0.45, .sourceHeight = 1.6,
             .nearListenerX = 0.5, .nearListenerY = 0.47, .nearListenerHeight = 1.6,
             .farListenerX = 0.5, .farListenerY = 0.85, .farListenerHeight = 1.6,
             .device = none, .sourceDirectivity = 0, .secondSlopeWeight = 0, .secondSlopeRatio = 2,
             .characterDrive = 0, .sourceAim = kAimAtListener}},
    {.index = 75,
     .row = {.name = "Beach", .category = Outdoor, .width = 150, .length = 150, .height = 60,
             .faceMaterials = {soil, open, open, open, open, open},
             .scattering = 0, .extraSurfaceCount = 1, .extraSurfaceAreas = {3000}, .extraSurfaceMaterials = {water_surface},
             .sourceX = 0.3, .sourceY = 0.4, .sourceHeight = 1.6,
             .nearListenerX = 0.3, .nearListenerY = 0.42, .nearListenerHeight = 1.6,
             .farListenerX = 0.3, .farListenerY = 0.8, .farListenerHeight = 1.6,
             .device = none, .sourceDirectivity = 0, .secondSlopeWeight = 0, .secondSlopeRatio = 2,
             .characterDrive = 0, .sourceAim = kAimAtListener}},
    {.index = 76,
     .row = {.name = "Snowfield", .category = Outdoor, .width = 150, .length = 150, .height = 60,
             .faceMaterials = {snow_fresh, open, open, open, open, open},
             .scattering = 0, .extraSurfaceCount = 0, .extraSurfaceAreas = {}, .extraSurfaceMaterials = {},
             .sourceX = 0.3, .sourceY = 0.4, .sourceHeight = 1.6,
             .nearListenerX = 0.3, .nearListenerY = 0.42, .nearListenerHeight = 1.6,
             .farListenerX = 0.3, .farListenerY = 0.8, .farListenerHeight = 1.6,
             .device = none, .sourceDirectivity = 0, .secondSlopeWeight = 0, .secondSlopeRatio = 2,
             .characterDrive = 0, .sourceAim = kAimAtListener}},
    {.index = 77,
     .row = {.name = "Desert", .category = Outdoor, .width = 200, .length = 200, .height = 80,
             .faceMaterials = {gravel, open, open, open, open, open},
             .scattering = 0, .extraSurfaceCount = 0, .extraSurfaceAreas = {}, .extraSurfaceMaterials = {},
             .sourceX = 0.3, .sourceY = 0.4, .sourceHeight = 1.6,
             .nearListenerX = 0.3, .nearListenerY = 0.42, .nearListenerHeight = 1.6,
             .farListenerX = 0.3, .farListenerY = 0.8, .farListenerHeight = 1.6,
             .device = none, .sourceDirectivity = 0, .secondSlopeWeight = 0, .secondSlopeRatio = 2,
             .characterDrive = 0, .sourceAim = kAimAtListener}},
    {.index = 103,
     .row = {.name = "Megaphone outdoors", .category = ThroughASpeaker, .width = 120, .length = 120, .height = 40,
             .faceMaterials = {grass, open, open, open, open, open},
             .scattering = 0, .extraSurfaceCount = 0, .extraSurfaceAreas = {}, .extraSurfaceMaterials = {},
             .sourceX = 0.3, .sourceY = 0.3, .sourceHeight = 1.7,
             .nearListenerX = 0.3, .nearListenerY = 0.32, .nearListenerHeight = 1.6,
             .farListenerX = 0.3, .farListenerY = 0.8, .farListenerHeight = 1.6,
             .device = megaphone, .sourceDirectivity = 0.9, .secondSlopeWeight = 0, .secondSlopeRatio = 2,
             .characterDrive = 0, .sourceAim = 90}},
    {.index = 84,
     .row = {.name = "Rooftop", .category = Outdoor, .width = 20, .length = 25, .height = 30,
             .faceMaterials = {asphalt, open, open, open, open, open},
             .scattering = 0.3, .extraSurfaceCount = 1, .extraSurfaceAreas = {20}, .extraSurfaceMaterials = {metal_panel},
             .sourceX = 0.5, .sourceY = 0.2, .sourceHeight = 1.6,
             .nearListenerX = 0.5, .nearListenerY = 0.3, .nearListenerHeight = 1.6,
             .farListenerX = 0.5, .farListenerY = 0.85, .farListenerHeight = 1.6,
             .device = none, .sourceDirectivity = 0, .secondSlopeWeight = 0, .secondSlopeRatio = 2,
             .characterDrive = 0, .sourceAim = kAimAtListener}},
    {.index = 99,
     .row = {.name = "Car stereo from outside", .category = ThroughASpeaker, .width = 60, .length = 80, .height = 30,
             .faceMaterials = {asphalt, open, open, open, open, open},
             .scattering = 0.3, .extraSurfaceCount = 1, .extraSurfaceAreas = {800}, .extraSurfaceMaterials = {metal_panel},
             .sourceX = 0.3, .sourceY = 0.3, .sourceHeight = 1,
             .nearListenerX = 0.3, .nearListenerY = 0.33, .nearListenerHeight = 1.6,
             .farListenerX = 0.5, .farListenerY = 0.8, .farListenerHeight = 1.6,
             .device = car_stereo, .sourceDirectivity = 0.5, .secondSlopeWeight = 0, .secondSlopeRatio = 2,
             .characterDrive = 0, .sourceAim = kAimAtListener}},
    {.index = 101,
     .row = {.name = "Drive-through speaker", .category = ThroughASpeaker, .width = 25, .length = 30, .height = 20,
             .faceMaterials = {asphalt, open, concrete_painted, open, open, open},
             .scattering = 0.3, .extraSurfaceCount = 1, .extraSurfaceAreas = {8}, .extraSurfaceMaterials = {metal_panel},
             .sourceX = 0.2, .sourceY = 0.4, .sourceHeight = 1.2,
             .nearListenerX = 0.5, .nearListenerY = 0.42, .nearListenerHeight = 1.2,
             .farListenerX = 0.5, .farListenerY = 0.8, .farListenerHeight = 1.6,
             .device = drive_through, .sourceDirectivity = 0.4, .secondSlopeWeight = 0, .secondSlopeRatio = 2,
             .characterDrive = 0, .sourceAim = kAimAtListener}},
}};
// clang-format on

}  // namespace

std::span<const LegacyOverride> legacyOverrides() {
    return kLegacyOverrides;
}

const SpaceRow& legacySpaceRow(int index) {
    for (const LegacyOverride& entry : kLegacyOverrides) {
        if (entry.index == index) {
            return entry.row;
        }
    }
    return spaceRow(index);
}

}  // namespace corvane
