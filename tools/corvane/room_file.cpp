#include "tools/corvane/room_file.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "catalogue/room_model.h"
#include "parameters/room_texts.h"
#include "renderer/render.h"
#include "renderer/render_setup.h"
#include "tools/corvane/audio_files.h"
#include "tools/corvane/bounded_json.h"
#include "tools/corvane/command_line.h"

namespace corvane::cli {

namespace {

/// A room file is a few kilobytes; one written by 'room --from' about one and a half.
constexpr std::size_t kLargestRoomFile = 1 << 20;
constexpr juce::int64 kReadStep = 1 << 16;
/// The deepest a room file nests is four brackets (listener, placement, near).
constexpr int kDeepestNesting = 16;

std::string tooLargeText() {
    return "larger than 1 MB; a room file is a few KB ('corvane room --from SPACE -o FILE' writes one)";
}

/// The framework's value as the core's readers take it. A list or an object
/// is taken for what it is first: the framework's other tests see through
/// neither.
JsonValue fromVar(const juce::var& value) {
    if (const auto* list = value.getArray()) {
        JsonValue items = jsonList({});
        for (const auto& item : *list)
            items.items.push_back(fromVar(item));
        return items;
    }
    if (const auto* object = value.getDynamicObject()) {
        JsonValue fields = jsonObject({});
        for (const auto& property : object->getProperties())
            fields.add(property.name.toString().toStdString(), fromVar(property.value));
        return fields;
    }
    if (value.isString())
        return jsonText(value.toString().toStdString());
    if (value.isBool())
        return jsonBoolean(static_cast<bool>(value));
    if (value.isDouble() || value.isInt() || value.isInt64())
        return jsonNumber(static_cast<double>(value));
    return {};
}

/// The core's value as the framework's JSON writer takes it.
juce::var toVar(const JsonValue& value) {
    switch (value.kind) {
        case JsonValue::Kind::Null:
            return {};
        case JsonValue::Kind::Boolean:
            return value.boolean;
        case JsonValue::Kind::Number:
            return value.number;
        case JsonValue::Kind::Text:
            return juce::String(value.text);
        case JsonValue::Kind::List: {
            juce::Array<juce::var> items;
            for (const auto& item : value.items)
                items.add(toVar(item));
            return items;
        }
        case JsonValue::Kind::Object: {
            auto* object = new juce::DynamicObject();
            for (std::size_t i = 0; i < value.items.size(); ++i)
                object->setProperty(juce::Identifier(juce::String(value.names[i])), toVar(value.items[i]));
            return juce::var(object);
        }
    }
    return {};
}

}  // namespace

RoomFile parseRoomFile(const juce::String& text, const std::string& where) {
    if (text.getNumBytesAsUTF8() > kLargestRoomFile)
        throw InputError(where + ": " + tooLargeText());
    const juce::var root = parseBoundedJson(text, where, {.deepestNesting = kDeepestNesting});
    try {
        return readRoomDescription(fromVar(root));
    } catch (const RoomFieldError& error) {
        throw InputError(where + ": " + error.what());
    }
}

RoomFile parseRoomFileData(const juce::MemoryBlock& data, const std::string& where) {
    if (data.getSize() > kLargestRoomFile)
        throw InputError(where + ": " + tooLargeText());
    const auto* bytes = static_cast<const unsigned char*>(data.getData());
    const bool utf16 = data.getSize() >= 2 &&
                       ((bytes[0] == 0xff && bytes[1] == 0xfe) || (bytes[0] == 0xfe && bytes[1] == 0xff));
    // Text after a zero byte would go unread.
    if (!utf16 && std::find(bytes, bytes + data.getSize(), 0) != bytes + data.getSize())
        throw InputError(where + ": not a text file (it holds a zero byte)");
    return parseRoomFile(juce::String::createStringFromData(data.getData(), static_cast<int>(data.getSize())),
                         where);
}

RoomFile readRoomFile(const juce::File& file) {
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
        while (!in.isExhausted() && out.getDataSize() <= kLargestRoomFile)
            if (out.writeFromInputStream(in, kReadStep) <= 0)
                break;
    }
    return parseRoomFileData(data, file.getFileName().toStdString());
}

RoomSettings roomSettings(const RenderRequest& request) {
    return {
        .distance = static_cast<double>(request.distance),
        .facing = static_cast<double>(request.facing),
        .rigMode = request.listeningMode == ListeningMode::binaural ? RigMode::Binaural : RigMode::Speaker,
        .sampleRate = request.sampleRate,
        .decay = static_cast<double>(request.decay),
        .tuning = request.tuning};
}

juce::String roomFileText(int space, const RenderRequest& request) {
    return juce::JSON::toString(toVar(describeSpace(space, roomSettings(request)))) + "\n";
}

std::string describeRoom(const RoomFile& room) {
    const SpaceRow& row = room.render.row;
    const RoomModel model = buildRoomModel(room.render);
    const double volume = row.width * row.length * row.height;
    const double surface = 2.0 * (row.width * row.length + row.width * row.height + row.length * row.height);
    const double scale = room.render.placement.decay;
    const BandValues times = bandDecayTimes(model, scale, room.render.placement.tuning.taildamping);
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
    if (mid >= 0.05) {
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
