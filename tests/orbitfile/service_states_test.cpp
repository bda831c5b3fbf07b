// The nominal state of each sample of the services, as read and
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
// covar.json its state_vect as written; for the cometary fits of SBDB and
// mpc_orb.json the same from a = q / (1 - e) and M = n (epoch - tp), at 50
// digits, the hyperbolic form e sinh H - H = M for C/2024 A1.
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
        // At the covariance's epoch JD 2452655.5, from covariance.elements.
        {"54509.json",
         {0.4595740490028885081918337L, 1.013496077685651072857824L, 0.02107483572028510895593349L,
          -0.01496922144050593151390506L, 0.003398365045999989264799083L, -0.0004464174671117185685017099L}},
        {"C_2024_A1.json",
         {-1.490538178927481048497883L, 3.450865894542900788273094L, -1.030408501518859650719371L,
          -0.0000177846137848991839311606L, 0.002538602614302961090494055L, 0.01206462873152495918638417L}},
        // The default block, COM, at MJD 60000.
        {"2012HN13_mpcorb_yarkovski.json",
         {0.4006372546976300258905773L, 1.72530013679899229964572L, -0.1209281905197882087758979L,
          -0.01023165910718517286823617L, 0.004296142465767728679863891L, -0.0003499297614354911256998322L}},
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
