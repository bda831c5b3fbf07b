// One step of the clone loop, shared by the run and the clone-loop
// benchmark so that the benchmark times exactly what a run does.
#include "run/clone_step.hpp"

#include "elements/equinoctial.hpp"
#include "stats/clone_offset.hpp"

CloneValues CloneStep(Generator& g, std::int64_t k, const NominalOrbit& orbit, const ParamMatrix& factor,
                      const ParamMatrix& normal, ParamVector& z, ParamVector& d) {
    CloneValues clone;
    // 1. Offsets, squared distance under the normal matrix, distance code.
    CloneOffset(g, k, orbit.n, factor, z, d);
    const Real t = QuadraticForm(orbit.n, normal, d);
    DistanceCode(orbit.n, t, clone.code);
    // 2. The perturbed elements in Keplerian form.
    clone.elements = EquinoctialToKeplerian(orbit.a + d(1), orbit.h + d(2), orbit.k + d(3),
                                            orbit.p + d(4), orbit.q + d(5), orbit.lambda + d(6));
    return clone;
}
