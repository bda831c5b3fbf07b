// A covariance's variances, symmetry and definiteness, and its inverse.
#include "orbitfile/covariance_checks.hpp"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <Eigen/Dense>


namespace {

using Matrix = Eigen::Matrix<Real, Eigen::Dynamic, Eigen::Dynamic>;

// Two entries of one value differ by no more than this much of the
// geometric mean of their variances.
constexpr Real kSymmetryTolerance = 1e-12L;

// A value as the shortest text of the nearest double, for a reason.
std::string Shown(Real value) {
    char digits[32];
    const auto end = std::to_chars(digits, digits + sizeof digits, static_cast<double>(value)).ptr;
    return std::string(digits, end);
}

}  // namespace

Result<ParamMatrix> NormalOfCovariance(std::string_view name, std::span<const std::string> labels,
                                       ParamMatrix& covariance) {
    Result<ParamMatrix> normal;
    const std::int32_t n = covariance.n;
    const std::string named(name);
    const auto label = [&](std::int32_t i) { return labels[static_cast<std::size_t>(i)]; };

    // 1. Every variance above 0.
    for (std::int32_t i = 1; i <= n; ++i) {
        if (!(covariance(i, i) > 0.0L)) {
            normal.failure = named + " gives the variance of " + label(i) + " as " +
                             Shown(covariance(i, i)) + ", not above 0";
            return normal;
        }
    }

    // 2. Both triangles one value; the lower then set to the upper.
    for (std::int32_t i = 1; i <= n; ++i) {
        for (std::int32_t j = i + 1; j <= n; ++j) {
            const Real scale = std::sqrt(covariance(i, i) * covariance(j, j));
            if (!(std::fabs(covariance(i, j) - covariance(j, i)) <= kSymmetryTolerance * scale)) {
                normal.failure = named + " is not symmetric: (" + label(i) + ", " + label(j) + ") holds " +
                                 Shown(covariance(i, j)) + " and (" + label(j) + ", " + label(i) + ") " +
                                 Shown(covariance(j, i));
                return normal;
            }
            covariance(j, i) = covariance(i, j);
        }
    }

    // 3. The inverse through the Cholesky factor of the correlations
    //    (which exists only for a positive definite matrix), scaled back
    //    by the standard deviations: variances that differ by twenty
    //    orders of magnitude lose nothing to the scale.
    std::vector<Real> sigma(static_cast<std::size_t>(n) + 1, 0.0L);
    for (std::int32_t i = 1; i <= n; ++i) {
        sigma[static_cast<std::size_t>(i)] = std::sqrt(covariance(i, i));
    }
    const auto s = [&](std::int32_t i) { return sigma[static_cast<std::size_t>(i)]; };
    Matrix r(n, n);
    for (std::int32_t i = 1; i <= n; ++i) {
        for (std::int32_t j = 1; j <= n; ++j) {
            r(i - 1, j - 1) = covariance(i, j) / (s(i) * s(j));
        }
    }
    const Eigen::LLT<Matrix> factor(r);
    if (factor.info() != Eigen::Success) {
        normal.failure = named + " is not positive definite: it describes no spread of orbits";
        return normal;
    }
    const Matrix inverse = factor.solve(Matrix::Identity(n, n));
    normal.value = MakeParamMatrix(n);
    for (std::int32_t i = 1; i <= n; ++i) {
        for (std::int32_t j = i; j <= n; ++j) {
            // The mean of both triangles, so that the inverse is symmetric
            // to the last bit.
            const Real value = (inverse(i - 1, j - 1) + inverse(j - 1, i - 1)) / 2.0L / (s(i) * s(j));
            normal.value(i, j) = value;
            normal.value(j, i) = value;
        }
    }
    return normal;
}
