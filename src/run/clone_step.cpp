// One step of the clone loop, shared by the run and the clone-loop
// benchmark so that the benchmark times exactly what a run does.
#include "run/clone_step.hpp"

#include "elements/equinoctial.hpp"
#include "stats/clone_offset.hpp"
#include "stats/sigma_points.hpp"

namespace {

// The distance code and the Keplerian elements of the offsets d.
CloneValues CodeAndElements(const NominalOrbit& orbit, const ParamMatrix& normal, const ParamVector& d) {
    CloneValues clone;
    // 1. Squared distance under the normal matrix, distance code.
    clone.d2 = QuadraticForm(orbit.n, normal, d);
    DistanceCode(orbit.n, clone.d2, clone.code);
    // 2. The perturbed elements in Keplerian form.
    clone.elements = EquinoctialToKeplerian(orbit.a + d(1), orbit.h + d(2), orbit.k + d(3),
                                            orbit.p + d(4), orbit.q + d(5), orbit.lambda + d(6));
    return clone;
}

}  // namespace

CloneValues CloneStep(Generator& g, std::int64_t k, const NominalOrbit& orbit, const ParamMatrix& factor,
                      const ParamMatrix& normal, ParamVector& z, ParamVector& d) {
    CloneOffset(g, k, orbit.n, factor, z, d);
    return CodeAndElements(orbit, normal, d);
}

CloneValues SigmaStep(std::int64_t k, const NominalOrbit& orbit, const ParamMatrix& factor, Real scale,
                      const ParamMatrix& normal, ParamVector& d) {
    SigmaOffset(k, orbit.n, factor, scale, d);
    return CodeAndElements(orbit, normal, d);
}
