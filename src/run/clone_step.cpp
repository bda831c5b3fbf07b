// One step of the clone loop, shared by the run and the clone-loop
// benchmark so that the benchmark times exactly what a run does; and the
// factor from the eigendecomposition with its messages, shared by both
// ways of running from the command line.
#include "run/clone_step.hpp"

#include <charconv>
#include <cmath>
#include <string>

#include "elements/equinoctial.hpp"
#include "stats/clone_offset.hpp"
#include "stats/eigen_factor.hpp"
#include "stats/sigma_points.hpp"

namespace {

// The distance code and the elements of the offsets d.
CloneValues CodeAndElements(const NominalOrbit& orbit, const ParamMatrix& normal, ElementForms forms,
                            const ParamVector& d) {
    CloneValues clone;
    // 1. Squared distance under the normal matrix, distance code.
    clone.d2 = QuadraticForm(orbit.n, normal, d);
    clone.code = DistanceCode(orbit.n, clone.d2);
    // 2. The perturbed elements, and in Keplerian form.
    EquinoctialSet& e = clone.equinoctial;
    e = {orbit.a + d(1), orbit.h + d(2), orbit.k + d(3), orbit.p + d(4), orbit.q + d(5), orbit.lambda + d(6)};
    if (forms == ElementForms::kWithKeplerian) {
        clone.elements = EquinoctialToKeplerian(e.a, e.h, e.k, e.p, e.q, e.lambda);
    }
    return clone;
}

// A Real in a message: three significant digits, as 1.23e-18.
std::string ShortNumber(Real x) {
    char text[32];
    const auto result =
        std::to_chars(text, text + sizeof text, static_cast<double>(x), std::chars_format::scientific, 2);
    return std::string(text, result.ptr);
}

}  // namespace

CloneValues CloneStep(Generator& g, std::int64_t k, const NominalOrbit& orbit, const ParamMatrix& factor,
                      const ParamMatrix& normal, ElementForms forms, ParamVector& z, ParamVector& d) {
    CloneOffset(g, k, orbit.n, factor, z, d);
    return CodeAndElements(orbit, normal, forms, d);
}

CloneValues SigmaStep(std::int64_t k, const NominalOrbit& orbit, const ParamMatrix& factor, Real scale,
                      const ParamMatrix& normal, ElementForms forms, ParamVector& d) {
    SigmaOffset(k, orbit.n, factor, scale, d);
    return CodeAndElements(orbit, normal, forms, d);
}

Result<std::string> FactorByEigen(std::int32_t n, const ParamMatrix& covariance, ParamMatrix& factor) {
    const EigenFactorReport report = EigenFactor(n, covariance, factor);
    const std::string bound = "-n eps lambda_max = -" + ShortNumber(report.threshold) +
                              " (lambda_max " + ShortNumber(report.largest) + ")";
    Result<std::string> result;
    if (!report.factored && !std::isfinite(report.largest)) {
        result.failure = "--factor eigen: the covariance holds NaN or Inf: not a covariance; no clone file written";
    } else if (!report.factored && !(report.largest > 0.0L)) {
        result.failure = "--factor eigen: the covariance's largest eigenvalue is " + ShortNumber(report.largest) +
                         ", not above 0: it spreads no clone, not a covariance; no clone file written";
    } else if (!report.factored) {
        result.failure = "--factor eigen: the covariance has the eigenvalue " + ShortNumber(report.smallest) +
                         ", below " + bound + ": not a covariance; no clone file written";
    } else if (report.zeroed > 0) {
        result.value = "--factor eigen: " + std::to_string(report.zeroed) +
                       (report.zeroed == 1 ? " eigenvalue" : " eigenvalues") + " set to 0, the lowest " +
                       ShortNumber(report.smallest) + ", within rounding of 0: not below " + bound;
    }
    return result;
}

std::string EigenFactorHint(std::int32_t n, const ParamMatrix& covariance) {
    ParamMatrix unused = MakeParamMatrix(n);
    const EigenFactorReport report = EigenFactor(n, covariance, unused);
    if (!report.factored) {
        return std::string();
    }
    return "the covariance is not positive definite by rounding only (its lowest eigenvalue " +
           ShortNumber(report.smallest) + " is not below -n eps lambda_max = -" + ShortNumber(report.threshold) +
           "): --factor eigen can sample it";
}
