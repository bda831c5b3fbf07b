// Seeding from a chosen number: the state it starts, checked against a
// recurrence computed here, and the first clones it gives.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "clonefile/clone_file.hpp"
#include "run/clone_step.hpp"
#include "stats/gaussian_source.hpp"
#include "stats/uniform_source.hpp"
#include "support/recurrence.hpp"

namespace {

TEST(SeedFromNumberTest, TermsStartFromTheNumbersQuotientAndRemainder) {
    struct Case {
        std::uint64_t number;
        std::int64_t prev, cur;  // N div M and N mod M, by hand
    };
    const std::vector<Case> cases = {
        {1, 0, 1},
        {2147483646, 0, 2147483646},
        {2147483647, 1, 0},
        {2147483648, 1, 1},
        {4611686014132420608u, 2147483646, 2147483646},  // M^2 - 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        UniformState st{};
        SeedUniformSourceFromNumber(st, c.number);
        EXPECT_EQ(st.seeded, 1);
        // Slots 1 to 97 hold terms 1 to 97; term 98 picks the first slot.
        const std::vector<std::int64_t> t = Terms(c.prev, c.cur, 98);
        for (int slot = 1; slot <= 97; ++slot) {
            ASSERT_EQ(st.shuffleTable[slot], t[static_cast<std::size_t>(slot - 1)]) << "slot " << slot;
        }
        EXPECT_EQ(st.y, t[97]);
        EXPECT_EQ(st.xCur, t[97]);
        EXPECT_EQ(st.xPrev, t[96]);
    }
}

// The first clone of a six-parameter orbit drawn after seeding from number:
// its two element lines as the clone file holds them.
std::string FirstClone(std::uint64_t number) {
    NominalOrbit orbit;
    orbit.a = 2.5L;
    orbit.h = 0.1L;
    orbit.k = 0.05L;
    orbit.p = 0.02L;
    orbit.q = 0.03L;
    orbit.lambda = 100.0L;
    orbit.H = 15.0L;
    ParamMatrix factor = MakeParamMatrix(6);
    ParamMatrix normal = MakeParamMatrix(6);
    for (std::int32_t i = 1; i <= 6; ++i) {
        factor(i, i) = 1e-6L;
        normal(i, i) = 1e12L;
    }
    ParamVector z = MakeParamVector(6);
    ParamVector d = MakeParamVector(6);
    Generator generator{};
    SeedUniformSourceFromNumber(generator.uniform, number);
    const CloneValues clone = CloneStep(generator, 1, orbit, factor, normal, z, d);
    const RecordTexts texts = CloneRecordTexts("s.KRN", orbit.H, 6, 1, clone.elements, clone.code, d);
    return texts.firstLine + texts.secondLine;
}

TEST(SeedFromNumberTest, TheSameNumberRepeatsAndAThousandNumbersGiveAThousandClones) {
    EXPECT_EQ(FirstClone(12345), FirstClone(12345));
    std::set<std::string> clones;
    for (std::uint64_t number = 1; number <= 1000; ++number) {
        clones.insert(FirstClone(number));
    }
    EXPECT_EQ(clones.size(), 1000u);
}

}  // namespace
