#pragma once

#include <juce_core/juce_core.h>

#include <string>

#include "pipeline/room_description.h"
#include "plugin/render_request.h"

namespace corvane::cli {

/// A room described in a file of the user's own (JSON), read by the core's
/// reader of room descriptions; 'corvane room --from SPACE' writes one to
/// start from.
using RoomFile = RoomDescription;

/// The settings of a request that a room file holds.
RoomSettings roomSettings(const RenderRequest& request);

/// Reads and checks a room file. A syntax error gives its line and column, a
/// bad field its path ("faces.ceiling.material: unknown material ..."); a
/// file that is empty, larger than 1 MB, nested deeper than 16 brackets or
/// followed by more text is refused too. All are input errors.
RoomFile readRoomFile(const juce::File& file);

/// The same for the bytes of a file (UTF-8, or UTF-16 with its byte-order
/// mark); where names the file in messages.
RoomFile parseRoomFileData(const juce::MemoryBlock& data, const std::string& where);

/// The same for the text of a file.
RoomFile parseRoomFile(const juce::String& text, const std::string& where);

/// A catalogue space as the text of a room file, every field present, with
/// the request's render settings: rendered, it gives the very response the
/// request does.
juce::String roomFileText(int space, const RenderRequest& request);

/// What the room model makes of a room: volume, surface, decay per octave
/// band, Schroeder frequency, critical distance and the room-information
/// phrase, one item a line.
std::string describeRoom(const RoomFile& room);

}  // namespace corvane::cli
