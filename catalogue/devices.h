#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace corvane {

/// Device voicings in table order; the value is the device field of a space row.
enum Device : std::int32_t {
    none,
    boombox,
    car_stereo,
    drive_through,
    guitar_amp,
    hifi,
    intercom,
    kitchen_radio,
    laptop,
    mall_pa,
    megaphone,
    pa_bar,
    pa_club,
    pa_stadium,
    phone_speaker,
    telephone,
    television,
    train_pa_clear,
    train_pa_worn,
    guitar_4x12_clean,
    guitar_4x12_driven,
    guitar_1x12_clean,
    guitar_1x12_driven,
    bass_810_clean,
    bass_810_driven,
    bass_115_clean,
    bass_115_driven,
    studio_nearfield,
    mono_cube,
    earbuds,
    headphones_open,
    headphones_closed,
    smart_speaker,
    stage_wedge,
    side_fill,
    in_ear,
    line_array,
    car_sub,
    car_blown,
    hearing_aid,
    through_a_door,
    in_utero,
    pillow,
};

inline constexpr int kDeviceCount = 43;

/// Filter shapes of a device voicing.
enum DeviceFilterType : std::int32_t {
    HighPass = 0,
    LowPass = 1,
    Peaking = 2,
};

/// One second-order section of a device voicing.
struct DeviceFilter {
    std::int32_t type = Peaking;
    double frequency = 1000.0;  ///< Hz
    double q = 0.7071067811865476;
    double gain = 0.0;  ///< dB, peaking filters only
};

/// Up to four filters, of which the first `count` run, in slot order.
struct DeviceFilterSet {
    std::int32_t count = 0;
    std::array<DeviceFilter, 4> filters{};

    std::span<const DeviceFilter> active() const {
        return std::span(filters).first(static_cast<std::size_t>(std::clamp(count, 0, 4)));
    }
};

/// The level behaviour of one device: saturation, compressor and make-up.
/// The defaults leave the level as it is.
struct DeviceDynamics {
    double drive = 1.0;
    double asymmetry = 0.0;
    double threshold = 0.0;  ///< dB
    double ratio = 1.0;
    double attack = 10.0;    ///< ms
    double release = 100.0;  ///< ms
    double makeUp = 0.0;     ///< dB
};

/// One device: its id, its colour (the filters) and its level behaviour.
struct DeviceRow {
    std::string_view id;
    DeviceFilterSet filters{};
    DeviceDynamics dynamics{};
};

/// Filters that replace a device's own filters when the legacy model bakes its voicing.
struct LegacyDeviceFilterRow {
    std::string_view id;
    DeviceFilterSet filters;
};

/// The filter row of a device; an index outside 0..42 reads row 0 (none).
const DeviceRow& deviceRow(int device);

/// The legacy replacement filter sets.
std::span<const LegacyDeviceFilterRow> legacyDeviceFilters();

/// The filters the legacy model bakes in for a device: the legacy replacement
/// of its id if there is one, else its own.
const DeviceFilterSet& legacyVoicingFilters(int device);

}  // namespace corvane
