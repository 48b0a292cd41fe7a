/*
 * Reads a room described in JSON into a RoomFile, and writes a catalogue space back out in the
 * same form. Bytes come in through readRoomFile or parseRoomFileData, which cap the size and
 * refuse zero bytes. parseRoomFile then parses bounded JSON and walks it top to bottom with a
 * Reader, filling the space row and the render settings field by field. Every field is required,
 * every unknown field is refused, and each error carries the field's dotted path. roomFileText
 * writes every field the reader requires, in forms it accepts, and describeRoom runs a parsed room
 * through the room model and prints its figures.
 */
#include "tools/corvane/room_file.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <vector>

#include "catalogue/categories.h"
#include "catalogue/devices.h"
#include "catalogue/material_names.h"
#include "catalogue/materials.h"
#include "catalogue/room_model.h"
#include "catalogue/spaces.h"
#include "parameters/room_texts.h"
#include "renderer/render.h"
#include "renderer/render_setup.h"
#include "tools/corvane/audio_files.h"
#include "tools/corvane/bounded_json.h"
#include "tools/corvane/command_line.h"

namespace corvane::cli {

namespace {

/// The faces by their names in the file, in the order of a row's face materials.
constexpr std::array<const char*, 6> kFaceNames = {"floor", "ceiling", "left", "right", "front", "back"};

// Inclusive bounds in metres for each of width, length and height; a 0.05 m wall or a 600 m hall
// is refused.
constexpr double kSmallestDimension = 0.1;
constexpr double kLargestDimension = 500.0;
// The most entries extra_surfaces may hold; the row keeps its extra surfaces' materials, areas and
// absorptions indexed by list position.
constexpr int kMostExtraSurfaces = 4;
// The one text source.aim accepts instead of a number; it is read as NaN, and a NaN aim is written
// back as this text.
constexpr const char* kAimAtListener = "listener";
// The two values of rendering.listening_mode, compared as text on reading and written back by
// roomFileText.
constexpr const char* kSpeakers = "speakers";
constexpr const char* kBinaural = "binaural";

/// The distance, the facing and the decay scale as the plug-in holds them, in
/// single precision: a file written from its parameters, at whatever digits,
/// reads back as those very values and renders as the space does.
double asParameter(double value) {
    // Rounds through float; for example, 0.1 comes back as 0.100000001490116…, the value a float
    // parameter holds.
    return static_cast<float>(value);
}

/// A room file is a few kilobytes; one written by 'room --from' about one and a half.
constexpr std::size_t kLargestRoomFile = 1 << 20;
// Bytes taken per read in readRoomFile (64 KiB), so sixteen steps reach the 1 MiB limit.
constexpr juce::int64 kReadStep = 1 << 16;
/// The deepest a room file nests is four brackets (listener, placement, near).
constexpr int kDeepestNesting = 16;

// Shared by the text and byte size checks, so both refuse with the same hint.
std::string tooLargeText() {
    return "larger than 1 MB; a room file is a few KB ('corvane room --from SPACE -o FILE' writes one)";
}

/// A room file being read: each accessor names the field's path in its errors.
class Reader {
public:
    // where is the file name put before every message.
    explicit Reader(std::string fileName) : where(std::move(fileName)) {}

    // Throws rather than returns, so callers may treat any value after a check as valid; the
    // message reads "file: path: message".
    [[noreturn]] void fail(const std::string& path, const std::string& message) const {
        throw InputError(where + ": " + path + ": " + message);
    }

    /// An object with exactly these fields.
    const juce::DynamicObject& object(const juce::var& value, const std::string& path,
                                      const std::vector<std::string>& known) const {
        // Unknown fields are reported before missing ones, and only the first of either. With an
        // empty path an unknown field is named bare, e.g. colour rather than .colour.
        const auto* object = value.getDynamicObject();
        if (object == nullptr || value.isArray())
            fail(path.empty() ? "the file" : path, "must be an object { ... }");
        for (const auto& property : object->getProperties()) {
            const std::string name = property.name.toString().toStdString();
            if (std::find(known.begin(), known.end(), name) == known.end()) {
                std::string message = "unknown field '" + name + "'";
                if (const auto closest = closestName(name, known))
                    message += " (did you mean '" + *closest + "'?)";
                fail(path.empty() ? name : path + "." + name, message);
            }
        }
        for (const auto& name : known)
            if (!object->hasProperty(juce::Identifier(name)))
                fail(join(path, name), "missing");
        return *object;
    }

