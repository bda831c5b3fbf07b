// ReadableSize: byte counts as people read them.
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "run/room_check.hpp"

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
