// ReadableSize: byte counts as people read them; the least bytes of the
// tables a run writes.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "run/room_check.hpp"
#include "system/disk_space.hpp"

namespace {

TEST(ReadableSize, UnitsAndRounding) {
    struct Case {
        std::uint64_t bytes;
        const char* text;
    };
    const Case cases[] = {
        {0, "0 bytes"},
        {1023, "1023 bytes"},
        {1024, "1.0 KiB"},
        {1536, "1.5 KiB"},                          // exactly half way: 1.5
        {1024 * 1024 - 1, "1.0 MiB"},               // 1023.999 KiB rounds to the next unit
        {1024 * 1024, "1.0 MiB"},
        {5ull << 30, "5.0 GiB"},
        {(5ull << 30) + (1ull << 30) / 20, "5.0 GiB"},      // a byte below 5.05 GiB
        {(5ull << 30) + (1ull << 30) / 20 + 1, "5.1 GiB"},  // a byte above
        // The smallest clone file of 2^31 records (count 2^31 - 1, six
        // parameters, clone_file_size_test.cpp's epoch and H): the epoch
        // line's 13 bytes, 203 bytes a record and 20363725370 digits of
        // the indices, 13 + 2^31 * 203 + 20363725370 bytes = 424.97 GiB.
        {456302905927ull, "425.0 GiB"},
        {3ull << 50, "3.0 PiB"},
        {UINT64_MAX, "16384.0 PiB"},                // 2^64 - 1 bytes, no larger unit
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReadableSize(c.bytes), c.text) << c.bytes;
    }
}

}  // namespace

namespace {

// The tables' rows at their shortest, counted by hand: an orbit whose
// epoch is MJD 1 and H 10, ObjIDs "ab_0" to "ab_10" (3 bytes of prefix,
// 12 digits in all over 11 rows).
TEST(SmallestTableRows, CountedByHand) {
    NominalOrbit orbit;
    orbit.epoch = 2400001.5L;  // MJD 1
    orbit.H = 10.0L;
    orbit.n = 6;
    const TableRowsSize six = SmallestTableRows(3, orbit, 10, 0);
    // ",CART", six ",0", ",1", the line end: 20 bytes after the ObjID.
    EXPECT_EQ(six.cart, 11u * 3 + 12 + 11 * 20);
    // ",COM" and ",KEP", six ",0", ",1", the line end: 19.
    EXPECT_EQ(six.com, 11u * 3 + 12 + 11 * 19);
    EXPECT_EQ(six.kep, 11u * 3 + 12 + 11 * 19);
    // ",10", the line end: 4.
    EXPECT_EQ(six.phys, 11u * 3 + 12 + 11 * 4);
    // ",10", ",0", ",000000", the line end: 13.
    EXPECT_EQ(six.companion, 11u * 3 + 12 + 11 * 13);
    // Two extra parameters and the two weights of sigma points: ",0" each.
    orbit.n = 8;
    EXPECT_EQ(SmallestTableRows(3, orbit, 10, 2).companion, 11u * 3 + 12 + 11 * (13 + 8));
    EXPECT_EQ(SmallestTableRows(3, orbit, -1, 0).cart, 0u);
}

// An old file at the name is room for a file written in its place (the
// dialog's), and none for one written beside it under a temporary name
// until the new one is whole (every run from the command line).  The old
// file is sparse: its 1 GiB takes no room itself.
TEST(FilesFit, AnOldFileIsRoomOnlyForAFileWrittenInItsPlace) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("orbclone-room-" + std::to_string(std::random_device{}()));
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    const std::string dir = folder.generic_string();
    const std::string old = dir + "/old.KRN";
    std::ofstream(old, std::ios::binary).close();
    std::filesystem::resize_file(old, 1ull << 30);
    std::uint64_t free = 0;
    ASSERT_EQ(RoomForFile(dir + "/absent", free), 0);
    // Half the old file's size more than the free space.
    const std::uint64_t wanted = free + (1ull << 29);
    const PlannedFile inPlace{old, wanted, 0};
    const PlannedFile beside{old, wanted, 0, true};
    EXPECT_EQ(FilesFit({&inPlace, 1}).failure, "");
    EXPECT_NE(FilesFit({&beside, 1}).failure.find("Cannot write " + old + ": needs at least "), std::string::npos);
    std::filesystem::remove_all(folder);
}

}  // namespace
