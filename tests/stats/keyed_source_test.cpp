// The keyed source: Random123's known answers for Philox4x32-10 through
// the source's own counter and key layout, the designation hash against
// the FNV-1a reference values, and streams of related seeds and of two
// designations that must not be related.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "stats/gaussian_source.hpp"
#include "stats/keyed_source.hpp"

namespace {

constexpr Real kTwoTo64 = 18446744073709551616.0L;

Real Word(std::uint32_t low, std::uint32_t high) {
    return static_cast<Real>(static_cast<std::uint64_t>(low) | (static_cast<std::uint64_t>(high) << 32)) /
           kTwoTo64;
}

TEST(KeyedSourceTest, BlocksAreRandom123sKnownAnswersForPhilox4x32_10) {
    // Random123's kat_vectors: counter words c0..c3, key words k0, k1 and
    // the four output words.  Block b = c0 + 2^32 c1 and stream
    // s = c2 + 2^32 c3, key N = k0 + 2^32 k1; each block gives two draws,
    // x0 + 2^32 x1 first.
    struct Case {
        std::uint32_t c[4];
        std::uint32_t k[2];
        std::uint32_t x[4];
    };
    const std::vector<Case> cases = {
        {{0, 0, 0, 0}, {0, 0}, {0x6627e8d5, 0xe169c58d, 0xbc57ac4c, 0x9b00dbd8}},
        {{0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff},
         {0xffffffff, 0xffffffff},
         {0x408f276d, 0x41c83b0e, 0xa20bc7c6, 0x6d5451fd}},
        {{0x243f6a88, 0x85a308d3, 0x13198a2e, 0x03707344},
         {0xa4093822, 0x299f31d0},
         {0xd16cfe09, 0x94fdcceb, 0x5001e420, 0x24126ea1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x[0]);
        KeyedState st{};
        st.key = c.k[0] | (static_cast<std::uint64_t>(c.k[1]) << 32);
        st.block = c.c[0] | (static_cast<std::uint64_t>(c.c[1]) << 32);
        st.stream = c.c[2] | (static_cast<std::uint64_t>(c.c[3]) << 32);
        EXPECT_EQ(KeyedUniform(st), Word(c.x[0], c.x[1]));
        EXPECT_EQ(KeyedUniform(st), Word(c.x[2], c.x[3]));
        EXPECT_EQ(st.block, static_cast<std::uint64_t>(c.c[0] | (static_cast<std::uint64_t>(c.c[1]) << 32)) + 1);
    }

    // Seeding starts a stream at block 0: the same draws as the state set
    // by hand.
    KeyedState seeded{};
    SeedKeyedSource(seeded, 0x299f31d0a4093822u, 0x0370734413198a2eu);
    KeyedState byHand{};
    byHand.key = 0x299f31d0a4093822u;
    byHand.stream = 0x0370734413198a2eu;
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(KeyedUniform(seeded), KeyedUniform(byHand));
    }
}

TEST(KeyedSourceTest, DesignationHashIsFnv1a64) {
    // The reference values of the FNV-1a 64-bit hash.
    EXPECT_EQ(DesignationHash(""), 0xcbf29ce484222325u);
    EXPECT_EQ(DesignationHash("a"), 0xaf63dc4c8601ec8cu);
    EXPECT_EQ(DesignationHash("foobar"), 0x85944171f73967e8u);
    // Bytes above 127 count as bytes, whatever the sign of char.
    EXPECT_NE(DesignationHash("\xe9"), DesignationHash("\x69"));
}

// The deviates of count clones of six parameters from the keyed generator
// with seed and designation, as a run draws them.
std::vector<Real> Deviates(std::uint64_t seed, const std::string& designation, int count) {
    Generator g{};
    g.keyed = true;
    SeedKeyedSource(g.keyedState, seed, DesignationHash(designation));
    std::vector<Real> z;
    z.reserve(static_cast<std::size_t>(count) * 6);
    for (int i = 0; i < count * 6; ++i) {
        z.push_back(GaussianSource(g, 1.0L));
    }
    return z;
}

// The correlation of two series times the square root of their length:
// about standard normal when the series are independent.
Real CorrelationZ(const std::vector<Real>& x, const std::vector<Real>& y) {
    const auto n = static_cast<Real>(x.size());
    Real mx = 0, my = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        mx += x[i];
        my += y[i];
    }
    mx /= n;
    my /= n;
    Real sxy = 0, sxx = 0, syy = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        sxy += (x[i] - mx) * (y[i] - my);
        sxx += (x[i] - mx) * (x[i] - mx);
        syy += (y[i] - my) * (y[i] - my);
    }
    return sxy / std::sqrt(sxx * syy) * std::sqrt(n);
}

// Means of consecutive blocks of size deviates.
std::vector<Real> BlockMeans(const std::vector<Real>& z, std::size_t size) {
    std::vector<Real> means;
    for (std::size_t at = 0; at + size <= z.size(); at += size) {
        Real sum = 0;
        for (std::size_t i = at; i < at + size; ++i) sum += z[i];
        means.push_back(sum / static_cast<Real>(size));
    }
    return means;
}

TEST(KeyedSourceTest, RelatedSeedsAndNeighbouringDesignationsDrawUnrelatedStreams) {
    // Seeds in the ratio 2, a seed and its double, a seed far from 1, and
    // one seed with two designations that differ in one byte: 10^5 clones
    // each, the deviates and their means over blocks of 60 correlated
    // within 4 standard errors.
    struct Case {
        std::uint64_t seed1;
        std::string designation1;
        std::uint64_t seed2;
        std::string designation2;
    };
    const std::vector<Case> cases = {
        {1, "433", 2, "433"},
        {5, "433", 10, "433"},
        {1, "433", 2419311830u, "433"},
        {1, "433", 1, "434"},
    };
    constexpr int kClones = 100000;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.seed1) + " " + c.designation1 + " / " + std::to_string(c.seed2) +
                     " " + c.designation2);
        const std::vector<Real> x = Deviates(c.seed1, c.designation1, kClones);
        const std::vector<Real> y = Deviates(c.seed2, c.designation2, kClones);
        const Real deviates = CorrelationZ(x, y);
        const Real blocks = CorrelationZ(BlockMeans(x, 60), BlockMeans(y, 60));
        std::printf("seeds %llu/%llu, %s/%s: z of the deviates' correlation %+.2Lf, of block means %+.2Lf\n",
                    static_cast<unsigned long long>(c.seed1), static_cast<unsigned long long>(c.seed2),
                    c.designation1.c_str(), c.designation2.c_str(), deviates, blocks);
        EXPECT_LT(std::fabs(deviates), 4.0L);
        EXPECT_LT(std::fabs(blocks), 4.0L);
    }
}

}  // namespace
