// Equinoctial elements to a state vector, Keplerian elements to cometary
// elements.
#include "elements/cartesian.hpp"

#include <cmath>
#include <limits>

#include "elements/equinoctial.hpp"

namespace {

constexpr Real kNaN = std::numeric_limits<Real>::quiet_NaN();

// Degrees to radians, by division by the degree factor as the equinoctial
// conversion does.
Real Radians(Real degrees) { return degrees / kDegreesPerRadian; }

bool IsEllipse(const KeplerianSet& set) {
    return set.e >= 0.0L && set.e < 1.0L && set.a > 0.0L;
}

}  // namespace

// The sine and cosine of x (radians, |x| far below 2^63) from the
// processor's own FSINCOS.  The C libraries' sinl and cosl differ between
// the builds in their last bits (tens of units in the last place between
// glibc and the Windows runtime), so a table would not be the same bytes on
// both; the instruction gives the same bits wherever it runs, and its
// error for |x| up to a few turns stays within a few units of 2^-64 of 1.
void SinCos(Real x, Real& sine, Real& cosine) {
    __asm__("fsincos" : "=t"(cosine), "=u"(sine) : "0"(x));
}

Real HalfTurnRadians(Real x) {
    const Real twoPi = 2.0L * kPi;
    Real r = fabsl(x) < twoPi ? x : fmodl(x, twoPi);
    if (r > kPi) {
        r -= twoPi;
    } else if (r <= -kPi) {
        r += twoPi;
    }
    return r;
}

// fmodl only beyond a turn, as in HalfTurnRadians.
Real Degrees0To360(Real x) {
    Real r = fabsl(x) < 360.0L ? x : fmodl(x, 360.0L);
    if (r < 0.0L) {
        r += 360.0L;
    }
    // -1e-30 + 360 rounds to 360.
    return r >= 360.0L ? 0.0L : r;
}

Real EccentricLongitude(Real lambda, Real h, Real k, Real& sinF, Real& cosF) {
    const Real e = sqrtl(h * h + k * k);
    if (!(e < 1.0L)) {
        sinF = cosF = kNaN;
        return kNaN;
    }
    // 1. lambda in (-pi, pi].  With F = E + varpi the equation is Kepler's
    //    E - e sin E = M for M = lambda - varpi.
    const Real l = HalfTurnRadians(lambda);
    // 2. The start E0 = M + 0.85 e sign(M), M taken in (-pi, pi], lies
    //    beyond the root on the side Newton's steps come down from.  The
    //    sign of M there is that of e sin M = k sin lambda - h cos lambda.
    Real sinL, cosL;
    SinCos(l, sinL, cosL);
    Real F = l + 0.85L * e * (k * sinL - h * cosL < 0.0L ? -1.0L : 1.0L);
    // 3. Newton's steps.
    for (int count = 0; count < 64; ++count) {
        SinCos(F, sinF, cosF);
        const Real slope = 1.0L - k * cosF - h * sinF;
        const Real step = (F - k * sinF + h * cosF - l) / slope;
        F -= step;
        // The error after a step is about e step^2 / (2 slope); once that
        // is under 2^-67 the root is found to the last bit, and the sine
        // and cosine are carried over the step (to its cube, far below the
        // last bit) instead of taken anew.
        if (e * step * step <= 0x1p-66L * slope) {
            const Real s = sinF, c = cosF, half = 0.5L * step * step;
            sinF = s - c * step - s * half;
            cosF = c + s * step - c * half;
            break;
        }
    }
    return F;
}

StateVector EquinoctialToState(const EquinoctialSet& set, Real gm) {
    StateVector s = {kNaN, kNaN, kNaN, kNaN, kNaN, kNaN};
    const Real a = set.a, h = set.h, k = set.k, p = set.p, q = set.q;
    // 1. The position and velocity on the axes f and g of the orbit's
    //    plane: f lies the node's longitude back from the ascending node,
    //    g a quarter turn ahead of it (f = x and g = y when i = 0), and
    //    the longitudes varpi, lambda and F count from f.  No F (NaN)
    //    for e >= 1: not an ellipse.
    Real sinF, cosF;
    if (!(a > 0.0L) || std::isnan(EccentricLongitude(Radians(set.lambda), h, k, sinF, cosF))) {
        return s;
    }
    const Real beta = 1.0L / (1.0L + sqrtl(1.0L - h * h - k * k));
    const Real hk = h * k * beta, hh = 1.0L - h * h * beta, kk = 1.0L - k * k * beta;
    const Real X = a * (hh * cosF + hk * sinF - k);
    const Real Y = a * (kk * sinF + hk * cosF - h);
    const Real rate = sqrtl(gm * a) / (a * (1.0L - k * cosF - h * sinF));  // a dF/dt = n a^2 / r
    const Real Xdot = rate * (hk * cosF - hh * sinF);
    const Real Ydot = rate * (kk * cosF - hk * sinF);

    // 2. f and g in the frame of the elements, from p and q alone.
    const Real pp = p * p, qq = q * q, w = 1.0L / (1.0L + pp + qq);
    const Real f[3] = {(1.0L - pp + qq) * w, 2.0L * p * q * w, -2.0L * p * w};
    const Real g[3] = {2.0L * p * q * w, (1.0L + pp - qq) * w, 2.0L * q * w};
    s.x = X * f[0] + Y * g[0];
    s.y = X * f[1] + Y * g[1];
    s.z = X * f[2] + Y * g[2];
    s.xdot = Xdot * f[0] + Ydot * g[0];
    s.ydot = Xdot * f[1] + Ydot * g[1];
    s.zdot = Xdot * f[2] + Ydot * g[2];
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
