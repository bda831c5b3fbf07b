// The nominal state of each sample of NEOCC and Find_Orb, as read and
// turned into a heliocentric state by the element sets' conversion,
// against an independent conversion of the file's own numbers.
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "elements/element_sets.hpp"
#include "orbitfile/orbit_file.hpp"

namespace {

const std::string kServices = std::string(ORBCLONE_TEST_DATA_DIR) + "/orbits-services/";

// The expected states were worked out once with mpmath at 40 digits from
// the numbers of each file: for the Keplerian files Kepler's equation
// solved by findroot, the perifocal state rotated by the node, the
// inclination and the argument of perihelion, GM = 0.01720209895^2; for
// covar.json its state_vect as written.
TEST(ServiceStates, TheNominalStateAgreesWithAnIndependentConversion) {
    const struct {
        std::string file;
        Real state[6];
    } cases[] = {
        {"99942.ke1",
         {-0.07852650344382862177051L, -0.8197480528655835803375L, 0.04189395800656889317911L,
          0.01987510249182973022739L, 0.001322088126090602359969L, 0.0003994958359917142257396L}},
        {"2023BU.ke1",
         {0.2417743386599213229651L, -1.195054771369839481839L, 0.03193269331474970718894L,
          0.01455339756066385381835L, 0.002293535163166289429006L, -0.0008625862162819327860016L}},
        {"covar.json",
         {1.68974064566146742L, 0.650169428520667614L, -0.00202707555933751005L, -0.0114750561928038571L,
          0.00864577773850499706L, 3.57078337832880674e-05L}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const Result<OrbitRead> read = ReadOrbitFile(kServices + c.file, false);
        ASSERT_EQ(read.failure, "");
        const NominalOrbit& orbit = read.value.orbit;
        const StateVector got = StateOfElements(orbit.set, orbit.fit, orbit.epoch, kSunGM);
        const Real position[3] = {got.x, got.y, got.z};
        const Real velocity[3] = {got.xdot, got.ydot, got.zdot};
        // Each component within 1e-12 of its vector's length.
        const Real r = std::hypot(c.state[0], c.state[1], c.state[2]);
        const Real v = std::hypot(c.state[3], c.state[4], c.state[5]);
        for (int k = 0; k < 3; ++k) {
            EXPECT_LE(std::fabs(position[k] - c.state[k]), 1e-12L * r) << k;
            EXPECT_LE(std::fabs(velocity[k] - c.state[k + 3]), 1e-12L * v) << k;
        }
    }
}

}  // namespace
