// Seeding from a chosen number: the keyed generator on the stream of the
// orbit's designation, and the first clones it gives.
#include <cstdint>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "clonefile/clone_file.hpp"
#include "run/clone_step.hpp"
#include "stats/gaussian_source.hpp"
#include "stats/keyed_source.hpp"

namespace {

// The first clone of a six-parameter orbit drawn from the keyed generator
// with the seed and the designation: its two element lines as the clone
// file holds them.
std::string FirstClone(std::uint64_t seed, const std::string& designation) {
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
    generator.keyed = true;
    SeedKeyedSource(generator.keyedState, seed, DesignationHash(designation));
    const CloneValues clone = CloneStep(generator, 1, orbit, factor, normal, ElementForms::kWithKeplerian, z, d);
    const RecordTexts texts = CloneRecordTexts("s.KRN", orbit.H, 6, 1, clone.elements, clone.code, d);
    const RecordPieces pieces = PiecesOf(texts);
    return std::string(pieces[5]) + std::string(pieces[7]);
}

TEST(SeedFromNumberTest, SeedAndDesignationEachChooseTheStream) {
    EXPECT_EQ(FirstClone(12345, "433"), FirstClone(12345, "433"));
    // A thousand seeds, and a thousand designations under one seed, give
    // two thousand different clones.
    std::set<std::string> clones;
    for (std::uint64_t seed = 1; seed <= 1000; ++seed) {
        clones.insert(FirstClone(seed, "433"));
        clones.insert(FirstClone(1, "433_" + std::to_string(seed)));
    }
    EXPECT_EQ(clones.size(), 2000u);
}

}  // namespace
