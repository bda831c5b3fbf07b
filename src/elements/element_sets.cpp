// Every element set of a fit to the heliocentric state and back.
//
// The Keplerian and cometary sets meet the state through one form that
// holds for ellipses, parabolas and hyperbolas alike: the universal
// anomaly chi of the two-body problem, counted from the perihelion, with
// the Stumpff functions c2 and c3 of z = alpha chi^2 (alpha = 1 / a =
// (1 - e) / q).  Kepler's equation reads
//     sqrt(GM) (t - tp) = q chi + e chi^3 c3(z),
// the distance r = q + e chi^2 c2(z), and nothing divides by 1 - e, so q
// and tp stay regular as e passes through 1.  Angles are taken by FSINCOS
// and atan2l, logarithms by logl and exponentials by the processor's
// F2XM1: the same bits in both builds.
#include "elements/element_sets.hpp"

#include <cmath>
#include <cstddef>
#include <limits>

#include "common/extended_exp.hpp"
#include "elements/equinoctial.hpp"

namespace {

constexpr Real kNaN = std::numeric_limits<Real>::quiet_NaN();

StateVector NaNState() { return {kNaN, kNaN, kNaN, kNaN, kNaN, kNaN}; }

SixElements NaNElements() { return {kNaN, kNaN, kNaN, kNaN, kNaN, kNaN}; }

Real Radians(Real degrees) { return degrees / kDegreesPerRadian; }

Real Degrees(Real radians) { return radians * kDegreesPerRadian; }

// The cube root of x > 0, as an upper start for Newton's steps (a few eps
// above the root, never below it).
Real CubeRootAbove(Real x) { return ExtendedExp(logl(x) / 3.0L) * (1.0L + 0x1p-50L); }

/*
 * Stumpff: c2(z) = (1 - cos sqrt z) / z and c3(z) = (sqrt z - sin sqrt z)
 * / z^(3/2), continued to z <= 0 (c2(0) = 1/2, c3(0) = 1/6).
 *
 * Notes: |z| <= 10 (every ellipse, |E| <= pi, and hyperbolas with |H| up
 * to 3.16) by the series, nested from the 18th term, whose truncation
 * lies below 1e-24; beyond, the closed forms, whose subtractions lose no
 * more than two bits there.
 */
void Stumpff(Real z, Real &c2, Real &c3) {
    if (fabsl(z) <= 10.0L) {
        Real t2 = 1.0L, t3 = 1.0L;
        for (int j = 18; j >= 1; --j) {
            const Real twoJ = 2.0L * static_cast<Real>(j);
            t2 = 1.0L - z / ((twoJ + 1.0L) * (twoJ + 2.0L)) * t2;
            t3 = 1.0L - z / ((twoJ + 2.0L) * (twoJ + 3.0L)) * t3;
        }
        c2 = t2 / 2.0L;
        c3 = t3 / 6.0L;
        return;
    }
    if (z > 0.0L) {
        const Real s = sqrtl(z);
        Real sine, cosine;
        SinCos(s, sine, cosine);
        c2 = (1.0L - cosine) / z;
        c3 = (s - sine) / (z * s);
        return;
    }
    const Real s = sqrtl(-z), grow = ExtendedExp(s);
    const Real cosh = (grow + 1.0L / grow) / 2.0L, sinh = (grow - 1.0L / grow) / 2.0L;
    c2 = (cosh - 1.0L) / -z;
    c3 = (sinh - s) / (-z * s);
}

// The conic of one orbit: perihelion distance q, eccentricity e, alpha =
// (1 - e) / q, and the orientation: inclination, node, argument of
// perihelion (radians).
struct Conic {
    Real q = 0.0L, e = 0.0L, alpha = 0.0L;
    Real i = 0.0L, node = 0.0L, argPeri = 0.0L;
};

// tau = sqrt(GM) (t - tp) of the universal anomaly chi.
Real TimeOfAnomaly(const Conic &c, Real chi) {
    Real c2, c3;
    Stumpff(c.alpha * chi * chi, c2, c3);
    return c.q * chi + c.e * chi * chi * chi * c3;
}

/*
 * AnomalyOfTime: the root chi of Kepler's equation q chi + e chi^3 c3 =
 * tau.
 *
 * Given:   c    the conic
 *          tau  sqrt(GM) (t - tp); for an ellipse within half a period
 * Returns: chi, of tau's sign.
 * Notes:   the left side is odd in chi and, for chi >= 0 (and |E| <= pi on
 *          an ellipse), increasing and convex, so Newton's steps from a
 *          start above the root come down to it without overshooting;
 *          they stop when a step no longer goes down.  The start is the
 *          least of three bounds: tau / q (the cubic term is not
 *          negative), the cube root of tau / (e min c3) and, for an
 *          ellipse, E = min(M + e, pi).
 */
Real AnomalyOfTime(const Conic &c, Real tau) {
    const Real t = fabsl(tau);
    if (t == 0.0L) {
        return 0.0L;
    }
    Real chi = t / c.q;
    if (c.e > 0.0L) {
        // c3 >= 1/6 off the ellipse, >= 1 / pi^2 on it for |E| <= pi.
        const Real leastC3 = c.alpha > 0.0L ? 1.0L / (kPi * kPi) : 1.0L / 6.0L;
        chi = fminl(chi, CubeRootAbove(t / (c.e * leastC3)));
    }
    if (c.alpha > 0.0L) {
        const Real root = sqrtl(c.alpha);
        const Real M = t * root * root * root;
        chi = fminl(chi, fminl(M + c.e, kPi) / root);
    }
    for (int count = 0; count < 200; ++count) {
        const Real z = c.alpha * chi * chi;
        Real c2, c3;
        Stumpff(z, c2, c3);
        const Real f = c.q * chi + c.e * chi * chi * chi * c3 - t;
        const Real slope = c.q + c.e * chi * chi * c2;  // the distance r
        const Real next = chi - f / slope;
        if (!(next < chi)) {
            break;
        }
        chi = next;
    }
    return tau < 0.0L ? -chi : chi;
}

// The unit vectors toward the ascending node (n) and a quarter turn
// ahead of it in the orbit's plane (m).
void PlaneAxes(Real i, Real node, Real n[3], Real m[3]) {
    Real si, ci, sn, cn;
    SinCos(i, si, ci);
    SinCos(node, sn, cn);
    n[0] = cn;
    n[1] = sn;
    n[2] = 0.0L;
    m[0] = -ci * sn;
    m[1] = ci * cn;
    m[2] = si;
}

// The state at universal anomaly chi on the conic.
StateVector StateOfAnomaly(const Conic &c, Real chi, Real gm) {
    const Real z = c.alpha * chi * chi;
    Real c2, c3;
    Stumpff(z, c2, c3);
    const Real c1 = 1.0L - z * c3, c0 = 1.0L - z * c2;
    const Real chi2c2 = chi * chi * c2;
    const Real r = c.q + c.e * chi2c2;
    const Real rootMu = sqrtl(gm), rootP = sqrtl(c.q * (1.0L + c.e));
    // Perifocal: P toward the perihelion, Q a quarter turn ahead.
    const Real xp = c.q - chi2c2, yp = chi * c1 * rootP;
    const Real vxp = -rootMu * chi * c1 / r, vyp = c0 * rootMu * rootP / r;
    Real n[3], m[3];
    PlaneAxes(c.i, c.node, n, m);
    Real sw, cw;
    SinCos(c.argPeri, sw, cw);
    Real P[3], Q[3];
    for (int j = 0; j < 3; ++j) {
        P[j] = cw * n[j] + sw * m[j];
        Q[j] = -sw * n[j] + cw * m[j];
    }
    StateVector s;
    s.x = xp * P[0] + yp * Q[0];
    s.y = xp * P[1] + yp * Q[1];
    s.z = xp * P[2] + yp * Q[2];
    s.xdot = vxp * P[0] + vyp * Q[0];
    s.ydot = vxp * P[1] + vyp * Q[1];
    s.zdot = vxp * P[2] + vyp * Q[2];
    return s;
}

// atanh(b) for |b| < 1: its series below 1/4 (terms b^(2k) / (2k + 1),
// nested from the 20th), the logarithm beyond.
Real Atanh(Real b) {
    if (fabsl(b) < 0.25L) {
        const Real b2 = b * b;
        Real t = 0.0L;
        for (int k = 20; k >= 1; --k) {
            t = b2 * (1.0L / static_cast<Real>(2 * k + 1) + t);
        }
        return b * (1.0L + t);
    }
    return 0.5L * logl((1.0L + b) / (1.0L - b));
}

// The universal anomaly of the true anomaly nu (radians, (-pi, pi]):
// by the half angles, tan(E/2) = sqrt((1 - e) / (1 + e)) tan(nu/2) with
// chi = E sqrt(a) on an ellipse, tanh(H/2) likewise with chi = H sqrt(-a)
// on a hyperbola, chi = sqrt(2q) tan(nu/2) on the parabola.
Real AnomalyOfTrue(const Conic &c, Real nu) {
    Real s, co;
    SinCos(nu / 2.0L, s, co);
    if (c.alpha > 0.0L) {
        const Real E = 2.0L * atan2l(sqrtl(1.0L - c.e) * s, sqrtl(1.0L + c.e) * co);
        return E / sqrtl(c.alpha);
    }
    if (c.alpha == 0.0L) {
        return sqrtl(2.0L * c.q) * s / co;
    }
    const Real b = sqrtl((c.e - 1.0L) / (c.e + 1.0L)) * s / co;
    return 2.0L * Atanh(b) / sqrtl(-c.alpha);
}

/*
 * ConicOfState: the conic and the universal anomaly of a state.
 *
 * Given:   s   position and velocity
 *          gm  GM
 * Returned: c    q, e, alpha and the angles; the node is 0 for an orbit
 *                in the reference plane, the argument of perihelion 0 for
 *                a circle
 *           chi  the universal anomaly of the state
 * Notes:   the angles are built back into axes by the same FSINCOS as the
 *          way out, and the true anomaly is the angle from the
 *          perihelion's direction to the position's in those axes, so
 *          that the two ways agree even where e or i is zero and the
 *          angles are only noise.
 */
void ConicOfState(const StateVector &s, Real gm, Conic &c, Real &chi) {
    const Real r[3] = {s.x, s.y, s.z}, v[3] = {s.xdot, s.ydot, s.zdot};
    const Real h[3] = {r[1] * v[2] - r[2] * v[1], r[2] * v[0] - r[0] * v[2], r[0] * v[1] - r[1] * v[0]};
    const Real across = sqrtl(h[0] * h[0] + h[1] * h[1]);
    const Real h2 = across * across + h[2] * h[2];
    const Real rLength = sqrtl(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
    // The eccentricity vector (v x h) / GM - r / |r|.
    const Real vh[3] = {v[1] * h[2] - v[2] * h[1], v[2] * h[0] - v[0] * h[2], v[0] * h[1] - v[1] * h[0]};
    Real ev[3];
    for (int j = 0; j < 3; ++j) {
        ev[j] = vh[j] / gm - r[j] / rLength;
    }
    c.e = sqrtl(ev[0] * ev[0] + ev[1] * ev[1] + ev[2] * ev[2]);
    c.q = h2 / gm / (1.0L + c.e);
    c.alpha = (1.0L - c.e) / c.q;
    c.i = atan2l(across, h[2]);
    c.node = h[0] == 0.0L && h[1] == 0.0L ? 0.0L : atan2l(h[0], -h[1]);
    Real n[3], m[3];
    PlaneAxes(c.i, c.node, n, m);
    const Real en = ev[0] * n[0] + ev[1] * n[1] + ev[2] * n[2];
    const Real em = ev[0] * m[0] + ev[1] * m[1] + ev[2] * m[2];
    c.argPeri = en == 0.0L && em == 0.0L ? 0.0L : atan2l(em, en);
    const Real rn = r[0] * n[0] + r[1] * n[1] + r[2] * n[2];
    const Real rm = r[0] * m[0] + r[1] * m[1] + r[2] * m[2];
    chi = AnomalyOfTrue(c, HalfTurnRadians(atan2l(rm, rn) - c.argPeri));
}

// tau of an ellipse moved by whole periods into half a period of the
// perihelion; a hyperbola's as it is.
Real NearestPassage(const Conic &c, Real tau) {
    if (!(c.alpha > 0.0L)) {
        return tau;
    }
    const Real root = sqrtl(c.alpha),
               scale = root * root * root;  // M = tau alpha^(3/2)
    const Real M = tau * scale;
    return fabsl(M) <= kPi ? tau : HalfTurnRadians(M) / scale;
}

// The conic of a cometary or Keplerian set, and its tau at the epoch; false
// for elements of no orbit.
bool ConicOfElements(ElementSet set, const SixElements &el, Real epoch, Real gm, Conic &c, Real &tau) {
    c.e = el[1];
    c.i = Radians(el[2]);
    c.node = Radians(Degrees0To360(el[3]));
    c.argPeri = Radians(Degrees0To360(el[4]));
    if (!(c.e >= 0.0L)) {
        return false;
    }
    if (set == ElementSet::kCometary) {
        c.q = el[0];
        if (!(c.q > 0.0L)) {
            return false;
        }
        c.alpha = (1.0L - c.e) / c.q;
        tau = NearestPassage(c, sqrtl(gm) * (epoch - el[5]));
        return std::isfinite(tau);
    }
    const Real a = el[0];
    if (!(c.e < 1.0L ? a > 0.0L : c.e > 1.0L && a < 0.0L)) {
        return false;
    }
    c.q = a * (1.0L - c.e);
    c.alpha = 1.0L / a;
    const Real root = sqrtl(fabsl(c.alpha));
    const Real M = Radians(c.e < 1.0L ? HalfTurnDegrees(el[5]) : el[5]);
    tau = M / (root * root * root);
    return std::isfinite(tau);
}

// The equinoctial elements of a state (ellipses only, NaN else), without
// angles: p and q from the plane's normal, h and k from the eccentricity
// vector on the plane's axes f and g, lambda from the eccentric longitude.
SixElements EquinoctialOfState(const StateVector &s, Real gm) {
    const Real r[3] = {s.x, s.y, s.z}, v[3] = {s.xdot, s.ydot, s.zdot};
    const Real hv[3] = {r[1] * v[2] - r[2] * v[1], r[2] * v[0] - r[0] * v[2], r[0] * v[1] - r[1] * v[0]};
    const Real h2 = hv[0] * hv[0] + hv[1] * hv[1] + hv[2] * hv[2], hl = sqrtl(h2);
    const Real rLength = sqrtl(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
    const Real p = hv[0] / (hl + hv[2]), q = -hv[1] / (hl + hv[2]);
    const Real pp = p * p, qq = q * q, w = 1.0L / (1.0L + pp + qq);
    const Real f[3] = {(1.0L - pp + qq) * w, 2.0L * p * q * w, -2.0L * p * w};
    const Real g[3] = {2.0L * p * q * w, (1.0L + pp - qq) * w, 2.0L * q * w};
    const Real vh[3] = {v[1] * hv[2] - v[2] * hv[1], v[2] * hv[0] - v[0] * hv[2], v[0] * hv[1] - v[1] * hv[0]};
    Real ev[3];
    for (int j = 0; j < 3; ++j) {
        ev[j] = vh[j] / gm - r[j] / rLength;
    }
    const Real k = ev[0] * f[0] + ev[1] * f[1] + ev[2] * f[2];
    const Real h = ev[0] * g[0] + ev[1] * g[1] + ev[2] * g[2];
    const Real oneLess = 1.0L - h * h - k * k;
    if (!(oneLess > 0.0L) || !(hl + hv[2] > 0.0L)) {
        return NaNElements();
    }
    const Real a = h2 / gm / oneLess;
    // X / a + k and Y / a + h are [[hh, hk], [hk, kk]] (cos F, sin F), a
    // matrix whose determinant is sqrt(1 - h^2 - k^2).
    const Real root = sqrtl(oneLess), beta = 1.0L / (1.0L + root);
    const Real hk = h * k * beta, hh = 1.0L - h * h * beta, kk = 1.0L - k * k * beta;
    const Real X = (r[0] * f[0] + r[1] * f[1] + r[2] * f[2]) / a + k;
    const Real Y = (r[0] * g[0] + r[1] * g[1] + r[2] * g[2]) / a + h;
    const Real cosF = (kk * X - hk * Y) / root, sinF = (hh * Y - hk * X) / root;
    const Real F = atan2l(sinF, cosF);
    const Real lambda = F - k * sinF + h * cosF;
    return {a, h, k, p, q, HalfTurnDegrees(Degrees(lambda))};
}

bool IsAngle(ElementSet set, std::size_t index) {
    switch (set) {
        case ElementSet::kEquinoctial: return index == 5;
        case ElementSet::kKeplerian: return index >= 2;
        case ElementSet::kCometary: return index >= 2 && index <= 4;
        case ElementSet::kCartesian: return false;
    }
    return false;
}

}  // namespace

StateVector StateOfElements(ElementSet set, const SixElements &elements, Real epoch, Real gm) {
    if (set == ElementSet::kEquinoctial) {
        return EquinoctialToState({elements[0], elements[1], elements[2], elements[3], elements[4], elements[5]}, gm);
    }
    if (set == ElementSet::kCartesian) {
        return {elements[0], elements[1], elements[2], elements[3], elements[4], elements[5]};
    }
    Conic c;
    Real tau = 0.0L;
    if (!ConicOfElements(set, elements, epoch, gm, c, tau)) {
        return NaNState();
    }
    return StateOfAnomaly(c, AnomalyOfTime(c, tau), gm);
}

SixElements ElementsOfState(ElementSet set, const StateVector &state, Real epoch, Real gm) {
    switch (set) {
        case ElementSet::kCartesian: return {state.x, state.y, state.z, state.xdot, state.ydot, state.zdot};
        case ElementSet::kEquinoctial: return EquinoctialOfState(state, gm);
        case ElementSet::kKeplerian:
        case ElementSet::kCometary: break;
    }
    Conic c;
    Real chi = 0.0L;
    ConicOfState(state, gm, c, chi);
    const Real i = Degrees(c.i), node = Degrees0To360(Degrees(c.node));
    const Real argPeri = Degrees0To360(Degrees(c.argPeri));
    const Real tau = TimeOfAnomaly(c, chi);
    if (set == ElementSet::kCometary) {
        return {c.q, c.e, i, node, argPeri, epoch - tau / sqrtl(gm)};
    }
    if (c.e == 1.0L) {
        return NaNElements();  // a parabola has no semi-major axis
    }
    const Real root = sqrtl(fabsl(c.alpha));
    const Real M = Degrees(tau * root * root * root);
    return {c.q / (1.0L - c.e), c.e, i, node, argPeri, c.e < 1.0L ? HalfTurnDegrees(M) : M};
}

KeplerianSet KeplerianOf(ElementSet set, const SixElements &elements, Real epoch, Real gm) {
    switch (set) {
        case ElementSet::kEquinoctial:
            return EquinoctialToKeplerian(elements[0], elements[1], elements[2], elements[3], elements[4], elements[5]);
        case ElementSet::kKeplerian:
            return {elements[1], elements[2], elements[4], elements[3], elements[0], elements[5]};
        case ElementSet::kCometary: {
            const Real q = elements[0], e = elements[1];
            const Real a = q / (1.0L - e);
            const Real M = Degrees(sqrtl(gm / fabsl(a * a * a)) * (epoch - elements[5]));
            return {e, elements[2], elements[4], elements[3], a, e < 1.0L ? HalfTurnDegrees(M) : M};
        }
        case ElementSet::kCartesian: break;
    }
    const SixElements k = ElementsOfState(ElementSet::kKeplerian, StateOfElements(set, elements, epoch, gm), epoch, gm);
    return {k[1], k[2], k[4], k[3], k[0], k[5]};
}

CometarySet CometaryOf(ElementSet set, const SixElements &elements, Real epoch, Real gm) {
    switch (set) {
        case ElementSet::kEquinoctial: return KeplerianToCometary(KeplerianOf(set, elements, epoch, gm), epoch, gm);
        case ElementSet::kKeplerian: {
            const Real a = elements[0], e = elements[1];
            if (e < 1.0L) {
                return KeplerianToCometary(KeplerianOf(set, elements, epoch, gm), epoch, gm);
            }
            const Real meanMotion = sqrtl(gm / fabsl(a * a * a));
            return {a * (1.0L - e),
                    e,
                    elements[2],
                    Degrees0To360(elements[3]),
                    Degrees0To360(elements[4]),
                    epoch - Radians(elements[5]) / meanMotion};
        }
        case ElementSet::kCometary:
            return {elements[0], elements[1], elements[2], Degrees0To360(elements[3]), Degrees0To360(elements[4]),
                    elements[5]};
        case ElementSet::kCartesian: break;
    }
    const SixElements c = ElementsOfState(ElementSet::kCometary, StateOfElements(set, elements, epoch, gm), epoch, gm);
    return {c[0], c[1], c[2], c[3], c[4], c[5]};
}

bool IsEllipse(ElementSet set, const SixElements &elements) {
    switch (set) {
        case ElementSet::kEquinoctial:
            return elements[0] > 0.0L && elements[1] * elements[1] + elements[2] * elements[2] < 1.0L;
        case ElementSet::kKeplerian: return elements[0] > 0.0L && elements[1] >= 0.0L && elements[1] < 1.0L;
        case ElementSet::kCometary: return elements[0] > 0.0L && elements[1] >= 0.0L && elements[1] < 1.0L;
        case ElementSet::kCartesian: break;
    }
    const Real r = sqrtl(elements[0] * elements[0] + elements[1] * elements[1] + elements[2] * elements[2]);
    const Real v2 = elements[3] * elements[3] + elements[4] * elements[4] + elements[5] * elements[5];
    return r > 0.0L && 2.0L / r - v2 / kSunGM > 0.0L;
}

SixBySix ElementJacobian(ElementSet from, ElementSet to, const SixElements &elements, Real epoch, Real gm) {
    // Steps near eps^(1/3) of each element's scale: the central
    // difference's truncation and rounding errors then meet near eps^(2/3).
    const Real unit = 0x1p-21L;
    Real step[6];
    const StateVector s = StateOfElements(from, elements, epoch, gm);
    const Real r = sqrtl(s.x * s.x + s.y * s.y + s.z * s.z);
    const Real v = sqrtl(s.xdot * s.xdot + s.ydot * s.ydot + s.zdot * s.zdot);
    for (std::size_t c = 0; c < 6; ++c) {
        Real scale = 1.0L;
        switch (from) {
            case ElementSet::kCartesian: scale = c < 3 ? r : v; break;
            case ElementSet::kEquinoctial:
                scale = c == 0 ? fabsl(elements[0]) : c == 5 ? kDegreesPerRadian : 1.0L;
                break;
            case ElementSet::kKeplerian:
            case ElementSet::kCometary:
                if (c == 0) {
                    scale = fabsl(elements[0]);
                } else if (c == 1) {
                    // A Keplerian e never across the parabola, where a
                    // changes sign.
                    scale =
                        from == ElementSet::kKeplerian ? fminl(1.0L, 0.25L * fabsl(1.0L - elements[1]) / unit) : 1.0L;
                } else if (c == 5 && from == ElementSet::kCometary) {
                    scale = r / v;  // days for the body to move its distance
                } else {
                    scale = kDegreesPerRadian;
                }
                break;
        }
        step[c] = unit * scale;
    }
    const SixElements base = ElementsOfState(to, s, epoch, gm);
    SixBySix J{};
    for (std::size_t c = 0; c < 6; ++c) {
        SixElements up = elements, down = elements, farUp = elements;
        up[c] += step[c];
        down[c] -= step[c];
        farUp[c] += 2.0L * step[c];
        const SixElements fu = ElementsOfState(to, StateOfElements(from, up, epoch, gm), epoch, gm);
        const SixElements fd = ElementsOfState(to, StateOfElements(from, down, epoch, gm), epoch, gm);
        bool central = true;
        for (std::size_t o = 0; o < 6; ++o) {
            central = central && std::isfinite(fd[o]);
        }
        // A step down out of the elements' domain (e below 0): the
        // one-sided difference of second order instead.
        const SixElements ff = central ? fu : ElementsOfState(to, StateOfElements(from, farUp, epoch, gm), epoch, gm);
        for (std::size_t o = 0; o < 6; ++o) {
            Real du = fu[o] - base[o], dd = fd[o] - base[o], df = ff[o] - base[o];
            if (IsAngle(to, o)) {
                du = HalfTurnDegrees(du);
                dd = HalfTurnDegrees(dd);
                df = HalfTurnDegrees(df);
            }
            J[o][c] = central ? (du - dd) / (2.0L * step[c]) : (4.0L * du - df) / (2.0L * step[c]);
        }
    }
    return J;
}
