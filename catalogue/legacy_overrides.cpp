/*
 * Builds the rooms the legacy model renders for sixteen space indices, each as a patch over the
 * current space row in which only the fields the patch sets are replaced. patched copies
 * spaceRow(index) and overlays the box, the face materials, the scattering, the extra surfaces and
 * one shared x position. overrides builds all sixteen once, in a function-local static on first
 * use, so they reflect the current table at that moment. legacySpaceRow searches them and
 * otherwise returns the current row.
 */
#include "catalogue/legacy_overrides.h"

#include <array>
#include <optional>

#include "catalogue/materials.h"

namespace corvane {
namespace {

/// Face materials a legacy room changes; unset faces keep the current row's.
struct FacePatch {
    std::optional<Material> floor{};
    std::optional<Material> ceiling{};
    std::optional<Material> wallX0{};
    std::optional<Material> wallXW{};
    std::optional<Material> wallY0{};
    std::optional<Material> wallYL{};
};

/// The extra surfaces of a legacy room, in place of the current row's.
struct ExtraSurfaces {
    // Only the first count of the four area and material slots are meaningful.
    std::int32_t count = 0;
    std::array<double, 4> areas{};
    std::array<std::int32_t, 4> materials{};
};

/// The box of a legacy room, in metres.
struct Box {
    double width = 0.0;
    double length = 0.0;
    double height = 0.0;
};

/// How a legacy room differs from the current row of its index: the fields
/// it changes; everything unset is the current row's.
struct LegacyPatch {
    // The space index whose current row the patch starts from.
    std::int32_t index = 0;
    std::optional<Box> box{};
    FacePatch faces{};
    std::optional<double> scattering{};
    std::optional<ExtraSurfaces> extraSurfaces{};
    /// The x of the source and of both listener positions.
    std::optional<double> placementX{};
};

// Setting extraSurfaces to this empty value removes the current row's extra surfaces, whereas
// leaving extraSurfaces unset keeps them.
constexpr ExtraSurfaces kNoExtraSurfaces{};

// Fills slot 0 only; the other three slots stay zero.
constexpr ExtraSurfaces oneExtraSurface(double area, Material material) {
    return {.count = 1, .areas = {area}, .materials = {material}};
}

// Sets all four walls and leaves the floor and ceiling unset, so those keep their current
// materials.
constexpr FacePatch walls(Material material) {
    return {.wallX0 = material, .wallXW = material, .wallY0 = material, .wallYL = material};
}

// Adds the ceiling to the four walls; the floor still keeps its current material.
constexpr FacePatch ceilingAndWalls(Material material) {
    FacePatch faces = walls(material);
    faces.ceiling = material;
    return faces;
}

// clang-format off
constexpr std::array<LegacyPatch, 16> kLegacyPatches = {{
    {.index = 37, .box = Box{20, 28, 7}, .faces = {.floor = parquet_on_concrete}, .scattering = 0.2, .extraSurfaces = oneExtraSurface(120, curtain_heavy)},
    {.index = 58, .scattering = 0.2, .extraSurfaces = oneExtraSurface(200, metal_panel)},
    {.index = 79, .scattering = 0.6, .extraSurfaces = kNoExtraSurfaces, .placementX = 0.5},
    {.index = 80, .placementX = 0.5},
    {.index = 61, .scattering = 0.4, .extraSurfaces = kNoExtraSurfaces},
    {.index = 70, .faces = ceilingAndWalls(curtain_light), .scattering = 0.2, .extraSurfaces = kNoExtraSurfaces},
    {.index = 95, .faces = walls(ceramic_tile), .extraSurfaces = kNoExtraSurfaces},
    {.index = 97, .faces = walls(ceramic_tile), .extraSurfaces = kNoExtraSurfaces},
    {.index = 72, .faces = {.wallX0 = open, .wallXW = open}, .scattering = 0.0},
    {.index = 75, .faces = {.wallX0 = open}, .scattering = 0.0},
    {.index = 76, .faces = {.wallX0 = open}, .scattering = 0.0},
    {.index = 77, .faces = {.wallX0 = open}, .scattering = 0.0},
    {.index = 103, .faces = {.wallX0 = open}, .scattering = 0.0},
    {.index = 84, .faces = {.wallX0 = open, .wallXW = open}},
    {.index = 99, .faces = {.wallX0 = open}},
    {.index = 101, .box = Box{25, 30, 20}, .faces = {.wallX0 = concrete_painted, .wallXW = open}},
}};
// clang-format on

SpaceRow patched(const LegacyPatch& patch) {
    // A copy, so the current table is never changed.
    SpaceRow row = spaceRow(patch.index);
    if (patch.box) {
        row.width = patch.box->width;
        row.length = patch.box->length;
        row.height = patch.box->height;
    }
    // The order must match the faceMaterials slots of SpaceRow (floor, ceiling, wallX0, wallXW,
    // wallY0, wallYL), because the loop maps by position.
    const std::array faces = {patch.faces.floor,  patch.faces.ceiling, patch.faces.wallX0,
                              patch.faces.wallXW, patch.faces.wallY0,  patch.faces.wallYL};
    for (std::size_t face = 0; face < faces.size(); ++face) {
        // An unset face writes back its own current material, so it is left unchanged.
        row.faceMaterials[face] = faces[face].value_or(static_cast<Material>(row.faceMaterials[face]));
    }
    row.scattering = patch.scattering.value_or(row.scattering);
    // All three fields are replaced together, including the full arrays, so slots past the new
    // count are overwritten with the patch's zeros.
    if (patch.extraSurfaces) {
        row.extraSurfaceCount = patch.extraSurfaces->count;
        row.extraSurfaceAreas = patch.extraSurfaces->areas;
        row.extraSurfaceMaterials = patch.extraSurfaces->materials;
    }
    // One value moves the source and both listeners to the same x; index 79 and index 80 both use
    // 0.5.
    if (patch.placementX) {
        row.sourceX = *patch.placementX;
        row.nearListenerX = *patch.placementX;
        row.farListenerX = *patch.placementX;
    }
    return row;
}

/// The overrides, built from the current rows on first use.
const std::array<LegacyOverride, 16>& overrides() {
    // A function-local static is initialised once, even with concurrent first calls, so every
    // later call returns the same rows.
    static const std::array<LegacyOverride, 16> built = [] {
        std::array<LegacyOverride, 16> rows{};
        for (std::size_t i = 0; i < rows.size(); ++i) {
            // Kept in the order of kLegacyPatches, not sorted by index.
            rows[i] = {.index = kLegacyPatches[i].index, .row = patched(kLegacyPatches[i])};
        }
        return rows;
    }();
    return built;
}

}  // namespace

std::span<const LegacyOverride> legacyOverrides() {
    return overrides();
}

// A linear search over the sixteen entries; the indices in kLegacyPatches are all distinct, so the
// first match is the only one.
const SpaceRow& legacySpaceRow(int index) {
    for (const LegacyOverride& entry : overrides()) {
        if (entry.index == index) {
            return entry.row;
        }
    }
    // Any index without a patch renders the current row as it stands.
    return spaceRow(index);
}

}  // namespace corvane
