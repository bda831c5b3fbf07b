// The linear line of variations and the weights of a widened cloud.
#include "stats/line_of_variations.hpp"

#include <Eigen/Dense>
#include <cmath>
#include <limits>

#include "common/extended_exp.hpp"

namespace {

using Matrix = Eigen::Matrix<Real, Eigen::Dynamic, Eigen::Dynamic>;

// Hex digits give the 64-bit significand directly, so no decimal conversion rounds the constant.
constexpr Real kPi = 0xc.90fdaa22168c235p-2L;
// 1 / sqrt(2 pi).
constexpr Real kInverseRootTwoPi = 0xc.c42299ea1b28468p-5L;

// phi(x), the standard normal density.
Real NormalDensity(Real x) { return kInverseRootTwoPi * ExtendedExp(-0.5L * x * x); }

// Phi(-t) for t >= 3: phi(t) / (t + 1/(t + 2/(t + 3/(t + ...)))), the
// fraction taken from its 100th level, which leaves it within 1e-23 of
// its value for t >= 3.
Real UpperTail(Real t) {
    // The fraction is evaluated from the inside out, starting with t in place of everything below
    // level 100. With t at least 3, f never drops below t, so no division by zero can occur.
    Real f = t;
    for (int level = 100; level >= 1; --level) {
        f = t + static_cast<Real>(level) / f;
    }
    return NormalDensity(t) / f;
}

}  // namespace

// Entries start at 1 and each case overwrites only those that differ, which leaves the extra
// parameters beyond the sixth unscaled. n must be at least 6, since s(6) is written without a
// check. s counts from 1, el from 0.
ParamVector LovScaling(ElementSet set, const SixElements& el, std::int32_t n, Real earthMeanMotion) {
    ParamVector s = MakeParamVector(n);
    for (std::int32_t i = 1; i <= n; ++i) {
        s(i) = 1.0L;
    }
    switch (set) {
        case ElementSet::kEquinoctial:
            s(1) = el[0];
            s(6) = 360.0L;
            break;
        case ElementSet::kKeplerian:
            s(1) = el[0];
            s(3) = 180.0L;
            s(4) = s(5) = s(6) = 360.0L;
            break;
        case ElementSet::kCometary: {
            const Real q = el[0];
            s(1) = q;
            s(3) = 180.0L;
            s(4) = s(5) = 360.0L;
            // The absolute value keeps the root real for e above 1 as well. For q = 1 and e = 0
            // this is 2 pi / earthMeanMotion, one revolution of the Earth in days.
            s(6) = 2.0L * kPi * q * sqrtl(q) / (earthMeanMotion * sqrtl(fabsl(1.0L - el[1])));
            break;
        }
        case ElementSet::kCartesian: {
            const Real r = sqrtl(el[0] * el[0] + el[1] * el[1] + el[2] * el[2]);
            const Real v = sqrtl(el[3] * el[3] + el[4] * el[4] + el[5] * el[5]);
            s(1) = s(2) = s(3) = r;
            s(4) = s(5) = s(6) = v;
            break;
        }
    }
    return s;
}

