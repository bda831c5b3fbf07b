// The status line of the clone loop: its text for a clone number, a total
// and a row width, and when it may be drawn.  Expected texts are written
// out by hand; expected times follow from the 1 s delay and the 250 ms
// period.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "run/progress.hpp"

namespace {

struct TextCase {
    std::int64_t done;
    std::int64_t total;
    std::size_t width;
    const char* text;
};

TEST(ProgressTextTest, WholeTextRoundedDownPercentAndCutToTheWidth) {
    const std::vector<TextCase> cases = {
        // 100 * 123456 / 1000001 = 12.3456 ...
        {123456, 1000001, 80, "Writing clones: 123456 of 1000001 (12%)"},
        // Nothing yet, and all of a one-clone run.
        {0, 1, 80, "Writing clones: 0 of 1 (0%)"},
        {1, 1, 80, "Writing clones: 1 of 1 (100%)"},
        // 99.9999 % and 99.99999995 %: 100% only when every clone is written.
        {999999, 1000000, 80, "Writing clones: 999999 of 1000000 (99%)"},
        {2147483647, 2147483648, 80, "Writing clones: 2147483647 of 2147483648 (99%)"},
        // 100 * 256 / 200001 = 0.128 ...; 100 * 100000 / 200001 = 49.9997 ...
        {256, 200001, 79, "Writing clones: 256 of 200001 (0%)"},
        {100000, 200001, 79, "Writing clones: 100000 of 200001 (49%)"},
        // The text is 29 bytes long: it fits 29 cells, and is cut to fewer.
        {5, 10, 29, "Writing clones: 5 of 10 (50%)"},
        {5, 10, 28, "Writing clones: 5 of 10 (50%"},
        {123456, 1000001, 19, "Writing clones: 123"},
        {123456, 1000001, 1, "W"},
        {123456, 1000001, 0, ""},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.done) + " of " + std::to_string(c.total) + ", width " +
                     std::to_string(c.width));
        EXPECT_EQ(ProgressText(c.done, c.total, c.width), c.text);
    }
}

// The times at which a loop checked every stepMs from startMs to endMs
// draws an update.
std::vector<std::int64_t> UpdateTimes(std::int64_t startMs, std::int64_t stepMs, std::int64_t endMs) {
    Progress progress = ProgressBegun(1000001, startMs);
    std::vector<std::int64_t> times;
    for (std::int64_t now = startMs; now <= endMs; now += stepMs) {
        if (ProgressDue(progress, now)) {
            times.push_back(now);
        }
    }
    return times;
}

TEST(ProgressTimingTest, FirstUpdateAfterOneSecondThenEveryQuarterSecondAtMost) {
    // Checked every millisecond: exactly at 1 s, then every 250 ms.
    EXPECT_EQ(UpdateTimes(5000, 1, 7100), (std::vector<std::int64_t>{6000, 6250, 6500, 6750, 7000}));
    // Checked every 7 ms: the first check at or after each due time.
    // Due 1000 -> 1001 (7 * 143); due 1251 -> 1253; due 1503 -> 1505.
    EXPECT_EQ(UpdateTimes(0, 7, 1600), (std::vector<std::int64_t>{1001, 1253, 1505}));
    // Checked rarely (every 600 ms): one update per check from 1 s on,
    // never one before.
    EXPECT_EQ(UpdateTimes(0, 600, 3000), (std::vector<std::int64_t>{1200, 1800, 2400, 3000}));
    // A run shorter than 1 s draws nothing.
    EXPECT_TRUE(UpdateTimes(0, 1, 999).empty());
}

TEST(ProgressTimingTest, ALateUpdateNeverBringsTheNextOneCloser) {
    Progress progress = ProgressBegun(10, 0);
    EXPECT_FALSE(ProgressDue(progress, 999));
    EXPECT_TRUE(ProgressDue(progress, 1000));
    EXPECT_FALSE(ProgressDue(progress, 1249));
    // Drawn late at 1400: the next is due at 1650, not at 1500.
    EXPECT_TRUE(ProgressDue(progress, 1400));
    EXPECT_FALSE(ProgressDue(progress, 1500));
    EXPECT_FALSE(ProgressDue(progress, 1649));
    EXPECT_TRUE(ProgressDue(progress, 1650));
}

}  // namespace