    // Precondition: name was in the known list of an object() call on this object, which proved it
    // present; getVarPointer is dereferenced without a check.
    const juce::var& field(const juce::DynamicObject& object, const char* name) const {
        return *object.getProperties().getVarPointer(juce::Identifier(name));
    }

    double number(const juce::var& value, const std::string& path, double low, double high,
                  const char* unit) const {
        // Integers and doubles both pass; text such as "3" or true does not.
        if (!(value.isDouble() || value.isInt() || value.isInt64()))
            fail(path, "must be a number");
        const double number = static_cast<double>(value);
        if (!std::isfinite(number))
            fail(path, "must be a finite number");
        // Bounds are inclusive; the error names the value and both bounds, with the unit after
        // each.
        if (number < low || number > high)
            fail(path, formatNumber(number) + unit + " is outside " + formatNumber(low) + " to " +
                           formatNumber(high) + unit);
        return number;
    }

    std::string text(const juce::var& value, const std::string& path) const {
        if (!value.isString())
            fail(path, "must be a text in double quotes");
        return value.toString().toStdString();
    }

    int material(const juce::var& value, const std::string& path) const {
        const auto name = text(value, path);
        // A known name returns its index at once; otherwise the error suggests the nearest name
        // and lists all kMaterialCount names.
        if (const auto material = materialNamed(name))
            return *material;
        std::vector<std::string> names;
        for (int m = 0; m < kMaterialCount; ++m)
            names.emplace_back(materialName(m));
        std::string message = "unknown material '" + name + "'";
        if (const auto closest = closestName(name, names))
            message += " (did you mean '" + *closest + "'?)";
        std::string list;
        for (const auto& n : names)
            list += (list.empty() ? "" : ", ") + n;
        // fail never returns, so no return is needed after it.
        fail(path, message + "; the materials are " + list);
    }

    /// What a face or an extra surface is made of: a material of the table
    /// ("material") or an absorption coefficient per octave band of its own
    /// ("absorption"), beside these other fields.
    struct Surface {
        // Points into the parsed tree, which must outlive the Surface; the caller reads the other
        // fields through it.
        const juce::DynamicObject* fields = nullptr;
        // Stays 0 when ownAbsorption is set.
        int material = 0;
        std::optional<BandValues> ownAbsorption;
    };

    Surface surface(const juce::var& value, const std::string& path,
                    std::initializer_list<const char*> others) const {
        // Whether the surface has its own absorption is decided before the object check, so the
        // required list can name either absorption or material.
        const auto* given = value.getDynamicObject();
        const bool own = given != nullptr && given->hasProperty("absorption");
        if (own && given->hasProperty("material"))
            fail(path, "give either \"material\" or \"absorption\"");
        // With neither field present, the list asks for material, so the error reads e.g.
        // "faces.floor.material: missing"; a non-object falls through to object()'s message.
        std::vector<std::string> fields{own ? "absorption" : "material"};
        fields.insert(fields.end(), others.begin(), others.end());
        Surface surface;
        surface.fields = &object(value, path, fields);
        if (own)
            surface.ownAbsorption = bands(field(*surface.fields, "absorption"), join(path, "absorption"));
        else
            surface.material = material(field(*surface.fields, "material"), join(path, "material"));
        return surface;
    }

    /// One value 0 to 1 per octave band, 63 Hz to 8 kHz.
    BandValues bands(const juce::var& value, const std::string& path) const {
        const auto* list = value.getArray();
        if (list == nullptr)
            fail(path, "must be a list of " + std::to_string(kBandCount) +
                           " absorption coefficients, 63 Hz to 8 kHz: [0.1, 0.2, ...]");
        // Exactly kBandCount values are required; each is then checked 0 to 1 with its index in
        // the path, e.g. faces.floor.absorption[3].
        if (list->size() != kBandCount)
            fail(path, "holds " + std::to_string(list->size()) + " values; it takes " +
                           std::to_string(kBandCount) + ", one per octave band from 63 Hz to 8 kHz");
        BandValues alpha{};
        for (std::size_t k = 0; k < alpha.size(); ++k)
            alpha[k] =
                number((*list)[static_cast<int>(k)], path + "[" + std::to_string(k) + "]", 0.0, 1.0, "");
        return alpha;
    }

