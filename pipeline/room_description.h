#pragma once

#include <stdexcept>
#include <string>

#include "pipeline/json_value.h"
#include "pipeline/room_render.h"

namespace corvane {

/// The sample rates a room is rendered at, in hertz.
inline constexpr double kLowestRenderRate = 8000.0;
inline constexpr double kHighestRenderRate = 192000.0;

/// A room described field by field, as a room file or a Python dictionary
/// gives it: the box and its faces, extra surfaces, the per-space acoustic
/// fields of a catalogue row, the source and the listener (in metres, or by
/// the catalogue's placement), and the render's settings. Every field must
/// be present, so that a description says all it means.
struct RoomDescription {
    std::string name;
    RoomRender render;

    /// The render, its row named after the description's room.
    RoomRender toRender() const;
};

/// A description that cannot be used: the message is the path of the field
/// at fault and what is wrong with it ("faces.ceiling.material: unknown
/// material ...").
struct RoomFieldError : std::invalid_argument {
    using std::invalid_argument::invalid_argument;
};

/// Reads and checks a room description. Throws RoomFieldError.
RoomDescription readRoomDescription(const JsonValue& document);

/// The render settings a catalogue space is described with: the listener's
/// distance and facing, and the rendering fields. The defaults are the
/// plug-in's defaults as its render request rounds them (Distance 0.35 to
/// its 32 steps).
struct RoomSettings {
    double distance = 11.0 / 32.0;
    double facing = 0.0;
    RigMode rigMode = RigMode::Speaker;
    double sampleRate = 48000.0;
    double decay = 1.0;
    /// The source's directivity and the stage are not the description's: it
    /// holds the space's own directivity and one source.
    RenderTuning tuning{};
};

/// A catalogue space (0..189) as a room description, every field present:
/// read back and rendered, it gives the very response the space does with
/// these settings.
JsonValue describeSpace(int space, const RoomSettings& settings);

}  // namespace corvane
