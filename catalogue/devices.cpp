/*
 * Holds the compile-time catalogue of device voicings: 43 rows in the order of the Device enum,
 * each with up to four filters and the dynamics fields that differ from the DeviceDynamics
 * defaults, plus replacement filter sets for two devices in the legacy model. The builders hp, lp
 * and pk each make one filter shape, and filters packs them into a DeviceFilterSet whose count is
 * the number given. Every lookup goes through tableIndex, so an out-of-range device reads the none
 * row instead of reading past the array. legacyVoicingFilters pairs a device with its legacy row
 * by id text, not by position.
 */
#include "catalogue/devices.h"

#include <array>
#include <concepts>

namespace corvane {
namespace {

// A high-pass section at the given corner and Q; gain is set to 0 because only peaking filters use
// it, so the value here is never meant to shape the response.
constexpr DeviceFilter hp(double frequency, double q) {
    return {.type = HighPass, .frequency = frequency, .q = q, .gain = 0.0};
}

// A low-pass section at the given corner and Q, with gain 0 for the same reason as hp.
constexpr DeviceFilter lp(double frequency, double q) {
    return {.type = LowPass, .frequency = frequency, .q = q, .gain = 0.0};
}

// A peaking section whose gain is in dB, with the sign choosing boost or cut: pk(110, 1, +5) lifts
// 5 dB around 110 Hz and pk(450, 1, -3) dips 3 dB around 450 Hz.
constexpr DeviceFilter pk(double frequency, double q, double gain) {
    return {.type = Peaking, .frequency = frequency, .q = q, .gain = gain};
}

// Each argument must be exactly a DeviceFilter and there may be at most four, matching the four
// slots, so a fifth filter is a compile error rather than a silent truncation. Slots fill in
// argument order, so a row such as through_a_door has its low-pass in slot 0 and its high-pass in
// slot 1. The count is the pack size; unused slots keep the DeviceFilter defaults but lie outside
// active(). For example, filters() gives count 0, as used by none, and filters(hp, lp, pk) gives
// count 3 with slot 3 left at its defaults.
template <std::same_as<DeviceFilter>... Filters>
    requires(sizeof...(Filters) <= 4)
constexpr DeviceFilterSet filters(Filters... used) {
    return {.count = sizeof...(Filters), .filters = {used...}};
}

// Filters in slot order; dynamics: drive, asymmetry, threshold dB, ratio,
// attack ms, release ms and make-up dB, where they differ from the defaults.
// clang-format off
constexpr std::array<DeviceRow, kDeviceCount> kDeviceTable = {{
    {.id = "none", .filters = filters()},
    {.id = "boombox", .filters = filters(hp(80, 0.8), lp(13000, 0.7), pk(110, 1, +5), pk(3000, 1, +2)),
     .dynamics = {.drive = 2, .asymmetry = 0.15, .threshold = -14, .ratio = 3, .attack = 5, .release = 90, .makeUp = 1.31}},
    {.id = "car_stereo", .filters = filters(hp(45, 0.7), lp(16000, 0.7), pk(60, 0.9, +4), pk(450, 1, -3)),
     .dynamics = {.drive = 1.8, .asymmetry = 0.1, .threshold = -16, .ratio = 3, .attack = 8, .release = 120, .makeUp = 3.14}},
    {.id = "drive_through", .filters = filters(hp(350, 1), lp(2600, 0.9), pk(1500, 2, +7), pk(2250, 9, +9)),
     .dynamics = {.drive = 6.5, .asymmetry = 0.36, .threshold = -24, .ratio = 8, .attack = 1.6, .release = 50, .makeUp = 11.31}},
    {.id = "guitar_amp", .filters = filters(hp(80, 0.8), lp(5000, 0.8), pk(2200, 1.5, +4)),
     .dynamics = {.drive = 3.5, .asymmetry = 0.3, .threshold = -16, .ratio = 4, .attack = 4, .release = 80, .makeUp = 3.88}},
    {.id = "hifi", .filters = filters(hp(35, 0.7), lp(18000, 0.7)),
     .dynamics = {.drive = 0.2, .threshold = -3, .ratio = 1.2, .attack = 20, .release = 200, .makeUp = 0.09}},
    {.id = "intercom", .filters = filters(hp(400, 1), lp(3600, 0.8), pk(1800, 2, +6)),
     .dynamics = {.drive = 5, .asymmetry = 0.3, .threshold = -23, .ratio = 7.5, .attack = 2.2, .release = 60, .makeUp = 10.68}},
    {.id = "kitchen_radio", .filters = filters(hp(250, 0.9), lp(7000, 0.7), pk(1200, 1.2, +5)),
     .dynamics = {.drive = 2.2, .asymmetry = 0.2, .threshold = -16, .ratio = 4, .attack = 5, .release = 90, .makeUp = 4.07}},
    {.id = "laptop", .filters = filters(hp(420, 0.9), lp(9000, 0.7), pk(1400, 1.2, +6), pk(700, 1, -4)),
     .dynamics = {.drive = 2.5, .asymmetry = 0.35, .threshold = -16, .ratio = 4, .attack = 3, .release = 70, .makeUp = 6.13}},
    {.id = "mall_pa", .filters = filters(hp(180, 0.8), lp(9000, 0.7), pk(2500, 1, +3)),
     .dynamics = {.drive = 2.5, .asymmetry = 0.15, .threshold = -18, .ratio = 5, .attack = 4, .release = 90, .makeUp = 5.53}},
    {.id = "megaphone", .filters = filters(hp(500, 1.1), lp(4000, 0.9), pk(2000, 2.5, +9)),
     .dynamics = {.drive = 9, .asymmetry = 0.4, .threshold = -27, .ratio = 10, .attack = 1.2, .release = 45, .makeUp = 14.24}},
    {.id = "pa_bar", .filters = filters(hp(70, 0.7), lp(15000, 0.7), pk(2500, 1, +3)),
     .dynamics = {.drive = 2.5, .asymmetry = 0.15, .threshold = -18, .ratio = 5, .attack = 4, .release = 80, .makeUp = 5.13}},
    {.id = "pa_club", .filters = filters(hp(45, 0.7), lp(16000, 0.7), pk(80, 1, +5), pk(4000, 1.2, +2)),
     .dynamics = {.drive = 3, .asymmetry = 0.15, .threshold = -20, .ratio = 6, .attack = 3, .release = 70, .makeUp = 6.55}},
    {.id = "pa_stadium", .filters = filters(hp(90, 0.8), lp(8000, 0.7), pk(1500, 0.8, +4)),
     .dynamics = {.drive = 2.8, .asymmetry = 0.15, .threshold = -20, .ratio = 6, .attack = 5, .release = 120, .makeUp = 6.87}},
    {.id = "phone_speaker", .filters = filters(hp(600, 1), lp(8000, 0.7), pk(2200, 1.5, +7)),
     .dynamics = {.drive = 4.2, .asymmetry = 0.38, .threshold = -21, .ratio = 6.5, .attack = 2.5, .release = 62, .makeUp = 9.49}},
    {.id = "telephone", .filters = filters(hp(250, 1.2), lp(3400, 0.9), pk(1000, 1, +3)),
     .dynamics = {.drive = 1.5, .asymmetry = 0.1, .threshold = -18, .ratio = 4, .attack = 5, .release = 90, .makeUp = 4.93}},
    {.id = "television", .filters = filters(hp(140, 0.8), lp(13000, 0.7), pk(3000, 1, +2)),
     .dynamics = {.drive = 1.5, .asymmetry = 0.1, .threshold = -14, .ratio = 3, .attack = 8, .release = 110, .makeUp = 2.08}},
    {.id = "train_pa_clear", .filters = filters(hp(150, 0.7), lp(10000, 0.7), pk(2000, 0.9, +2)),
     .dynamics = {.drive = 0.6, .asymmetry = 0.05, .threshold = -10, .ratio = 2, .release = 140, .makeUp = 0.93}},
    {.id = "train_pa_worn", .filters = filters(hp(340, 1), lp(2400, 1), pk(1150, 2.2, +9), pk(3000, 1, -6)),
     .dynamics = {.drive = 8, .asymmetry = 0.42, .threshold = -26, .ratio = 9, .attack = 1.2, .release = 45, .makeUp = 13.27}},
    {.id = "guitar_4x12_clean", .filters = filters(hp(75, 1.1), lp(5000, 1), lp(6500, 0.7), pk(2200, 1.6, +5)),
     .dynamics = {.drive = 0.8, .asymmetry = 0.05, .threshold = -8, .ratio = 1.5, .attack = 15, .release = 150, .makeUp = 4.14}},
    {.id = "guitar_4x12_driven", .filters = filters(hp(75, 1.1), lp(5000, 1), lp(6500, 0.7), pk(2200, 1.6, +5)),
     .dynamics = {.drive = 5, .asymmetry = 0.35, .threshold = -20, .ratio = 6, .attack = 3, .release = 70, .makeUp = 7.99}},
    {.id = "guitar_1x12_clean", .filters = filters(hp(110, 0.8), lp(4800, 1), lp(6000, 0.7), pk(400, 1, +3)),
     .dynamics = {.asymmetry = 0.08, .threshold = -10, .ratio = 2, .attack = 12, .release = 140, .makeUp = 5.99}},
    {.id = "guitar_1x12_driven", .filters = filters(hp(110, 0.8), lp(4800, 1), lp(6000, 0.7), pk(400, 1, +3)),
     .dynamics = {.drive = 4, .asymmetry = 0.3, .threshold = -18, .ratio = 5, .attack = 4, .release = 80, .makeUp = 7.35}},
    {.id = "bass_810_clean", .filters = filters(hp(40, 0.9), lp(5000, 0.8), pk(800, 1, +3), pk(3000, 1.5, -3)),
     .dynamics = {.drive = 0.5, .asymmetry = 0.03, .threshold = -6, .ratio = 1.4, .attack = 20, .release = 200, .makeUp = 6.48}},
    {.id = "bass_810_driven", .filters = filters(hp(40, 0.9), lp(5000, 0.8), pk(800, 1, +3), pk(3000, 1.5, -3)),
     .dynamics = {.drive = 3.2, .asymmetry = 0.25, .threshold = -18, .ratio = 4.5, .attack = 5, .release = 110, .makeUp = 7.48}},
    {.id = "bass_115_clean", .filters = filters(hp(55, 0.8), lp(3500, 0.9), pk(250, 1, +3), pk(1200, 1.2, -2)),
     .dynamics = {.drive = 0.7, .asymmetry = 0.05, .threshold = -8, .ratio = 1.6, .attack = 18, .release = 180, .makeUp = 7.45}},
    {.id = "bass_115_driven", .filters = filters(hp(55, 0.8), lp(3500, 0.9), pk(250, 1, +3), pk(1200, 1.2, -2)),
     .dynamics = {.drive = 3, .asymmetry = 0.28, .threshold = -17, .ratio = 4.5, .attack = 5, .release = 120, .makeUp = 7.95}},
    {.id = "studio_nearfield", .filters = filters(hp(55, 0.9), lp(20000, 0.7), pk(3000, 0.8, +2)),
     .dynamics = {.drive = 0.25, .threshold = -4, .ratio = 1.2, .attack = 20, .release = 200, .makeUp = 0.53}},
    {.id = "mono_cube", .filters = filters(hp(180, 1), lp(7000, 0.9), pk(1500, 1, +3), pk(400, 1, -3)),
     .dynamics = {.drive = 0.9, .asymmetry = 0.1, .threshold = -12, .ratio = 2.5, .release = 130, .makeUp = 3.86}},
    {.id = "earbuds", .filters = filters(hp(110, 0.8), lp(16000, 0.7), pk(3000, 1.2, +4)),
     .dynamics = {.drive = 0.6, .asymmetry = 0.06, .threshold = -10, .ratio = 2, .attack = 12, .release = 150, .makeUp = 1.12}},
    {.id = "headphones_open", .filters = filters(hp(35, 0.7), lp(20000, 0.7), pk(9000, 0.9, +2)),
     .dynamics = {.drive = 0.25, .threshold = -4, .ratio = 1.2, .attack = 20, .release = 200, .makeUp = 0.18}},
    {.id = "headphones_closed", .filters = filters(hp(25, 0.8), lp(19000, 0.7), pk(80, 1, +3), pk(2500, 1, -2)),
     .dynamics = {.drive = 0.3, .asymmetry = 0.02, .threshold = -6, .ratio = 1.3, .attack = 18, .release = 190, .makeUp = 1.58}},
    {.id = "smart_speaker", .filters = filters(hp(90, 0.9), lp(15000, 0.7), pk(150, 1.2, +4), pk(2000, 1, +2)),
     .dynamics = {.drive = 2.2, .asymmetry = 0.18, .threshold = -20, .ratio = 6, .attack = 3, .release = 90, .makeUp = 7.39}},
    {.id = "stage_wedge", .filters = filters(hp(90, 0.9), lp(12000, 0.8), pk(3000, 1.2, +5), pk(400, 1, -3)),
     .dynamics = {.drive = 2.6, .asymmetry = 0.22, .threshold = -18, .ratio = 5, .attack = 4, .release = 80, .makeUp = 5.33}},
    {.id = "side_fill", .filters = filters(hp(60, 0.8), lp(14000, 0.7), pk(2500, 1, +3)),
     .dynamics = {.drive = 2, .asymmetry = 0.18, .threshold = -17, .ratio = 4, .attack = 5, .release = 95, .makeUp = 4.54}},
    {.id = "in_ear", .filters = filters(hp(30, 0.8), lp(16000, 0.7), pk(5000, 1.2, +3)),
     .dynamics = {.drive = 0.3, .asymmetry = 0.02, .threshold = -6, .ratio = 1.3, .attack = 18, .release = 190, .makeUp = 1.03}},
    {.id = "line_array", .filters = filters(hp(45, 0.8), lp(16000, 0.7), pk(3000, 0.9, +2), pk(200, 1, -2)),
     .dynamics = {.drive = 1.2, .asymmetry = 0.1, .threshold = -14, .ratio = 3, .attack = 8, .release = 120, .makeUp = 2.29}},
    {.id = "car_sub", .filters = filters(hp(30, 1.2), lp(8000, 0.7), pk(60, 1, +8), pk(3000, 1, -4)),
     .dynamics = {.drive = 2.4, .asymmetry = 0.2, .threshold = -16, .ratio = 4.5, .attack = 6, .release = 110, .makeUp = 6.42}},
    {.id = "car_blown", .filters = filters(hp(200, 1), lp(6000, 0.9), pk(1200, 1.6, +6), pk(500, 1.2, -3)),
     .dynamics = {.drive = 7, .asymmetry = 0.42, .threshold = -24, .ratio = 8, .attack = 1.8, .release = 55, .makeUp = 11.29}},
    {.id = "hearing_aid", .filters = filters(hp(220, 0.9), lp(5500, 0.9), pk(2500, 1, +6), pk(4000, 1.2, +3)),
     .dynamics = {.drive = 0.6, .asymmetry = 0.04, .threshold = -35, .ratio = 3.5, .attack = 1, .release = 60, .makeUp = 17.82}},
    {.id = "through_a_door", .filters = filters(lp(600, 1.1), hp(60, 0.8), pk(180, 1.4, +4), pk(2000, 0.9, -8)),
     .dynamics = {.drive = 0.3, .asymmetry = 0.02, .threshold = -8, .ratio = 1.3, .attack = 18, .release = 190, .makeUp = 13.57}},
    {.id = "in_utero", .filters = filters(lp(700, 1), hp(40, 0.7), pk(150, 1, +5), pk(1200, 1, -10)),
     .dynamics = {.drive = 0.3, .asymmetry = 0.02, .threshold = -8, .ratio = 1.3, .attack = 20, .release = 200, .makeUp = 14.14}},
    {.id = "pillow", .filters = filters(lp(800, 0.8), hp(30, 0.7), pk(200, 0.9, +3), pk(3000, 0.8, -12)),
     .dynamics = {.drive = 0.3, .asymmetry = 0.02, .threshold = -8, .ratio = 1.3, .attack = 20, .release = 200, .makeUp = 13.88}},
}};
// clang-format on

constexpr std::array<LegacyDeviceFilterRow, 2> kLegacyDeviceFilters = {{
    {.id = "telephone", .filters = filters(hp(300, 1), lp(3400, 0.9), pk(1000, 1, +3))},
    {.id = "drive_through", .filters = filters(hp(350, 1), lp(3200, 0.9), pk(1500, 2, +7))},
}};

// Casting to unsigned turns a negative device into a very large value, so one comparison rejects
// both negatives and values of 43 or more. For example, -1 becomes the largest unsigned value and
// maps to 0, 43 maps to 0, and 15 stays 15 (telephone).
constexpr std::size_t tableIndex(int device) {
    return static_cast<unsigned>(device) < static_cast<unsigned>(kDeviceCount)
               ? static_cast<std::size_t>(device)
               : 0;
}

}  // namespace

// Returns a reference into a constexpr table, so it stays valid for the whole program. An
// out-of-range device gets the none row, whose filter count is 0 and whose dynamics are all
// defaults. Fields a row leaves out also take the defaults: train_pa_clear and mono_cube give no
// attack and so use 10 ms, and guitar_1x12_clean gives no drive and so uses 1.0.
const DeviceRow& deviceRow(int device) {
    return kDeviceTable[tableIndex(device)];
}

// A view over the two fixed legacy rows; like the table, it lives for the whole program.
std::span<const LegacyDeviceFilterRow> legacyDeviceFilters() {
    return kLegacyDeviceFilters;
}

// The row is resolved first, so an out-of-range device falls back to none, which has no legacy
// row, and so gets none's empty set. For telephone (15) the legacy set uses a 300 Hz high-pass
// instead of 250 Hz. For drive_through (3) the legacy set has three filters instead of four, with
// no 2250 Hz peak, and a low-pass at 3200 Hz instead of 2600 Hz.
const DeviceFilterSet& legacyVoicingFilters(int device) {
    const DeviceRow& row = deviceRow(device);
    for (const LegacyDeviceFilterRow& legacy : kLegacyDeviceFilters) {
        // Compares the id text, so the legacy list can be in any order; the first matching row
        // wins.
        if (legacy.id == row.id) {
            return legacy.filters;
        }
    }
    // Devices without a legacy row bake in their own current filters unchanged.
    return row.filters;
}

}  // namespace corvane
