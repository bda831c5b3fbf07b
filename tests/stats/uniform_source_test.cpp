// UniformSource: the recurrence, the seeding from a clock reading, the slot
// selection and seeding again, checked against a recurrence computed here.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "stats/uniform_source.hpp"
#include "support/recurrence.hpp"
#include "system/clock.hpp"

namespace {

constexpr std::int64_t M = kRecurrenceModulus;

bool SameState(const UniformState& a, const UniformState& b) {
    if (a.xPrev != b.xPrev || a.xCur != b.xCur || a.xNew != b.xNew || a.y != b.y ||
        a.seeded != b.seeded || a.j != b.j || a.seedState != b.seedState) {
        return false;
    }
    for (int s = 0; s < 100; ++s) {
        if (a.shuffleTable[s] != b.shuffleTable[s]) return false;
    }
    return true;
}

class UniformSourceTest : public ::testing::Test {
protected:
    UniformState st{};

    // Seeding at the reading hour:minute:second.millisecond must start from
    // x_cur = start with the SeedGenerator state seedAfterStep and fill
    // slots 1 to 97 with terms 1 to 97; the first draw then picks the slot
    // with term 98, returns that slot's term and refills it with term 99.
    void ExpectSeededFrom(int hour, int minute, int second, int millisecond,
                          std::uint32_t seedAfterStep, std::int64_t start) {
        SeedUniformSource(st, ClockSeconds({hour, minute, second, millisecond}));
        const Real u = UniformSource(st);

        const std::vector<std::int64_t> t = Terms(0, start, 99);
        EXPECT_EQ(st.seedState, seedAfterStep);
        EXPECT_EQ(st.seeded, 1);
        const std::int64_t y98 = t[97];
        const std::int32_t slot = static_cast<std::int32_t>((97 * y98) / M) + 1;
        EXPECT_EQ(st.j, slot);
        EXPECT_EQ(st.y, t[static_cast<std::size_t>(slot - 1)]);
        EXPECT_EQ(u, static_cast<Real>(t[static_cast<std::size_t>(slot - 1)]) / static_cast<Real>(M));
        for (int s = 1; s <= 97; ++s) {
            const std::int64_t expected = (s == slot) ? t[98] : t[static_cast<std::size_t>(s - 1)];
            EXPECT_EQ(st.shuffleTable[s], expected) << "slot " << s;
        }
        EXPECT_EQ(st.shuffleTable[0], 0);
        EXPECT_EQ(st.shuffleTable[98], 0);
        EXPECT_EQ(st.shuffleTable[99], 0);
        EXPECT_EQ(st.xPrev, t[97]);
        EXPECT_EQ(st.xCur, t[98]);
        EXPECT_EQ(st.xNew, t[98]);
    }
};

TEST_F(UniformSourceTest, RecurrenceFromZeroAndOne) {
    // Start from x_prev = 0, x_cur = 1 with an empty table and y = 0:
    // each draw advances the recurrence once.
    st.seeded = 1;
    st.xCur = 1;

    // y = 0 picks slot 1, which holds 0; term 1 goes into slot 1.
    EXPECT_EQ(UniformSource(st), 0.0L);
    EXPECT_EQ(st.xCur, 271828183);
    EXPECT_EQ(st.shuffleTable[1], 271828183);
    // y = 0 again picks slot 1 and returns term 1; term 2 replaces it.
    EXPECT_EQ(UniformSource(st), 271828183.0L / 2147483647.0L);
    EXPECT_EQ(st.xCur, 2043323227);
    EXPECT_EQ(st.shuffleTable[1], 2043323227);
    // y = 271828183 picks slot 97 * 271828183 div M + 1 = 13, still 0.
    EXPECT_EQ(UniformSource(st), 0.0L);
    EXPECT_EQ(st.j, 13);
    EXPECT_EQ(st.xCur, 557574992);
    EXPECT_EQ(st.shuffleTable[13], 557574992);
    EXPECT_EQ(st.xPrev, 2043323227);
}

TEST_F(UniformSourceTest, SeedingAtOneSecondPastMidnight) {
    // c = 1.0, single-precision pattern 1065353216; one SeedGenerator step
    // gives 1031798785, u = 515899392 / 2^31 = 0.240234375 and
    // x_cur = M * u = 515899391.76... -> 515899392.
    ExpectSeededFrom(0, 0, 1, 0, 1031798785u, 515899392);
}

TEST_F(UniformSourceTest, SeedingRoundsTheClockAndTheStartToNearest) {
    // c = 45296.789 rounds to the single 45296.7890625 (pattern 0x4730F0CA
    // = 1194389706; truncation would give ...705).  One SeedGenerator step
    // gives 1986845683, and M * 993422841 / 2^31 = 993422840.537...
    // rounds up to 993422841.
    ExpectSeededFrom(12, 34, 56, 789, 1986845683u, 993422841);
}

TEST_F(UniformSourceTest, MidnightStartsFromOneInsteadOfBeingStuck) {
    // 00:00:00.000 gives s = 0, then 1 after the step, u = 0 and x_cur = 0;
    // the generator starts from (0, 1) instead, so its table is filled
    // with the terms 271828183, 2043323227, 557574992, ...
    ExpectSeededFrom(0, 0, 0, 0, 1u, 1);
    int nonZero = 0;
    for (int i = 0; i < 200; ++i) {
        if (UniformSource(st) != 0.0L) ++nonZero;
    }
    EXPECT_EQ(nonZero, 200);
}

TEST_F(UniformSourceTest, SlotSelection) {
    // j = (97 * y) div M + 1, at both ends and on either side of the first
    // and last slot boundaries (M / 97 = 22139006.67, 96 M / 97 =
    // 2125344640.33).
    struct Case {
        std::int32_t y;
        std::int32_t slot;
    };
    const Case cases[] = {
        {0, 1}, {22139006, 1}, {22139007, 2}, {2125344640, 96}, {2125344641, 97},
        {2147483646, 97},
    };
    for (const Case& c : cases) {
        st = UniformState{};
        st.seeded = 1;
        st.xCur = 1;
        for (int s = 1; s <= 97; ++s) st.shuffleTable[s] = 1000 + s;
        st.y = c.y;

        const Real u = UniformSource(st);

        EXPECT_EQ(st.j, c.slot) << c.y;
        EXPECT_EQ(st.y, 1000 + c.slot) << c.y;
        EXPECT_EQ(u, static_cast<Real>(1000 + c.slot) / 2147483647.0L) << c.y;
        EXPECT_EQ(st.shuffleTable[c.slot], 271828183) << c.y;
    }
}

TEST_F(UniformSourceTest, LargestTermGivesLessThanOne) {
    // A slot holding M - 1 returns (M - 1) / M < 1, and that term then
    // selects slot 97.
    st.seeded = 1;
    st.xCur = 1;
    st.shuffleTable[1] = 2147483646;
    st.shuffleTable[97] = 5;

    const Real u = UniformSource(st);
    EXPECT_EQ(u, 2147483646.0L / 2147483647.0L);
    EXPECT_LT(u, 1.0L);
    EXPECT_EQ(UniformSource(st), 5.0L / 2147483647.0L);
    EXPECT_EQ(st.j, 97);
}

TEST_F(UniformSourceTest, SeedingAgainMidRunEqualsAFreshSeeding) {
    // Seeding after some draws equals a fresh start at the new reading:
    // same value, same state, table and x_prev included.
    SeedUniformSource(st, ClockSeconds({1, 2, 3, 4}));
    const Real fresh = UniformSource(st);
    const UniformState freshState = st;

    st = UniformState{};
    SeedUniformSource(st, ClockSeconds({12, 34, 56, 789}));
    for (int i = 0; i < 150; ++i) UniformSource(st);
    SeedUniformSource(st, ClockSeconds({1, 2, 3, 4}));

    EXPECT_EQ(UniformSource(st), fresh);
    EXPECT_TRUE(SameState(st, freshState));
}

}  // namespace
