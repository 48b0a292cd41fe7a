#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "catalogue/bands.h"
#include "catalogue/room_model.h"
#include "renderer/render_stop.h"
#include "renderer/vector3.h"

namespace corvane {

/// One resonance of the box.
struct RoomMode {
    double frequency = 0.0;  ///< hertz
    /// Product of the mode shape at the source and at the listener, -1..1.
    double coupling = 0.0;
    double decayTime = 0.0;  ///< seconds
    /// Number of non-zero indices: 1 axial, 2 tangential, 3 oblique.
    std::int32_t type = 0;
    std::int32_t nx = 0;
    std::int32_t ny = 0;
    std::int32_t nz = 0;
};

/// The modes of the box from 15 Hz to maxFrequency that the source excites at
/// the listener, in index order; when there are more than maxCount, the
/// maxCount most strongly coupled (ties: lower frequency, then lower index key).
std::vector<RoomMode> findRoomModes(const RoomModel& room, const Vector3& source, const Vector3& listener,
                                    const BandValues& decayTimes, double maxFrequency, std::size_t maxCount);

/// Adds the decaying modes into the buffer from the onset sample on, each with
/// a seeded phase, until each has fallen below 1e-9 or the buffer ends. A
/// stop is asked before each mode: in a long response, all of them together
/// take seconds.
void synthesizeModes(std::span<const RoomMode> modes, std::span<double> buffer, std::size_t onset,
                     double sampleRate, std::uint32_t seed, std::uint32_t variant,
                     const RenderStop& stop = {});

}  // namespace corvane
