// The state vectors of real orbits' clones against the invariants of the
// two-body problem: every clone of each real orbit file, converted from its
// equinoctial elements as a run converts it, keeps the energy, the angular
// momentum and the eccentricity vector that its Keplerian elements (the
// clone file's, by the other conversion) give.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "elements/cartesian.hpp"
#include "orbitfile/orbit_file.hpp"
#include "run/clone_step.hpp"
#include "stats/cholesky.hpp"
#include "stats/uniform_source.hpp"
#include "support/scratch_test.hpp"

namespace {

using CloneStates = ScratchDirectoryTest;

Real Rad(Real degrees) { return degrees * (3.14159265358979323846264338327950288L / 180.0L); }

struct Vec {
    Real x, y, z;
};
Vec Cross(const Vec& u, const Vec& v) {
    return {u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
}
Real Dot(const Vec& u, const Vec& v) { return u.x * v.x + u.y * v.y + u.z * v.z; }
Real Norm(const Vec& u) { return std::sqrt(Dot(u, u)); }
Real Distance(const Vec& u, const Vec& v) { return Norm({u.x - v.x, u.y - v.y, u.z - v.z}); }

// The largest relative misfit of the three invariants for one clone.
struct Misfit {
    Real energy = 0.0L, momentum = 0.0L, eccentricity = 0.0L;
};

Misfit Invariants(const KeplerianSet& set, const StateVector& s, Real gm) {
    const Vec r{s.x, s.y, s.z};
    const Vec v{s.xdot, s.ydot, s.zdot};
    const Real rn = Norm(r), v2 = Dot(v, v);
    // Vis-viva: v^2 / 2 - GM / r = -GM / (2a).
    const Real energy = -gm / (2.0L * set.a);
    // The angular momentum: sqrt(GM a (1 - e^2)) along the orbit's pole
    // (sin i sin node, -sin i cos node, cos i).
    const Real i = Rad(set.i), node = Rad(set.node), omega = Rad(set.omega);
    const Real hn = std::sqrt(gm * set.a * (1.0L - set.e * set.e));
    const Vec pole{std::sin(i) * std::sin(node), -std::sin(i) * std::cos(node), std::cos(i)};
    const Vec h{hn * pole.x, hn * pole.y, hn * pole.z};
    // The eccentricity vector, e toward the perihelion: the node's direction
    // turned by omega about the pole.
    const Vec toNode{std::cos(node), std::sin(node), 0.0L};
    const Vec across = Cross(pole, toNode);
    const Vec ev{set.e * (std::cos(omega) * toNode.x + std::sin(omega) * across.x),
                 set.e * (std::cos(omega) * toNode.y + std::sin(omega) * across.y),
                 set.e * (std::cos(omega) * toNode.z + std::sin(omega) * across.z)};
    const Real rv = Dot(r, v);
    const Vec evState{((v2 - gm / rn) * r.x - rv * v.x) / gm, ((v2 - gm / rn) * r.y - rv * v.y) / gm,
                      ((v2 - gm / rn) * r.z - rv * v.z) / gm};
    Misfit m;
    m.energy = std::fabs((v2 / 2.0L - gm / rn) - energy) / std::fabs(energy);
    m.momentum = Distance(Cross(r, v), h) / hn;
    m.eccentricity = Distance(evState, ev) / set.e;
    return m;
}

TEST_F(CloneStates, KeepTheTwoBodyInvariants) {
    const std::vector<std::string> files = {"orbits/433.eq0", "orbits/219071.eq1", "orbits/2015RN35.eq0",
                                            "orbits-labelled/99942.eq1"};
    constexpr int kClones = 2000;
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        Result<OrbitRead> read = ReadOrbitFile(std::string(ORBCLONE_TEST_DATA_DIR) + "/" + file);
        ASSERT_EQ(read.failure, "");
        const NominalOrbit& orbit = read.value.orbit;
        const ParamMatrix& normal = read.value.normal;
        ParamMatrix factor = MakeParamMatrix(orbit.n);
        ASSERT_EQ(CholDec(orbit.n, read.value.covariance, factor), 0);
        Generator g{};
        SeedUniformSource(g.uniform, 45296.789L);
        ParamVector z = MakeParamVector(orbit.n), d = MakeParamVector(orbit.n);
        Misfit worst;
        for (std::int64_t k = 0; k <= kClones; ++k) {
            const CloneValues clone = CloneStep(g, k, orbit, factor, normal, ElementForms::kWithKeplerian, z, d);
            const Misfit m = Invariants(clone.elements, EquinoctialToState(clone.equinoctial, kSunGM), kSunGM);
            worst.energy = std::fmax(worst.energy, m.energy);
            worst.momentum = std::fmax(worst.momentum, m.momentum);
            worst.eccentricity = std::fmax(worst.eccentricity, m.eccentricity);
        }
        EXPECT_LE(worst.energy, 1e-12L);
        EXPECT_LE(worst.momentum, 1e-12L);
        EXPECT_LE(worst.eccentricity, 1e-12L);
        std::printf("%s: worst relative misfit energy %.2e, momentum %.2e, eccentricity vector %.2e\n",
                    file.c_str(), static_cast<double>(worst.energy), static_cast<double>(worst.momentum),
                    static_cast<double>(worst.eccentricity));
    }
}

}  // namespace
