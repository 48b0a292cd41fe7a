/*
 * Reads a room description from a parsed JSON document into a RoomDescription, and writes a
 * catalogue space back out as such a document. readRoomDescription first checks that the top
 * object holds exactly its twelve fields. It then reads them through readCategory, readBox,
 * readDevice, readSource, readListener and readRendering, each writing into the one shared
 * RoomRender's row and placement. Small checking helpers reject a value on the spot by throwing
 * RoomFieldError with the dotted path of the field, adding a closestName suggestion for misspelt
 * names. describeSpace emits the same twelve fields and nine rendering fields, always in the
 * placement and material forms.
 */
#include "pipeline/room_description.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <limits>
#include <optional>
#include <vector>

#include "catalogue/categories.h"
#include "catalogue/devices.h"
#include "catalogue/material_names.h"
#include "catalogue/materials.h"
#include "catalogue/spaces.h"
#include "pipeline/closest_name.h"
#include "pipeline/number_text.h"

namespace corvane {

namespace {

/// The faces by their names in a description, in the order of a row's face materials.
constexpr std::array<const char*, 6> kFaceNames = {"floor", "ceiling", "left", "right", "front", "back"};

// Inclusive bounds in metres for each of width, length and height. The lower bound also keeps
// readMetres from dividing by zero.
constexpr double kSmallestDimension = 0.1;
constexpr double kLargestDimension = 500.0;
// No more extra surfaces than RoomRender::ownSurfaceAbsorption has slots (4), so readBox's loop
// index stays in range.
constexpr int kMostExtraSurfaces = 4;
// The one text "aim" may hold in place of degrees. It is read as NaN and written back from NaN by
// describeSpace.
constexpr const char* kAimAtListener = "listener";
constexpr const char* kSpeakers = "speakers";
constexpr const char* kBinaural = "binaural";

/// The distance, the facing and the decay scale as the plug-in holds them, in
/// single precision: a file written from its parameters, at whatever digits,
/// reads back as those very values and renders as the space does.
double asParameter(double value) {
    // Rounds through float and back, so 0.35 becomes 0.3499999940395355. Two texts that differ
    // only past float precision therefore read as the same value.
    return static_cast<double>(static_cast<float>(value));
}

using Kind = JsonValue::Kind;

// Every error of the reader leaves through here. Being [[noreturn]], it lets helpers such as
// material() end without a return statement.
[[noreturn]] void fail(const std::string& path, const std::string& message) {
    throw RoomFieldError(path + ": " + message);
}

// An empty path marks the top level: join("", "name") gives "name", and join("source", "aim")
// gives "source.aim".
std::string join(const std::string& path, const std::string& name) {
    return path.empty() ? name : path + "." + name;
}

/// An object with exactly these fields.
const JsonValue& object(const JsonValue& value, const std::string& path,
                        const std::vector<std::string>& known) {
    // A non-object at the top level has an empty path, so the message names "the file" instead.
    if (value.kind != Kind::Object) {
        fail(path.empty() ? "the file" : path, "must be an object { ... }");
    }
    // Unknown fields are checked before missing ones. A misspelt field is therefore reported as
    // unknown, with a suggestion, rather than its intended name being reported as missing.
    for (const auto& name : value.names) {
        if (std::find(known.begin(), known.end(), name) == known.end()) {
            std::string message = "unknown field '" + name + "'";
            if (const auto closest = closestName(name, known)) {
                message += " (did you mean '" + *closest + "'?)";
            }
            fail(join(path, name), message);
        }
    }
    for (const auto& name : known) {
        // Missing fields are reported in the order of known, not of the document.
        if (value.field(name) == nullptr) {
            fail(join(path, name), "missing");
        }
    }
    return value;
}

/// A field that object() has found present.
const JsonValue& field(const JsonValue& object, const char* name) {
    // Dereferences without a check. The name must be one that object() was given in its known list
    // for this same value, or this reads through a null pointer.
    return *object.field(name);
}

// Bounds are inclusive. The finite check comes before the range check because NaN fails both
// comparisons and would otherwise pass. unit is appended after each number in the message; callers
// pass "" for plain ratios.
double number(const JsonValue& value, const std::string& path, double low, double high, const char* unit) {
    if (value.kind != Kind::Number) {
        fail(path, "must be a number");
    }
    const double number = value.number;
    if (!std::isfinite(number)) {
        fail(path, "must be a finite number");
    }
    if (number < low || number > high) {
        fail(path, formatNumber(number) + unit + " is outside " + formatNumber(low) + " to " +
                       formatNumber(high) + unit);
    }
    return number;
}

std::string text(const JsonValue& value, const std::string& path) {
    if (value.kind != Kind::Text) {
        fail(path, "must be a text in double quotes");
    }
    return value.text;
}

// Names are matched through materialNamed. On a miss, the message carries a suggestion and the
// whole table of kMaterialCount names joined by ", ".
int material(const JsonValue& value, const std::string& path) {
    const auto name = text(value, path);
    if (const auto material = materialNamed(name)) {
        return *material;
    }
    std::vector<std::string> names;
    names.reserve(kMaterialCount);
    for (int m = 0; m < kMaterialCount; ++m) {
        names.emplace_back(materialName(m));
    }
    std::string message = "unknown material '" + name + "'";
    if (const auto closest = closestName(name, names)) {
        message += " (did you mean '" + *closest + "'?)";
    }
    std::string list;
    for (const auto& n : names) {
        list += (list.empty() ? "" : ", ") + n;
    }
    fail(path, message + "; the materials are " + list);
}

/// One value 0 to 1 per octave band, 63 Hz to 8 kHz.
BandValues bands(const JsonValue& value, const std::string& path) {
    // Exactly kBandCount items are required. Each item is checked on its own with a path such as
    // "faces.floor.absorption[2]", bounded 0 to 1.
    if (value.kind != Kind::List) {
        fail(path, "must be a list of " + std::to_string(kBandCount) +
                       " absorption coefficients, 63 Hz to 8 kHz: [0.1, 0.2, ...]");
    }
    if (value.items.size() != kBandCount) {
        fail(path, "holds " + std::to_string(value.items.size()) + " values; it takes " +
                       std::to_string(kBandCount) + ", one per octave band from 63 Hz to 8 kHz");
    }
    BandValues alpha{};
    for (std::size_t k = 0; k < alpha.size(); ++k) {
        alpha[k] = number(value.items[k], path + "[" + std::to_string(k) + "]", 0.0, 1.0, "");
    }
    return alpha;
}

/// What a face or an extra surface is made of: a material of the table
/// ("material") or an absorption coefficient per octave band of its own
/// ("absorption"), beside these other fields.
struct Surface {
    // Points into the JSON value given to surface(), so a Surface must not outlive that document.
    // Callers read "area" through it.
    const JsonValue* fields = nullptr;
    // Stays 0 when ownAbsorption is set, and readBox still copies it into the row's material slot.
    int material = 0;
    std::optional<BandValues> ownAbsorption;
};

// The form is chosen only by the presence of "absorption". A non-object, or an object without it,
// takes the material form, and object() then reports the fault. Both fields given fail before the
// exact-field check. The expected set is that form's field plus others, e.g. {"material", "area"}
// for an extra surface.
Surface surface(const JsonValue& value, const std::string& path, std::initializer_list<const char*> others) {
    const bool own = value.kind == Kind::Object && value.field("absorption") != nullptr;
    if (own && value.field("material") != nullptr) {
        fail(path, "give either \"material\" or \"absorption\"");
    }
    std::vector<std::string> fields{own ? "absorption" : "material"};
    fields.insert(fields.end(), others.begin(), others.end());
    Surface surface;
    surface.fields = &object(value, path, fields);
    if (own) {
        surface.ownAbsorption = bands(field(*surface.fields, "absorption"), join(path, "absorption"));
    } else {
        surface.material = material(field(*surface.fields, "material"), join(path, "material"));
    }
    return surface;
}

/// A point as fractions of the room, from metres inside it.
Position readMetres(const JsonValue& value, const std::string& path, const SpaceRow& row) {
    // Each coordinate may be any finite number at first, then is checked against 0 to its extent.
    // For example, x = 2.5 in a room 10 m wide gives 0.25. The row's dimensions must already be
    // read, which readRoomDescription ensures by calling readBox before readSource and
    // readListener.
    const auto& point = object(value, path, {"x", "y", "z"});
    const std::array<std::pair<const char*, double>, 3> extents = {
        {{"x", row.width}, {"y", row.length}, {"z", row.height}}};
    const std::array<const char*, 3> extentNames = {"width", "length", "height"};
    std::array<double, 3> at{};
    for (std::size_t i = 0; i < 3; ++i) {
        at[i] = number(field(point, extents[i].first), join(path, extents[i].first),
                       -std::numeric_limits<double>::max(), std::numeric_limits<double>::max(), " m");
        if (at[i] < 0.0 || at[i] > extents[i].second) {
            std::array<char, 160> message{};
            std::snprintf(message.data(), message.size(), "outside the room (%s = %s m, %s %s m)",
                          extents[i].first, formatNumber(at[i]).c_str(), extentNames[i],
                          formatNumber(extents[i].second).c_str());
            fail(path, message.data());
        }
    }
    return {at[0] / row.width, at[1] / row.length, at[2] / row.height};
}

/// The catalogue's way of placing a point: fractions of width and length, height in metres.
Position readFractions(const JsonValue& value, const std::string& path, const SpaceRow& row) {
    // Unlike readMetres, z here is the height in metres, not a fraction. Callers copy it into the
    // row's height fields as is.
    const auto& point = object(value, path, {"x_fraction", "y_fraction", "height"});
    return {number(field(point, "x_fraction"), join(path, "x_fraction"), 0.0, 1.0, ""),
            number(field(point, "y_fraction"), join(path, "y_fraction"), 0.0, 1.0, ""),
            number(field(point, "height"), join(path, "height"), 0.0, row.height, " m")};
}

/// The one of two fields an object has, for a choice such as position or placement.
std::string eitherField(const JsonValue& value, const std::string& path, const char* first,
                        const char* second) {
    // Exactly one of the two fields must be present: both or neither fail. The returned name then
    // becomes one of the exact fields the caller passes to object().
    if (value.kind != Kind::Object) {
        fail(path, "must be an object { ... }");
    }
    const bool hasFirst = value.field(first) != nullptr;
    const bool hasSecond = value.field(second) != nullptr;
    if (hasFirst == hasSecond) {
        fail(path, std::string("give either \"") + first + "\" or \"" + second + "\"");
    }
    return hasFirst ? first : second;
}

void readCategory(const JsonValue& top, SpaceRow& row) {
    const auto category = text(field(top, "category"), "category");
    row.category = -1;
    // A linear scan of the category table. Unlike device and material, an unknown category gets no
    // suggestion.
    for (int c = 0; c < kCategoryCount; ++c) {
        if (categoryName(c) == category) {
            row.category = c;
        }
    }
    if (row.category < 0) {
        fail("category", "unknown category '" + category + "'");
    }
}

void readBox(const JsonValue& top, RoomRender& render) {
    SpaceRow& row = render.row;
    const auto& dimensions = object(field(top, "dimensions"), "dimensions", {"width", "length", "height"});
    for (auto [name, value] :
         {std::pair{"width", &row.width}, {"length", &row.length}, {"height", &row.height}}) {
        *value = number(field(dimensions, name), std::string("dimensions.") + name, kSmallestDimension,
                        kLargestDimension, " m");
    }

    // The face names are passed in kFaceNames order, so face i lands in row.faceMaterials[i] and
    // ownFaceAbsorption[i].
    const auto& faces =
        object(field(top, "faces"), "faces",
               {kFaceNames[0], kFaceNames[1], kFaceNames[2], kFaceNames[3], kFaceNames[4], kFaceNames[5]});
    for (std::size_t i = 0; i < kFaceNames.size(); ++i) {
        // Faces take no fields beyond their material or absorption.
        const auto face = surface(field(faces, kFaceNames[i]), std::string("faces.") + kFaceNames[i], {});
        row.faceMaterials[i] = face.material;
        render.ownFaceAbsorption[i] = face.ownAbsorption;
    }

    const auto& extras = field(top, "extra_surfaces");
    if (extras.kind != Kind::List) {
        fail("extra_surfaces", "must be a list [ ... ]");
    }
    // The count is checked before any slot is written.
    if (extras.items.size() > kMostExtraSurfaces) {
        fail("extra_surfaces", "holds " + std::to_string(extras.items.size()) +
                                   " surfaces; the room model takes up to " +
                                   std::to_string(kMostExtraSurfaces));
    }
    // Set before the items are read. A failing item throws, so no partly filled description is
    // ever returned.
    row.extraSurfaceCount = static_cast<std::int32_t>(extras.items.size());
    for (std::size_t i = 0; i < extras.items.size(); ++i) {
        const std::string path = "extra_surfaces[" + std::to_string(i) + "]";
        const auto extra = surface(extras.items[i], path, {"area"});
        row.extraSurfaceMaterials[i] = extra.material;
        render.ownSurfaceAbsorption[i] = extra.ownAbsorption;
        // Area is in square metres, bounded 0 to 1e6, and 0 is accepted.
        row.extraSurfaceAreas[i] = number(field(*extra.fields, "area"), path + ".area", 0.0, 1e6, " m2");
    }
}

void readDevice(const JsonValue& top, SpaceRow& row) {
    const auto device = text(field(top, "device"), "device");
    row.device = -1;
    std::vector<std::string> devices;
    devices.reserve(kDeviceCount);
    // Every device id is gathered for the suggestion, even after a match, and matching compares
    // against the row's id text.
    for (int d = 0; d < kDeviceCount; ++d) {
        devices.emplace_back(deviceRow(d).id);
        if (deviceRow(d).id == device) {
            row.device = d;
        }
    }
    if (row.device < 0) {
        const auto closest = closestName(device, devices);
        fail("device", "unknown device '" + device + "'" +
                           (closest ? " (did you mean '" + *closest + "'?)" : std::string()));
    }
}

void readSource(const JsonValue& top, RoomRender& render) {
    SpaceRow& row = render.row;
    const auto& source = field(top, "source");
    const auto form = eitherField(source, "source", "position", "placement");
    // The exact field set depends on the form found, e.g. {"placement", "directivity", "aim"}.
    const auto& fields = object(source, "source", {form, "directivity", "aim"});
    // "position" sets render.source, which later overrides the row's placement, and leaves the
    // row's source fields at their defaults. "placement" writes the row and leaves render.source
    // unset.
    if (form == "position") {
        render.source = readMetres(field(fields, "position"), "source.position", row);
    } else {
        const auto at = readFractions(field(fields, "placement"), "source.placement", row);
        row.sourceX = at.x;
        row.sourceY = at.y;
        row.sourceHeight = at.z;
    }
    row.sourceDirectivity = number(field(fields, "directivity"), "source.directivity", 0.0, 1.0, "");
    const auto& aim = field(fields, "aim");
    // Any text other than "listener" falls to number() and fails there with "must be a number".
    row.sourceAim = aim.kind == Kind::Text && aim.text == kAimAtListener
                        ? std::numeric_limits<double>::quiet_NaN()
                        : number(aim, "source.aim", -360.0, 360.0, " degrees");
}

void readListener(const JsonValue& top, RoomRender& render) {
    SpaceRow& row = render.row;
    const auto& listener = field(top, "listener");
    const auto form = eitherField(listener, "listener", "position", "placement");
    const auto& fields = object(listener, "listener", {form, "facing"});
    // With "position", the row's near and far fields and render.placement.distance keep their
    // defaults; renderInputs ignores them once render.listener is set.
    if (form == "position") {
        render.listener = readMetres(field(fields, "position"), "listener.position", row);
    } else {
        const auto& placement =
            object(field(fields, "placement"), "listener.placement", {"near", "far", "distance"});
        const auto near = readFractions(field(placement, "near"), "listener.placement.near", row);
        const auto far = readFractions(field(placement, "far"), "listener.placement.far", row);
        row.nearListenerX = near.x;
        row.nearListenerY = near.y;
        row.nearListenerHeight = near.z;
        row.farListenerX = far.x;
        row.farListenerY = far.y;
        row.farListenerHeight = far.z;
        render.placement.distance =
            asParameter(number(field(placement, "distance"), "listener.placement.distance", 0.0, 1.0, ""));
    }
    // Read in both forms, to the same float precision as distance.
    render.placement.facing =
        asParameter(number(field(fields, "facing"), "listener.facing", -180.0, 180.0, " degrees"));
}

void readRendering(const JsonValue& top, SpacePlacement& placement) {
    const auto& rendering =
        object(field(top, "rendering"), "rendering",
               {"listening_mode", "head_size", "sample_rate", "decay_scale", "diffusion", "tail_damping",
                "early_late_balance", "listener_height", "source_elevation"});
    const auto mode = text(field(rendering, "listening_mode"), "rendering.listening_mode");
    // Only these two exact texts are accepted; the comparison is case-sensitive.
    if (mode != kSpeakers && mode != kBinaural) {
        fail("rendering.listening_mode", "must be \"speakers\" or \"binaural\", not '" + mode + "'");
    }
    placement.rigMode = mode == kBinaural ? RigMode::Binaural : RigMode::Speaker;
    // Every rendering field goes through number() with its path prefixed by "rendering.".
    const auto setting = [&](const char* name, double low, double high, const char* unit) {
        return number(field(rendering, name), std::string("rendering.") + name, low, high, unit);
    };
    placement.tuning.headsize = setting("head_size", 0.6, 1.6, "");
    // The bounds are the header's kLowestRenderRate and kHighestRenderRate, 8000 to 192000 Hz.
    placement.sampleRate = setting("sample_rate", kLowestRenderRate, kHighestRenderRate, " Hz");
    // Only decay is rounded like a plug-in parameter; the other rendering values keep full double
    // precision.
    placement.decay = asParameter(setting("decay_scale", 0.15, 2.0, ""));
    placement.tuning.diffusion = setting("diffusion", 0.2, 5.0, "");
    placement.tuning.taildamping = setting("tail_damping", 0.2, 5.0, "");
    placement.tuning.earlylate = setting("early_late_balance", 0.0, 1.0, "");
    placement.tuning.listenerheight = setting("listener_height", -1.5, 3.0, " m");
    placement.tuning.sourceelevation = setting("source_elevation", -1.5, 3.0, " m");
    // The source's own directivity is the description's.
    placement.tuning.sourcedirectivity = -1.0;
}

// The shape readFractions reads back: two fractions and a height in metres.
JsonValue fractions(double x, double y, double height) {
    return jsonObject(
        {{"x_fraction", jsonNumber(x)}, {"y_fraction", jsonNumber(y)}, {"height", jsonNumber(height)}});
}

// Catalogue faces are always written by material name, never with an "absorption" list.
JsonValue materialField(int material) {
    return jsonObject({{"material", jsonText(std::string(materialName(material)))}});
}

}  // namespace

// readRoomDescription stores the name beside the render and leaves row.name untouched. The name is
// attached to the row only here.
RoomRender RoomDescription::toRender() const {
    RoomRender named = render;
    named.row.name = name;
    return named;
}

// The first bad field throws, so a description is returned only when all fields passed. readBox
// must run before readSource and readListener, because positions in metres are checked against the
// dimensions.
RoomDescription readRoomDescription(const JsonValue& document) {
    RoomDescription room;
    RoomRender& render = room.render;
    SpaceRow& row = render.row;
    const auto& top = object(document, "",
                             {"name", "category", "dimensions", "faces", "extra_surfaces", "scattering",
                              "second_slope", "character", "device", "source", "listener", "rendering"});
    room.name = text(field(top, "name"), "name");
    readCategory(top, row);
    readBox(top, render);
    row.scattering = number(field(top, "scattering"), "scattering", 0.0, 1.0, "");
    const auto& slope = object(field(top, "second_slope"), "second_slope", {"weight", "ratio"});
    row.secondSlopeWeight = number(field(slope, "weight"), "second_slope.weight", 0.0, 1.0, "");
    // The second slope's ratio is bounded 1 to 10 and its weight 0 to 1.
    row.secondSlopeRatio = number(field(slope, "ratio"), "second_slope.ratio", 1.0, 10.0, "");
    row.characterDrive = number(field(top, "character"), "character", 0.0, 1.0, "");
    readDevice(top, row);
    readSource(top, render);
    readListener(top, render);
    readRendering(top, render.placement);
    return room;
}

JsonValue describeSpace(int space, const RoomSettings& settings) {
    // The index is not checked here; it must name a catalogue row.
    const SpaceRow& row = spaceRow(space);
    std::vector<JsonValue> extras;
    // Only the row's first extraSurfaceCount surfaces are written.
    for (std::size_t i = 0; i < static_cast<std::size_t>(row.extraSurfaceCount); ++i) {
        extras.push_back(
            jsonObject({{"material", jsonText(std::string(materialName(row.extraSurfaceMaterials[i])))},
                        {"area", jsonNumber(row.extraSurfaceAreas[i])}}));
    }
    JsonValue faces = jsonObject({});
    for (std::size_t i = 0; i < kFaceNames.size(); ++i) {
        faces.add(kFaceNames[i], materialField(row.faceMaterials[i]));
    }
    // A NaN aim, meaning aimed at the listener, becomes the text "listener", which readSource
    // turns back into NaN.
    const JsonValue aim = std::isnan(row.sourceAim) ? jsonText(kAimAtListener) : jsonNumber(row.sourceAim);
    const RenderTuning& tuning = settings.tuning;

    // Source and listener are always written in placement form. Distance, facing, mode, sample
    // rate and decay come from settings, not the row. The tuning's source directivity and stage
    // azimuth are not written, and reading the document back sets source directivity to -1.
    return jsonObject({
        {"name", jsonText(std::string(row.name))},
        {"category", jsonText(std::string(categoryName(row.category)))},
        {"dimensions", jsonObject({{"width", jsonNumber(row.width)},
                                   {"length", jsonNumber(row.length)},
                                   {"height", jsonNumber(row.height)}})},
        {"faces", faces},
        {"extra_surfaces", jsonList(std::move(extras))},
        {"scattering", jsonNumber(row.scattering)},
        {"second_slope", jsonObject({{"weight", jsonNumber(row.secondSlopeWeight)},
                                     {"ratio", jsonNumber(row.secondSlopeRatio)}})},
        {"character", jsonNumber(row.characterDrive)},
        {"device", jsonText(std::string(deviceRow(row.device).id))},
        {"source", jsonObject({{"placement", fractions(row.sourceX, row.sourceY, row.sourceHeight)},
                               {"directivity", jsonNumber(row.sourceDirectivity)},
                               {"aim", aim}})},
        {"listener",
         jsonObject(
             {{"placement",
               jsonObject({{"near", fractions(row.nearListenerX, row.nearListenerY, row.nearListenerHeight)},
                           {"far", fractions(row.farListenerX, row.farListenerY, row.farListenerHeight)},
                           {"distance", jsonNumber(settings.distance)}})},
              {"facing", jsonNumber(settings.facing)}})},
        {"rendering", jsonObject({{"listening_mode",
                                   jsonText(settings.rigMode == RigMode::Binaural ? kBinaural : kSpeakers)},
                                  {"head_size", jsonNumber(tuning.headsize)},
                                  {"sample_rate", jsonNumber(settings.sampleRate)},
                                  {"decay_scale", jsonNumber(settings.decay)},
                                  {"diffusion", jsonNumber(tuning.diffusion)},
                                  {"tail_damping", jsonNumber(tuning.taildamping)},
                                  {"early_late_balance", jsonNumber(tuning.earlylate)},
                                  {"listener_height", jsonNumber(tuning.listenerheight)},
                                  {"source_elevation", jsonNumber(tuning.sourceelevation)}})},
    });
}

}  // namespace corvane
