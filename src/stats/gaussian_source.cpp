// Normal deviates by the polar method.
#include "stats/gaussian_source.hpp"

#include <cmath>

namespace {

// The next uniform deviate of the generator's source.
Real NextUniform(Generator& g) {
    return g.keyed ? KeyedUniform(g.keyedState) : UniformSource(g.uniform);
}

// Draws points (v1, v2) until one lies strictly inside the unit disc,
// off the centre (r2 = 0 forces the first pass); returns its r2.
Real AcceptedPoint(Generator& g, Real& v1, Real& v2) {
    Real r2 = 0.0L;
    while (r2 <= 0.0L || r2 >= 1.0L) {
        v1 = 2.0L * NextUniform(g) - 1.0L;
        v2 = 2.0L * NextUniform(g) - 1.0L;
        r2 = v1 * v1 + v2 * v2;
    }
    return r2;
}

}  // namespace

/*
 * GaussianSource, how: both rejection tests are made on every pass, and f
 * is formed as written, the quotient before the square root; each order
 * fixes the rounding of the deviates.
 */
Real GaussianSource(Generator& g, Real scale) {
    GaussianState& st = g.gaussian;

    // A held deviate is returned with the scale of this call.
    if (st.spareHeld) {
        st.spareHeld = false;
        return st.spare * scale;
    }

    // 1 and 2. The next point accepted.
    Real v1 = 0.0L;
    Real v2 = 0.0L;
    const Real r2 = AcceptedPoint(g, v1, v2);
    // 3. The radial factor: -2 ln r^2, then / r^2, then the root.
    const Real f = std::sqrt((-2.0L * std::log(r2)) / r2);
    // 4. Hold the deviate of the first draw.
    st.spare = f * v1;
    st.spareHeld = true;
    // 5. Return the deviate of the second draw: v2 * scale, then * f.
    return (v2 * scale) * f;
}

/*
 * GaussianSkip, how: a held spare is one deviate; each further pair is a
 * point accepted as GaussianSource accepts it, its radial factor never
 * formed; an odd last deviate is drawn for real, so that the spare it
 * holds is the one GaussianSource would hold.
 */
void GaussianSkip(Generator& g, std::uint64_t count) {
    GaussianState& st = g.gaussian;
    if (count > 0 && st.spareHeld) {
        st.spareHeld = false;
        --count;
    }
    for (; count >= 2; count -= 2) {
        Real v1 = 0.0L;
        Real v2 = 0.0L;
        (void)AcceptedPoint(g, v1, v2);  // only the draws it makes matter
    }
    if (count == 1) {
        (void)GaussianSource(g, 1.0L);  // drawn for the spare it holds
    }
}