    // An empty parent path yields the bare name, so top-level fields have no leading dot.
    static std::string join(const std::string& path, const std::string& name) {
        return path.empty() ? name : path + "." + name;
    }

private:
    std::string where;
};

// Builds a JSON object var; the var holds the new reference-counted DynamicObject, and properties
// keep the order given here.
juce::var object(std::initializer_list<std::pair<const char*, juce::var>> fields) {
    auto* object = new juce::DynamicObject();
    for (const auto& [name, value] : fields)
        object->setProperty(juce::Identifier(name), value);
    return juce::var(object);
}

// The placement form that readFractions accepts.
juce::var fractions(double x, double y, double height) {
    return object({{"x_fraction", x}, {"y_fraction", y}, {"height", height}});
}

/// A point as fractions of the room, from metres inside it.
Position readMetres(const Reader& reader, const juce::var& value, const std::string& path,
                    const SpaceRow& row) {
    // Each coordinate is first read with no numeric bound, so the check below can report the room
    // extent it breaks.
    const auto& point = reader.object(value, path, {"x", "y", "z"});
    const std::array<std::pair<const char*, double>, 3> extents = {
        {{"x", row.width}, {"y", row.length}, {"z", row.height}}};
    const std::array<const char*, 3> extentNames = {"width", "length", "height"};
    std::array<double, 3> at{};
    for (std::size_t i = 0; i < 3; ++i) {
        at[i] = reader.number(reader.field(point, extents[i].first), Reader::join(path, extents[i].first),
                              -std::numeric_limits<double>::max(), std::numeric_limits<double>::max(), " m");
        // Both 0 and the extent itself are allowed, so points on walls, floor and ceiling pass.
        if (at[i] < 0.0 || at[i] > extents[i].second) {
            char message[160];
            std::snprintf(message, sizeof message, "outside the room (%s = %s m, %s %s m)", extents[i].first,
                          formatNumber(at[i]).c_str(), extentNames[i],
                          formatNumber(extents[i].second).c_str());
            // The error names the point's path, not the coordinate; the offending value and the
            // extent are in the message.
            reader.fail(path, message);
        }
    }
    // Divides by the extents, which the dimension checks keep at 0.1 m or more; for example, x = 3
    // in a 6 m wide room gives 0.5.
    return {at[0] / row.width, at[1] / row.length, at[2] / row.height};
}

/// The catalogue's way of placing a point: fractions of width and length, height in metres.
Position readFractions(const Reader& reader, const juce::var& value, const std::string& path,
                       const SpaceRow& row) {
    // Fractions of width and length run 0 to 1 and height runs 0 up to the room's height in
    // metres, so dimensions must be read before any point.
    const auto& point = reader.object(value, path, {"x_fraction", "y_fraction", "height"});
    return {
        reader.number(reader.field(point, "x_fraction"), Reader::join(path, "x_fraction"), 0.0, 1.0, ""),
        reader.number(reader.field(point, "y_fraction"), Reader::join(path, "y_fraction"), 0.0, 1.0, ""),
        reader.number(reader.field(point, "height"), Reader::join(path, "height"), 0.0, row.height, " m")};
}

/// The one of two fields an object has, for a choice such as position or placement.
std::string eitherField(const Reader& reader, const juce::var& value, const std::string& path,
                        const char* first, const char* second) {
    // Checks only which of the two fields is present; the caller's object() call then checks the
    // rest and refuses anything extra.
    const auto* object = value.getDynamicObject();
    if (object == nullptr)
        reader.fail(path, "must be an object { ... }");
    const bool hasFirst = object->hasProperty(first);
    const bool hasSecond = object->hasProperty(second);
    // Both present or both absent fail the same way.
    if (hasFirst == hasSecond)
        reader.fail(path, std::string("give either \"") + first + "\" or \"" + second + "\"");
    return hasFirst ? first : second;
}

std::string categoryOf(const SpaceRow& row) {
    return std::string(categoryName(row.category));
}

}  // namespace

// Carries the file's name into the row, so texts built from the render, such as roomInfoText, show
// it.
RoomRender RoomFile::toRender() const {
    RoomRender named = render;
    named.row.name = name;
    return named;
}

RoomFile parseRoomFile(const juce::String& text, const std::string& where) {
    // Measured in UTF-8 bytes, against the same limit parseRoomFileData applies to raw bytes.
    if (text.getNumBytesAsUTF8() > kLargestRoomFile)
        throw InputError(where + ": " + tooLargeText());
    const juce::var root = parseBoundedJson(text, where, {.deepestNesting = kDeepestNesting});

    const Reader reader(where);
    RoomFile room;
    RoomRender& render = room.render;
    SpaceRow& row = render.row;
    const auto& top =
        reader.object(root, "",
                      {"name", "category", "dimensions", "faces", "extra_surfaces", "scattering",
                       "second_slope", "character", "device", "source", "listener", "rendering"});
    room.name = reader.text(reader.field(top, "name"), "name");
    const auto category = reader.text(reader.field(top, "category"), "category");
    // -1 marks no match; the loop does not break, so the last matching index wins.
    row.category = -1;
    for (int c = 0; c < kCategoryCount; ++c)
        if (categoryName(c) == category)
            row.category = c;
    if (row.category < 0)
        reader.fail("category", "unknown category '" + category + "'");

    const auto& dimensions =
        reader.object(reader.field(top, "dimensions"), "dimensions", {"width", "length", "height"});
    // Pairs each name with a pointer to the row field it fills.
    for (auto [name, value] :
         {std::pair{"width", &row.width}, {"length", &row.length}, {"height", &row.height}})
        *value = reader.number(reader.field(dimensions, name), std::string("dimensions.") + name,
                               kSmallestDimension, kLargestDimension, " m");

    const auto& faces = reader.object(
        reader.field(top, "faces"), "faces",
        {kFaceNames[0], kFaceNames[1], kFaceNames[2], kFaceNames[3], kFaceNames[4], kFaceNames[5]});
    for (std::size_t i = 0; i < kFaceNames.size(); ++i) {
        const std::string path = std::string("faces.") + kFaceNames[i];
        const auto surface = reader.surface(reader.field(faces, kFaceNames[i]), path, {});
        // With its own absorption, a face keeps material 0 in the row and its band values go to
        // render.ownFaceAbsorption; otherwise that optional is left empty.
        row.faceMaterials[i] = surface.material;
        render.ownFaceAbsorption[i] = surface.ownAbsorption;
    }

    // The list may be empty, which gives an extraSurfaceCount of 0.
    const auto& extras = reader.field(top, "extra_surfaces");
    if (!extras.isArray())
        reader.fail("extra_surfaces", "must be a list [ ... ]");
    if (extras.size() > kMostExtraSurfaces)
        reader.fail("extra_surfaces", "holds " + std::to_string(extras.size()) +
                                          " surfaces; the room model takes up to " +
                                          std::to_string(kMostExtraSurfaces));
    // Set from the list's length; roomFileText writes exactly this many entries back.
    row.extraSurfaceCount = extras.size();
    for (int i = 0; i < extras.size(); ++i) {
        const std::string path = "extra_surfaces[" + std::to_string(i) + "]";
        const auto surface = reader.surface(extras[i], path, {"area"});
        row.extraSurfaceMaterials[static_cast<std::size_t>(i)] = surface.material;
        render.ownSurfaceAbsorption[static_cast<std::size_t>(i)] = surface.ownAbsorption;
        // Area in square metres, from 0 to a million inclusive.
        row.extraSurfaceAreas[static_cast<std::size_t>(i)] =
            reader.number(reader.field(*surface.fields, "area"), path + ".area", 0.0, 1e6, " m2");
    }

    row.scattering = reader.number(reader.field(top, "scattering"), "scattering", 0.0, 1.0, "");
    const auto& slope = reader.object(reader.field(top, "second_slope"), "second_slope", {"weight", "ratio"});
    row.secondSlopeWeight = reader.number(reader.field(slope, "weight"), "second_slope.weight", 0.0, 1.0, "");
    row.secondSlopeRatio = reader.number(reader.field(slope, "ratio"), "second_slope.ratio", 1.0, 10.0, "");
    row.characterDrive = reader.number(reader.field(top, "character"), "character", 0.0, 1.0, "");
    const auto device = reader.text(reader.field(top, "device"), "device");
    row.device = -1;
    std::vector<std::string> devices;
    // Collects every id for the suggestion while searching; the last matching id wins.
    for (int d = 0; d < kDeviceCount; ++d) {
        devices.emplace_back(deviceRow(d).id);
        if (deviceRow(d).id == device)
            row.device = d;
    }
    if (row.device < 0) {
        const auto closest = closestName(device, devices);
        reader.fail("device", "unknown device '" + device + "'" +
                                  (closest ? " (did you mean '" + *closest + "'?)" : std::string()));
    }

    const auto& source = reader.field(top, "source");
    const auto sourceForm = eitherField(reader, source, "source", "position", "placement");
    const auto& sourceObject = reader.object(source, "source", {sourceForm.c_str(), "directivity", "aim"});
    // A position in metres goes to render.source as fractions and leaves the row's source fields
    // untouched; a placement writes the row fields instead.
    if (sourceForm == "position") {
        render.source = readMetres(reader, reader.field(sourceObject, "position"), "source.position", row);
    } else {
        const auto at =
            readFractions(reader, reader.field(sourceObject, "placement"), "source.placement", row);
        row.sourceX = at.x;
        row.sourceY = at.y;
        row.sourceHeight = at.z;
    }
    row.sourceDirectivity =
        reader.number(reader.field(sourceObject, "directivity"), "source.directivity", 0.0, 1.0, "");
    const auto& aim = reader.field(sourceObject, "aim");
    // Only the exact text "listener" means aiming at the listener (NaN); any other text fails as
    // "must be a number".
    row.sourceAim = aim.isString() && aim.toString() == kAimAtListener
                        ? std::numeric_limits<double>::quiet_NaN()
                        : reader.number(aim, "source.aim", -360.0, 360.0, " degrees");

    const auto& listener = reader.field(top, "listener");
    const auto listenerForm = eitherField(reader, listener, "listener", "position", "placement");
    const auto& listenerObject = reader.object(listener, "listener", {listenerForm.c_str(), "facing"});
    // As with the source, a position fills render.listener, while a placement fills the row's near
    // and far points; distance is read only in the placement form.
    if (listenerForm == "position") {
        render.listener =
            readMetres(reader, reader.field(listenerObject, "position"), "listener.position", row);
    } else {
        const auto& placement = reader.object(reader.field(listenerObject, "placement"), "listener.placement",
                                              {"near", "far", "distance"});
        const auto near =
            readFractions(reader, reader.field(placement, "near"), "listener.placement.near", row);
        const auto far = readFractions(reader, reader.field(placement, "far"), "listener.placement.far", row);
        row.nearListenerX = near.x;
        row.nearListenerY = near.y;
        row.nearListenerHeight = near.z;
        row.farListenerX = far.x;
        row.farListenerY = far.y;
        row.farListenerHeight = far.z;
        // Stored through asParameter, so a distance written by roomFileText reads back as the same
        // float.
        render.placement.distance = asParameter(
            reader.number(reader.field(placement, "distance"), "listener.placement.distance", 0.0, 1.0, ""));
    }
    // facing is required in both forms, from -180 to 180 degrees, and is rounded like distance.
    render.placement.facing = asParameter(
        reader.number(reader.field(listenerObject, "facing"), "listener.facing", -180.0, 180.0, " degrees"));

    const auto& rendering =
        reader.object(reader.field(top, "rendering"), "rendering",
                      {"listening_mode", "head_size", "sample_rate", "decay_scale", "diffusion",
                       "tail_damping", "early_late_balance", "listener_height", "source_elevation"});
    const auto mode = reader.text(reader.field(rendering, "listening_mode"), "rendering.listening_mode");
    if (mode != kSpeakers && mode != kBinaural)
        reader.fail("rendering.listening_mode", "must be \"speakers\" or \"binaural\", not '" + mode + "'");
    render.placement.rigMode = mode == kBinaural ? RigMode::Binaural : RigMode::Speaker;
    // Reads one rendering field with its path prefixed, e.g. rendering.head_size.
    const auto setting = [&](const char* name, double low, double high, const char* unit) {
        return reader.number(reader.field(rendering, name), std::string("rendering.") + name, low, high,
                             unit);
    };
    render.placement.tuning.headsize = setting("head_size", 0.6, 1.6, "");
    render.placement.sampleRate = setting("sample_rate", 8000.0, 192000.0, " Hz");
    render.placement.decay = asParameter(setting("decay_scale", 0.15, 2.0, ""));
    render.placement.tuning.diffusion = setting("diffusion", 0.2, 5.0, "");
    render.placement.tuning.taildamping = setting("tail_damping", 0.2, 5.0, "");
    render.placement.tuning.earlylate = setting("early_late_balance", 0.0, 1.0, "");
    render.placement.tuning.listenerheight = setting("listener_height", -1.5, 3.0, " m");
    render.placement.tuning.sourceelevation = setting("source_elevation", -1.5, 3.0, " m");
    // The source's own directivity is the file's.
    render.placement.tuning.sourcedirectivity = -1.0;
    return room;
}

// Refuses oversized data before any decoding takes place.
RoomFile parseRoomFileData(const juce::MemoryBlock& data, const std::string& where) {
    if (data.getSize() > kLargestRoomFile)
        throw InputError(where + ": " + tooLargeText());
    const auto* bytes = static_cast<const unsigned char*>(data.getData());
    // FF FE or FE FF at the start is a UTF-16 byte-order mark, little or big endian; such text
    // holds zero bytes, so it skips the check below.
    const bool utf16 = data.getSize() >= 2 &&
                       ((bytes[0] == 0xff && bytes[1] == 0xfe) || (bytes[0] == 0xfe && bytes[1] == 0xff));
    // Text after a zero byte would go unread.
    if (!utf16 && std::find(bytes, bytes + data.getSize(), 0) != bytes + data.getSize())
        throw InputError(where + ": not a text file (it holds a zero byte)");
    // The int cast cannot overflow, since the size is at most 1 MiB here.
    return parseRoomFile(juce::String::createStringFromData(data.getData(), static_cast<int>(data.getSize())),
                         where);
}

RoomFile readRoomFile(const juce::File& file) {
    // A folder and a missing path get different messages.
    if (!file.existsAsFile())
        throw InputError(quotedPath(file) + (file.isDirectory() ? " is a folder" : " does not exist"));
    // Read in bounded steps, so that neither a huge file nor an endless
    // device is taken in whole.
    juce::MemoryBlock data;
    {
        juce::FileInputStream in(file);
        if (!in.openedOk())
            throw InputError(quotedPath(file) + " cannot be read");
        juce::MemoryOutputStream out(data, false);
        // Stops once more than 1 MiB has come in. For example, a 5 MB file reads seventeen 64 KiB
        // steps to 1,114,112 bytes and is then refused by parseRoomFileData; an empty read also
        // ends the loop.
        while (!in.isExhausted() && out.getDataSize() <= kLargestRoomFile)
            if (out.writeFromInputStream(in, kReadStep) <= 0)
                break;
    }
    // Only the file name, not its folder, prefixes messages.
    return parseRoomFileData(data, file.getFileName().toStdString());
}

// Always writes the placement forms and material names, never metres or own absorption; distance,
// facing, decay, listening mode and tuning come from the request, not the space.
juce::String roomFileText(int space, const RenderRequest& request) {
    const SpaceRow& row = spaceRow(space);
    const bool binaural = request.listeningMode == ListeningMode::binaural;
    juce::Array<juce::var> extras;
    for (std::size_t i = 0; i < static_cast<std::size_t>(row.extraSurfaceCount); ++i)
        extras.add(
            object({{"material", juce::String(std::string(materialName(row.extraSurfaceMaterials[i])))},
                    {"area", row.extraSurfaceAreas[i]}}));
    auto* faces = new juce::DynamicObject();
    for (std::size_t i = 0; i < kFaceNames.size(); ++i)
        faces->setProperty(
            kFaceNames[i],
            object({{"material", juce::String(std::string(materialName(row.faceMaterials[i])))}}));
    // A NaN aim is written as the text "listener", which parseRoomFile turns back into NaN.
    const juce::var aim = std::isnan(row.sourceAim) ? juce::var(kAimAtListener) : juce::var(row.sourceAim);
    // Widens the request's float values for the JSON var; parseRoomFile rounds them back through
    // asParameter.
    const auto wide = [](float value) { return static_cast<double>(value); };

    const auto root = object({
        {"name", juce::String(std::string(row.name))},
        {"category", juce::String(categoryOf(row))},
        {"dimensions", object({{"width", row.width}, {"length", row.length}, {"height", row.height}})},
        {"faces", juce::var(faces)},
        {"extra_surfaces", extras},
        {"scattering", row.scattering},
        {"second_slope", object({{"weight", row.secondSlopeWeight}, {"ratio", row.secondSlopeRatio}})},
        {"character", row.characterDrive},
        {"device", juce::String(std::string(deviceRow(row.device).id))},
        {"source", object({{"placement", fractions(row.sourceX, row.sourceY, row.sourceHeight)},
                           {"directivity", row.sourceDirectivity},
                           {"aim", aim}})},
        {"listener",
         object({{"placement",
                  object({{"near", fractions(row.nearListenerX, row.nearListenerY, row.nearListenerHeight)},
                          {"far", fractions(row.farListenerX, row.farListenerY, row.farListenerHeight)},
                          {"distance", wide(request.distance)}})},
                 {"facing", wide(request.facing)}})},
        {"rendering", object({{"listening_mode", binaural ? kBinaural : kSpeakers},
                              {"head_size", request.tuning.headsize},
                              {"sample_rate", request.sampleRate},
                              {"decay_scale", wide(request.decay)},
                              {"diffusion", request.tuning.diffusion},
                              {"tail_damping", request.tuning.taildamping},
                              {"early_late_balance", request.tuning.earlylate},
                              {"listener_height", request.tuning.listenerheight},
                              {"source_elevation", request.tuning.sourceelevation}})},
    });
    // The trailing newline ends the file's last line.
    return juce::JSON::toString(root) + "\n";
}

std::string describeRoom(const RoomFile& room) {
    const SpaceRow& row = room.render.row;
    const RoomModel model = buildRoomModel(room.render);
    // Volume and surface of the box the dimensions describe; for example, 10 by 20 by 5 m gives
    // 1000 m3 and 2(200 + 50 + 100) = 700 m2.
    const double volume = row.width * row.length * row.height;
    const double surface = 2.0 * (row.width * row.length + row.width * row.height + row.length * row.height);
    const double scale = room.render.placement.decay;
    const BandValues times = bandDecayTimes(model, scale, room.render.placement.tuning.taildamping);
    // mid comes from the scaled times, so the reverberant-field test and the Schroeder frequency
    // follow the decay scale and tail damping too.
    const double mid = midReverbTime(times);

    std::string text;
    char line[160];
    std::snprintf(line, sizeof line, "Room: %s (%s)\n", room.name.c_str(),
                  roomInfoText(room.toRender()).toRawUTF8());
    text += line;
    std::snprintf(line, sizeof line, "Volume: %.1f cubic metres\nSurface: %.1f square metres\n", volume,
                  surface);
    text += line;
    text += "Decay time (s) per octave band, decay scale and tail damping applied:\n";
    for (std::size_t k = 0; k < kBandCount; ++k) {
        std::snprintf(line, sizeof line, "  %5d Hz  %.2f\n", static_cast<int>(kBandCentres[k]), times[k]);
        text += line;
    }
    // Below 0.05 s the room is treated as having no reverberant field, and both figures print as
    // n/a.
    if (mid >= 0.05) {
        // 2000·sqrt(T/V); for example, T = 2 s and V = 200 m3 give 2000·0.1 = 200 Hz.
        std::snprintf(line, sizeof line, "Schroeder frequency: %.0f Hz\n", 2000.0 * std::sqrt(mid / volume));
        text += line;
        std::snprintf(line, sizeof line, "Critical distance: %.2f m\n", criticalDistance(room.render, scale));
        text += line;
    } else {
        text +=
            "Schroeder frequency: n/a (no reverberant field)\nCritical distance: n/a (no reverberant "
            "field)\n";
    }
    return text;
}

}  // namespace corvane::cli
