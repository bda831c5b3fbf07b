// SmallestCloneFileSize against sizes counted by hand from the record
// layout.  The worked run: epoch JD 2459000.5 ("-2459000.5 ", 11 bytes, and
// CR LF), H = 15.3 (" 15.3 ", 6 bytes).  A six-parameter record is
// 6 + 6 + 3 + 3 + index + 6 + 6 + 2 bytes of designation line, 3 * 24 + 2
// and 3 * 24 + 4 + 2 of element lines and 17 + 2 of extra-parameter line:
// 203 bytes and the index's digits.  With seven to nine parameters the
// extra line is four " 0 " and CR LF, 14 bytes: 198 and the digits.
#include <cstdint>

#include <gtest/gtest.h>

#include "clonefile/clone_file_size.hpp"

namespace {

TEST(SmallestCloneFileSize, CountedByHand) {
    struct Case {
        std::int32_t n;
        std::int32_t count;
        std::uint64_t bytes;
    };
    const Case cases[] = {
        {6, -1, 13},                          // the epoch line alone
        {6, -5, 13},
        {6, 0, 13 + 204},                     // clone 0
        {6, 1, 13 + 2 * 204},                 // the worked layout's nine lines
        {6, 9, 13 + 10 * 203 + 10},           // indices 0 to 9: one digit each
        {6, 10, 13 + 11 * 203 + 12},          // index 10 has two
        {7, 1, 13 + 2 * 199},
        {9, 1, 13 + 2 * 199},
        // 2^31 records; the indices 0 to 2^31 - 1 hold 20363725370 digits
        // (10 * 1 + 90 * 2 + ... + 900000000 * 9 + 1147483648 * 10).
        {6, 2147483647, 13 + 2147483648ull * 203 + 20363725370ull},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SmallestCloneFileSize(2459000.5L, 15.3L, c.n, c.count), c.bytes)
            << "n = " << c.n << ", count = " << c.count;
    }
}

TEST(SmallestCloneFileSize, TheConstantTextsCountExactly) {
    // H = -1 is "-1 " (3 bytes), an epoch of JD 0 is " 0 ": 3 + 2 bytes of
    // epoch line and 200 + 1 bytes for clone 0.
    EXPECT_EQ(SmallestCloneFileSize(0.0L, -1.0L, 6, 0), 5u + 201u);
}

}  // namespace