// Both vectors get their size before the first early return, so a line with found still false
// carries vectors of length n. found is set last, once axis and direction are filled.
LovLine LineOfVariations(std::int32_t n, const ParamMatrix& covariance, const ParamVector& scaling) {
    LovLine line;
    line.axis = MakeParamVector(n);
    line.direction = MakeParamVector(n);
    const Eigen::Index size = n;
    Matrix m(size, size);
    for (std::int32_t r = 1; r <= n; ++r) {
        for (std::int32_t c = 1; c <= n; ++c) {
            m(r - 1, c - 1) = covariance(r, c) / (scaling(r) * scaling(c));
        }
    }
    // A zero scale entry, which divides to infinity or NaN, also ends here, before the solver sees
    // it.
    if (!m.allFinite()) {
        return line;
    }
    const Eigen::SelfAdjointEigenSolver<Matrix> solver(m);
    if (solver.info() != Eigen::Success) {
        return line;
    }
    line.lambda1 = solver.eigenvalues()(size - 1);  // ascending
    line.lambda2 = size > 1 ? solver.eigenvalues()(size - 2) : 0.0L;
    // Written as a negated comparison so that a NaN eigenvalue is refused too, ahead of the square
    // root below.
    if (!(line.lambda1 > 0.0L)) {
        return line;
    }
    // The sign that makes the largest component positive: the same line
    // whatever sign the solver chose.
    const auto v = solver.eigenvectors().col(size - 1);
    // The strict comparison keeps the lowest index on a tie. For v = (0.6, -0.8) largest becomes
    // 1, sign is -1 and the axis is (-0.6, 0.8).
    Eigen::Index largest = 0;
    for (Eigen::Index i = 1; i < size; ++i) {
        if (fabsl(v(i)) > fabsl(v(largest))) {
            largest = i;
        }
    }
    const Real sign = v(largest) < 0.0L ? -1.0L : 1.0L;
    const Real root = sqrtl(line.lambda1);
    for (std::int32_t i = 1; i <= n; ++i) {
        line.axis(i) = sign * v(i - 1);
        // Multiplying by the scale undoes the division made when m was formed: with lambda1 = 4,
        // scale 180 and axis component 0.5 the step is 2 * 180 * 0.5 = 180.
        line.direction(i) = root * scaling(i) * line.axis(i);
    }
    line.found = true;
    return line;
}

// The lower tail is computed directly rather than as a difference from 1/2, so small probabilities
// keep their relative precision; the upper tail follows by symmetry.
Real NormalCdf(Real x) {
    if (std::isnan(x)) {
        return x;
    }
    if (x <= -3.0L) {
        return UpperTail(-x);
    }
    if (x >= 3.0L) {
        return 1.0L - UpperTail(x);
    }
    // x + x^3/3 + x^5/(3 5) + ...: every term of x's sign, each the last
    // times x^2 / (2k + 1), summed until one no longer changes the sum.
    const Real x2 = x * x;
    // For x = 1 the sum runs 1 + 1/3 + 1/15 + ... = 1.41069, and times phi(1) = 0.24197 plus 0.5
    // gives 0.84134. For x = 0 the first pass ends the loop.
    Real term = x, sum = x;
    for (int k = 1; k < 200; ++k) {
        term *= x2 / static_cast<Real>(2 * k + 1);
        const Real next = sum + term;
        if (next == sum) {
            break;
        }
        sum = next;
    }
    return 0.5L + NormalDensity(x) * sum;
}

