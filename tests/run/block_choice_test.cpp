// The block a run samples of an mpc_orb.json: the real file's CAR and
// COM blocks agree; a KEP block whose covariance is a byte copy of COM's
// (as in a real broken file) is refused, by --block or by default; the
// default falls back to a block that agrees.
#include <string>

#include <gtest/gtest.h>

#include "elements/element_sets.hpp"
#include "orbitfile/orbit_file.hpp"
#include "run/block_choice.hpp"

namespace {

const std::string kDir = std::string(ORBCLONE_TEST_DATA_DIR) + "/orbits-services/";
const std::string kReal = kDir + "2012HN13_mpcorb_yarkovski.json";
const std::string kCopied = kDir + "2012HN13_kep_copied.json";

TEST(BlockChoice, TheRealBlocksAgreeAndEachCanBeChosen) {
    const Result<OrbitRead> read = ReadOrbitFile(kReal, false);
    ASSERT_EQ(read.failure, "");
    ASSERT_EQ(read.value.blocks.size(), 2u);
    EXPECT_EQ(BlockDisagreement(read.value.blocks[0], read.value.blocks[1]), "");
    EXPECT_EQ(BlockDisagreement(read.value.blocks[1], read.value.blocks[0]), "");
    const struct {
        const char* wanted;
        const char* block;
        ElementSet set;
    } cases[] = {{"", "COM", ElementSet::kCometary},
                 {"COM", "COM", ElementSet::kCometary},
                 {"CAR", "CAR", ElementSet::kCartesian}};
    for (const auto& c : cases) {
        const Result<OrbitRead> chosen = ChooseBlock(kReal, read, c.wanted);
        ASSERT_EQ(chosen.failure, "") << c.wanted;
        EXPECT_EQ(chosen.value.origin.block, c.block);
        EXPECT_EQ(chosen.value.orbit.set, c.set);
        EXPECT_EQ(chosen.value.origin.note, "");
        EXPECT_EQ(chosen.value.echo.back(), std::string(" the ") + c.block + " block sampled");
    }
    EXPECT_EQ(ChooseBlock(kReal, read, "KEP").failure,
              "Cannot read " + kReal + ": it holds no KEP block (it holds CAR, COM)");
}

TEST(BlockChoice, AKepBlockWithComsCovarianceIsRefused) {
    const Result<OrbitRead> read = ReadOrbitFile(kCopied, false);
    ASSERT_EQ(read.failure, "");
    ASSERT_EQ(read.value.blocks.size(), 3u);
    // Its nominal is right (a and M worked out from COM's q, e and tp
    // with mpmath), so the covariance alone tells it.
    const std::string refused = ChooseBlock(kCopied, read, "KEP").failure;
    EXPECT_EQ(refused.rfind("Cannot read " + kCopied +
                                ": its KEP block disagrees: the KEP block's covariance differs from the CAR "
                                "block's moved to KEP elements: (",
                            0),
              0u)
        << refused;
    // By default COM is sampled, which agrees with CAR.
    const Result<OrbitRead> chosen = ChooseBlock(kCopied, read, "");
    ASSERT_EQ(chosen.failure, "");
    EXPECT_EQ(chosen.value.origin.block, "COM");
    EXPECT_EQ(ChooseBlock(kCopied, read, "CAR").failure, "");
}

// A KEP block made from COM by the element sets' own conversions agrees;
// then with COM's tp moved by a day the default falls back to CAR, and
// a file of two blocks that disagree has none to sample.
TEST(BlockChoice, TheDefaultFallsBackToABlockThatAgrees) {
    Result<OrbitRead> read = ReadOrbitFile(kReal, false);
    ASSERT_EQ(read.failure, "");
    const OrbitBlock com = read.value.blocks[1];
    OrbitBlock kep = com;
    kep.label = "KEP";
    kep.orbit.set = ElementSet::kKeplerian;
    const Real epoch = com.orbit.epoch;
    kep.orbit.fit = ElementsOfState(ElementSet::kKeplerian,
                                    StateOfElements(ElementSet::kCometary, com.orbit.fit, epoch, kSunGM), epoch, kSunGM);
    const SixBySix j = ElementJacobian(ElementSet::kCometary, ElementSet::kKeplerian, com.orbit.fit, epoch, kSunGM);
    for (std::int32_t r = 1; r <= 7; ++r) {
        for (std::int32_t c = 1; c <= 7; ++c) {
            Real sum = 0.0L;
            for (std::int32_t k = 1; k <= 7; ++k) {
                for (std::int32_t l = 1; l <= 7; ++l) {
                    const Real jr = r <= 6 && k <= 6 ? j[static_cast<std::size_t>(r - 1)][static_cast<std::size_t>(k - 1)]
                                                     : (r == k ? 1.0L : 0.0L);
                    const Real jc = c <= 6 && l <= 6 ? j[static_cast<std::size_t>(c - 1)][static_cast<std::size_t>(l - 1)]
                                                     : (c == l ? 1.0L : 0.0L);
                    sum += jr * com.covariance(k, l) * jc;
                }
            }
            kep.covariance(r, c) = sum;
        }
    }
    EXPECT_EQ(BlockDisagreement(kep, com), "");

    read.value.blocks[1].orbit.fit[5] += 1.0L;  // COM's tp a day late
    read.value.blocks.push_back(kep);
    const Result<OrbitRead> chosen = ChooseBlock(kReal, read, "");
    ASSERT_EQ(chosen.failure, "");
    EXPECT_EQ(chosen.value.origin.block, "CAR");
    EXPECT_EQ(chosen.value.orbit.set, ElementSet::kCartesian);
    EXPECT_EQ(chosen.value.origin.note.rfind("the COM block is refused (the COM block's state lies ", 0), 0u)
        << chosen.value.origin.note;

    read.value.blocks.pop_back();
    EXPECT_EQ(ChooseBlock(kReal, read, "").failure.rfind("Cannot read " + kReal + ": no two of its blocks agree: ", 0),
              0u);
}

}  // namespace
