/*
 * Pins the device table that `deviceRow` serves and the older filter sets that
 * `legacyVoicingFilters` substitutes. Most checks compare doubles with exact equality, so a table
 * literal that is reformatted or recomputed has to keep the same bits. The tests look rows up by
 * the named `Device` enumerators, so they also catch rows that move. Out-of-range lookups are
 * expected to land on the `none` row itself, not on a copy.
 */
#include <gtest/gtest.h>

#include <set>
#include <string_view>

#include "catalogue/devices.h"

namespace corvane {
namespace {

// Two sets match only when their counts agree and the first `count` filters agree exactly in type,
// frequency, q and gain. Slots past `count` are never compared, so unused entries may hold
// anything.
bool sameFilters(const DeviceFilterSet& a, const DeviceFilterSet& b) {
    if (a.count != b.count) {
        return false;
    }
    for (int i = 0; i < a.count; ++i) {
        const DeviceFilter& x = a.filters[static_cast<std::size_t>(i)];
        const DeviceFilter& y = b.filters[static_cast<std::size_t>(i)];
        if (x.type != y.type || x.frequency != y.frequency || x.q != y.q || x.gain != y.gain) {
            return false;
        }
    }
    return true;
}

// Each id must be non-empty and unique across the table, so a duplicated or blank row fails on the
// insert.
TEST(DeviceTable, EveryRowIsNamedOnceAndUsesAtMostFourFilters) {
    std::set<std::string_view> ids;
    for (int device = 0; device < kDeviceCount; ++device) {
        const DeviceRow& row = deviceRow(device);
        EXPECT_FALSE(row.id.empty()) << device;
        EXPECT_TRUE(ids.insert(row.id).second) << row.id;
        // `none` is the only row allowed to hold no filters. Every other row needs between two and
        // four.
        EXPECT_GE(row.filters.count, device == none ? 0 : 2) << row.id;
        EXPECT_LE(row.filters.count, 4) << row.id;
    }
    EXPECT_EQ(deviceRow(none).id, "none");
    EXPECT_EQ(deviceRow(drive_through).id, "drive_through");
    EXPECT_EQ(deviceRow(telephone).id, "telephone");
    EXPECT_EQ(deviceRow(pillow).id, "pillow");
}

// Both ends are checked by address: −1 and `kDeviceCount` must return a reference to the very
// `none` row.
TEST(DeviceTable, AnIndexOutsideTheTableReadsNone) {
    EXPECT_EQ(&deviceRow(-1), &deviceRow(none));
    EXPECT_EQ(&deviceRow(kDeviceCount), &deviceRow(none));
}

// A clean and a driven variant must stay identical in their filter sets but not in their
// saturation. The driven row's `drive` has to be strictly larger than the clean row's.
TEST(DeviceTable, CleanAndDrivenAmplifiersShareFiltersButNotDynamics) {
    const std::pair<Device, Device> pairs[] = {{guitar_4x12_clean, guitar_4x12_driven},
                                               {guitar_1x12_clean, guitar_1x12_driven},
                                               {bass_810_clean, bass_810_driven},
                                               {bass_115_clean, bass_115_driven}};
    for (const auto& [clean, driven] : pairs) {
        EXPECT_TRUE(sameFilters(deviceRow(clean).filters, deviceRow(driven).filters)) << deviceRow(clean).id;
        EXPECT_LT(deviceRow(clean).dynamics.drive, deviceRow(driven).dynamics.drive) << deviceRow(clean).id;
    }
}

// Spot values from `pillow` and `hearing_aid` are pinned exactly. Inserting or reordering rows
// shifts which row answers these enumerators, so any such change shows up here.
TEST(DeviceTable, RowsKeepTheirPlaceToTheEndOfBothTables) {
    const DeviceFilterSet& pillowFilters = deviceRow(pillow).filters;
    ASSERT_EQ(pillowFilters.count, 4);
    EXPECT_EQ(pillowFilters.filters[0].type, LowPass);
    EXPECT_EQ(pillowFilters.filters[0].frequency, 800.0);
    EXPECT_EQ(pillowFilters.filters[3].gain, -12.0);

    const DeviceDynamics& d = deviceRow(pillow).dynamics;
    EXPECT_EQ(d.drive, 0.3);
    EXPECT_EQ(d.asymmetry, 0.02);
    EXPECT_EQ(d.threshold, -8.0);
    EXPECT_EQ(d.ratio, 1.3);
    EXPECT_EQ(d.attack, 20.0);
    EXPECT_EQ(d.release, 200.0);
    EXPECT_EQ(d.makeUp, 13.88);
    EXPECT_EQ(deviceRow(hearing_aid).dynamics.threshold, -35.0);
    EXPECT_EQ(deviceRow(hearing_aid).dynamics.makeUp, 17.82);
}

TEST(LegacyDeviceFilters, ReplaceOnlyTelephoneAndDriveThrough) {
    // Exactly two legacy sets exist. Any device other than these two must fall through to its
    // current row.
    ASSERT_EQ(legacyDeviceFilters().size(), 2u);

    const DeviceFilterSet& phone = legacyVoicingFilters(telephone);
    ASSERT_EQ(phone.count, 3);
    EXPECT_EQ(phone.filters[0].type, HighPass);
    EXPECT_EQ(phone.filters[0].frequency, 300.0);
    EXPECT_EQ(phone.filters[0].q, 1.0);
    // The legacy telephone high-pass sits at 300 Hz, while the current row starts at 250 Hz. This
    // proves the legacy lookup does not return the current set.
    EXPECT_EQ(deviceRow(telephone).filters.filters[0].frequency, 250.0);

    const DeviceFilterSet& drive = legacyVoicingFilters(drive_through);
    ASSERT_EQ(drive.count, 3);
    EXPECT_EQ(drive.filters[1].frequency, 3200.0);
    // The legacy drive-through set has three filters, against four in the current row.
    EXPECT_EQ(deviceRow(drive_through).filters.count, 4);

    // For a device without a legacy set, the current row's filter set is returned by reference
    // (the addresses match), not a copy. For `none` that set has no active filters.
    EXPECT_EQ(&legacyVoicingFilters(megaphone), &deviceRow(megaphone).filters);
    EXPECT_TRUE(legacyVoicingFilters(none).active().empty());
}

}  // namespace
}  // namespace corvane
