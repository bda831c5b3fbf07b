// Keplerian elements to a state vector and to cometary elements.
#include "elements/cartesian.hpp"

#include <cmath>
#include <limits>

#include "elements/equinoctial.hpp"

namespace {

constexpr Real kNaN = std::numeric_limits<Real>::quiet_NaN();

// Degrees to radians, by division by the degree factor as the equinoctial
// conversion does.
Real Radians(Real degrees) { return degrees / kDegreesPerRadian; }

// x reduced to [0, 360) degrees.
Real Degrees0To360(Real x) {
    Real r = fmodl(x, 360.0L);
    if (r < 0.0L) {
        r += 360.0L;
    }
    // -1e-30 + 360 rounds to 360.
    return r >= 360.0L ? 0.0L : r;
}

bool IsEllipse(const KeplerianSet& set) {
    return set.e >= 0.0L && set.e < 1.0L && set.a > 0.0L;
}

}  // namespace

Real EccentricAnomaly(Real M, Real e) {
    if (!(e >= 0.0L && e < 1.0L)) {
        return kNaN;
    }
    // M in (-pi, pi]: the start E0 = M + 0.85 e sign(M) lies beyond the
    // root on the side Newton's steps come down from.
    const Real m = remainderl(M, 2.0L * kPi);
    Real E = m + 0.85L * e * (m < 0.0L ? -1.0L : 1.0L);
    for (int step = 0; step < 64; ++step) {
        const Real f = E - e * sinl(E) - m;
        const Real next = E - f / (1.0L - e * cosl(E));
        if (next == E) {
            break;
        }
        E = next;
    }
    return E;
}

StateVector KeplerianToState(const KeplerianSet& set, Real gm) {
    StateVector s;
    if (!IsEllipse(set)) {
        s = {kNaN, kNaN, kNaN, kNaN, kNaN, kNaN};
        return s;
    }
    const Real a = set.a;
    const Real e = set.e;

    // 1. The position and velocity in the orbit's plane, x toward the
    //    perihelion.
    const Real E = EccentricAnomaly(Radians(set.M), e);
    const Real cosE = cosl(E);
    const Real sinE = sinl(E);
    const Real root = sqrtl((1.0L - e) * (1.0L + e));
    const Real px = a * (cosE - e);
    const Real py = a * root * sinE;
    const Real rate = sqrtl(gm * a) / (a * (1.0L - e * cosE));  // a dE/dt
    const Real vx = -rate * sinE;
    const Real vy = rate * root * cosE;

    // 2. Rotated by omega, i and the node: P toward the perihelion, Q a
    //    quarter turn ahead in the plane.
    const Real cw = cosl(Radians(set.omega)), sw = sinl(Radians(set.omega));
    const Real cn = cosl(Radians(set.node)), sn = sinl(Radians(set.node));
    const Real ci = cosl(Radians(set.i)), si = sinl(Radians(set.i));
    const Real P[3] = {cw * cn - sw * sn * ci, cw * sn + sw * cn * ci, sw * si};
    const Real Q[3] = {-sw * cn - cw * sn * ci, -sw * sn + cw * cn * ci, cw * si};
    s.x = px * P[0] + py * Q[0];
    s.y = px * P[1] + py * Q[1];
    s.z = px * P[2] + py * Q[2];
    s.xdot = vx * P[0] + vy * Q[0];
    s.ydot = vx * P[1] + vy * Q[1];
    s.zdot = vx * P[2] + vy * Q[2];
    return s;
}

CometarySet KeplerianToCometary(const KeplerianSet& set, Real epoch, Real gm) {
    CometarySet c;
    c.q = set.a * (1.0L - set.e);
    c.e = set.e;
    c.i = set.i;
    c.node = Degrees0To360(set.node);
    c.argPeri = Degrees0To360(set.omega);
    if (!IsEllipse(set)) {
        c.tPeri = kNaN;
        return c;
    }
    // The mean anomaly in [-180, 180): the passage nearest the epoch, the
    // one before it at exactly half a turn.
    Real m = Degrees0To360(set.M);
    if (m >= 180.0L) {
        m -= 360.0L;
    }
    const Real meanMotion = sqrtl(gm / (set.a * set.a * set.a));  // radians / day
    c.tPeri = epoch - Radians(m) / meanMotion;
    return c;
}
