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

// The sine and cosine of x (radians, |x| far below 2^63) from the
// processor's own FSINCOS.  The C libraries' sinl and cosl differ between
// the builds in their last bits (tens of units in the last place between
// glibc and the Windows runtime), so a table would not be the same bytes on
// both; the instruction gives the same bits wherever it runs, and its
// error for |x| up to a few turns stays within a few units of 2^-64 of 1.
void SinCos(Real x, Real& sine, Real& cosine) {
    __asm__("fsincos" : "=t"(cosine), "=u"(sine) : "0"(x));
}

// x reduced to (-pi, pi] radians, by fmodl, which is exact.  fmodl gives
// x itself when |x| is under a turn, as the elements' angles almost always
// are, and is called only beyond that: the call is the dearer part of the
// reduction.
Real Turn(Real x) {
    const Real twoPi = 2.0L * kPi;
    Real r = fabsl(x) < twoPi ? x : fmodl(x, twoPi);
    if (r > kPi) {
        r -= twoPi;
    } else if (r <= -kPi) {
        r += twoPi;
    }
    return r;
}

// x reduced to [0, 360) degrees (fmodl only beyond a turn, as in Turn).
Real Degrees0To360(Real x) {
    Real r = fabsl(x) < 360.0L ? x : fmodl(x, 360.0L);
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
    Real sinE, cosE;
    return EccentricAnomalyWithSinCos(M, e, sinE, cosE);
}

Real EccentricAnomalyWithSinCos(Real M, Real e, Real& sinE, Real& cosE) {
    const Real nan = kNaN;
    if (!(e >= 0.0L && e < 1.0L)) {
        sinE = cosE = nan;
        return nan;
    }
    // M in (-pi, pi]: the start E0 = M + 0.85 e sign(M) lies beyond the
    // root on the side Newton's steps come down from.
    const Real m = Turn(M);
    Real E = m + 0.85L * e * (m < 0.0L ? -1.0L : 1.0L);
    for (int count = 0; count < 64; ++count) {
        SinCos(E, sinE, cosE);
        const Real slope = 1.0L - e * cosE;
        const Real step = (E - e * sinE - m) / slope;
        E -= step;
        // The error after a step is about e step^2 / (2 slope); once that
        // is under 2^-67 the root is found to the last bit, and the sine
        // and cosine are carried over the step (to its cube, far below the
        // last bit) instead of taken anew.
        if (e * step * step <= 0x1p-66L * slope) {
            const Real s = sinE, c = cosE, half = 0.5L * step * step;
            sinE = s - c * step - s * half;
            cosE = c + s * step - c * half;
            break;
        }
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
    Real sinE, cosE;
    EccentricAnomalyWithSinCos(Radians(set.M), e, sinE, cosE);
    const Real root = sqrtl((1.0L - e) * (1.0L + e));
    const Real px = a * (cosE - e);
    const Real py = a * root * sinE;
    const Real rate = sqrtl(gm * a) / (a * (1.0L - e * cosE));  // a dE/dt
    const Real vx = -rate * sinE;
    const Real vy = rate * root * cosE;

    // 2. Rotated by omega, i and the node: P toward the perihelion, Q a
    //    quarter turn ahead in the plane.
    Real sw, cw, sn, cn, si, ci;
    SinCos(Turn(Radians(set.omega)), sw, cw);
    SinCos(Turn(Radians(set.node)), sn, cn);
    SinCos(Turn(Radians(set.i)), si, ci);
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
