#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "tools/corvane/command_line.h"
#include "tools/corvane/room_file.h"

// Feeds arbitrary bytes to the room-file reader: nothing may crash, a file it
// cannot use is an input error and nothing else, and a room it accepts holds
// only values within the ranges it promises.

namespace {

bool within(double value, double low, double high) {
    return std::isfinite(value) && value >= low && value <= high;
}

bool holdsItsPromises(const corvane::cli::RoomFile& room) {
    const auto& render = room.render;
    const auto& row = render.row;
    bool sound =
        within(row.width, 0.1, 500.0) && within(row.length, 0.1, 500.0) && within(row.height, 0.1, 500.0) &&
        row.extraSurfaceCount >= 0 && row.extraSurfaceCount <= 4 && within(row.scattering, 0.0, 1.0) &&
        within(row.secondSlopeWeight, 0.0, 1.0) && within(row.secondSlopeRatio, 1.0, 10.0) &&
        within(render.placement.sampleRate, 8000.0, 192000.0) && within(render.placement.decay, 0.15, 2.0);
    const auto absorbing = [&](const auto& surfaces) {
        for (const auto& own : surfaces)
            if (own)
                for (double alpha : *own)
                    sound = sound && within(alpha, 0.0, 1.0);
    };
    absorbing(render.ownFaceAbsorption);
    absorbing(render.ownSurfaceAbsorption);
    return sound;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const juce::MemoryBlock bytes(data, size);
    try {
        const auto room = corvane::cli::parseRoomFileData(bytes, "fuzz.json");
        if (!holdsItsPromises(room))
            std::abort();
    } catch (const corvane::cli::InputError&) {
    }
    return 0;
}