Real NormalQuantile(Real p) {
    // The negated test turns away a NaN p along with 0 and 1, whose quantiles are infinite.
    if (!(p > 0.0L && p < 1.0L)) {
        return std::numeric_limits<Real>::quiet_NaN();
    }
    // Acklam's rational approximation: a central piece and two tails.
    static constexpr Real a[6] = {-3.969683028665376e+01L, 2.209460984245205e+02L,  -2.759285104469687e+02L,
                                  1.383577518672690e+02L,  -3.066479806614716e+01L, 2.506628277459239e+00L};
    static constexpr Real b[5] = {-5.447609879822406e+01L, 1.615858368580409e+02L, -1.556989798598866e+02L,
                                  6.680131188771972e+01L, -1.328068155288572e+01L};
    static constexpr Real c[6] = {-7.784894002430293e-03L, -3.223964580411365e-01L, -2.400758277161838e+00L,
                                  -2.549732539343734e+00L, 4.374664141464968e+00L,  2.938163982698783e+00L};
    static constexpr Real d[4] = {7.784695709041462e-03L, 3.224671290700398e-01L, 2.445134137142996e+00L,
                                  3.754408661907416e+00L};
    constexpr Real kLow = 0.02425L;
    Real x = 0.0L;
    if (p < kLow || p > 1.0L - kLow) {
        // Both tails share one fit on the smaller of p and 1 - p; it yields the negative,
        // lower-tail x, and the sign is flipped for the upper tail.
        const Real q = sqrtl(-2.0L * logl(p < kLow ? p : 1.0L - p));
        x = (((((c[0] * q + c[1]) * q + c[2]) * q + c[3]) * q + c[4]) * q + c[5]) /
            ((((d[0] * q + d[1]) * q + d[2]) * q + d[3]) * q + 1.0L);
        x = p < kLow ? x : -x;
    } else {
        const Real q = p - 0.5L, r = q * q;
        x = (((((a[0] * r + a[1]) * r + a[2]) * r + a[3]) * r + a[4]) * r + a[5]) * q /
            (((((b[0] * r + b[1]) * r + b[2]) * r + b[3]) * r + b[4]) * r + 1.0L);
    }
    // Newton's steps from within 1e-9: two reach the last bit; a few more
    // are allowed and stop once a step is below it.
    for (int step = 0; step < 6; ++step) {
        // The density is the derivative of NormalCdf, so this is the Newton step. Far in the upper
        // tail the rounding of a probability near 1 is divided by a tiny density, so the step may
        // stay above the bound below; the cap on passes then ends the loop.
        const Real move = (NormalCdf(x) - p) / NormalDensity(x);
        x -= move;
        if (fabsl(move) <= 0x1p-62L * fmaxl(1.0L, fabsl(x))) {
            break;
        }
    }
    return x;
}

Real LovSigma(std::int64_t j, std::int64_t count, Real smax) {
    const Real low = NormalCdf(-smax), high = NormalCdf(smax);
    // Midpoints of equal shares: count = 4 gives 0.125, 0.375, 0.625 and 0.875, so the ends -smax
    // and smax are not themselves points.
    const Real share = (static_cast<Real>(j) - 0.5L) / static_cast<Real>(count);
    return NormalQuantile(low + share * (high - low));
}

namespace {

// Needs 2 K^2 above 1, which K >= 1 ensures. K = 2 and n = 6 give (4 / sqrt(7))^6 = 4096 / 343,
// about 11.94.
Real SecondMoment(std::int32_t n, Real K) {
    const Real factor = K * K / sqrtl(2.0L * K * K - 1.0L);
    Real power = 1.0L;
    for (std::int32_t i = 0; i < n; ++i) {
        power *= factor;
    }
    return power;
}

}  // namespace

// At K = 1 both rho and the second moment are 1, and the result reduces to cii * cjj + cij^2, the
// spread of an unweighted normal cloud.
Real WidenedCovarianceSpread(std::int32_t n, Real K, Real cii, Real cjj, Real cij) {
    const Real rho = K * K / (2.0L * K * K - 1.0L);
    return SecondMoment(n, K) * (rho * rho * (cii * cjj + 2.0L * cij * cij) - 2.0L * rho * cij * cij + cij * cij);
}

Real WidenedMeanSpread(std::int32_t n, Real K, Real cii) {
    return SecondMoment(n, K) * K * K / (2.0L * K * K - 1.0L) * cii;
}

// Zero at K = 1, where every weight is 1.
Real WidenedWeightSpread(std::int32_t n, Real K) { return SecondMoment(n, K) - 1.0L; }

Real WidenedWeight(std::int32_t n, Real d2, Real K) {
    Real power = 1.0L;
    for (std::int32_t i = 0; i < n; ++i) {
        power *= K;
    }
    // The weight is largest at the centre, K^n at d2 = 0, and falls with distance: for K = 2 and n
    // = 6 it is 64 there and 64 exp(-3), about 3.19, at d2 = 8.
    return power * ExtendedExp(-0.5L * d2 * (1.0L - 1.0L / (K * K)));
}
