// The sigma points of the scaled unscented transform and their weights.
#include "stats/sigma_points.hpp"

#include <cmath>

namespace {

// n + lambda = alpha^2 (n + kappa).
Real Spread(std::int32_t n, const SigmaParameters& parameters) {
    return parameters.alpha * parameters.alpha * (static_cast<Real>(n) + parameters.kappa);
}

}  // namespace

bool SigmaSpreadValid(std::int32_t n, const SigmaParameters& parameters) {
    const Real spread = Spread(n, parameters);
    return std::isfinite(spread) && spread > 0.0L;
}

SigmaWeights SigmaPointWeights(std::int32_t n, const SigmaParameters& parameters) {
    const Real spread = Spread(n, parameters);
    SigmaWeights w;
    w.lambda = spread - static_cast<Real>(n);
    w.scale = std::sqrt(spread);
    w.meanCentre = w.lambda / spread;
    w.covCentre = w.meanCentre + 1.0L - parameters.alpha * parameters.alpha + parameters.beta;
    w.other = 1.0L / (2.0L * spread);
    return w;
}

void SigmaOffset(std::int64_t k, std::int32_t n, const ParamMatrix& L, Real scale, ParamVector& d) {
    for (std::int32_t i = 1; i <= n; ++i) {
        d(i) = 0.0L;
    }
    if (k <= 0 || k > 2 * static_cast<std::int64_t>(n)) {
        return;
    }
    // Points 1 to n go along +column k, points n + 1 to 2n along -column k - n.
    const bool minus = k > n;
    const auto column = static_cast<std::int32_t>(minus ? k - n : k);
    const Real signedScale = minus ? -scale : scale;
    for (std::int32_t i = 1; i <= n; ++i) {
        d(i) = signedScale * L(i, column);
    }
}

SigmaMomentErrors SigmaMomentsError(std::int32_t n, const ParamMatrix& C, std::span<const ParamVector> offsets,
                                    std::span<const Real> wMean, std::span<const Real> wCov) {
    SigmaMomentErrors errors;
    ParamVector m = MakeParamVector(n);
    for (std::size_t k = 0; k < offsets.size(); ++k) {
        for (std::int32_t i = 1; i <= n; ++i) {
            m(i) += wMean[k] * offsets[k](i);
        }
    }
    // The largest of the values, a NaN counting as the worst.
    const auto take = [](Real& worst, Real value) {
        if (!(value <= worst)) {
            worst = value;
        }
    };
    for (std::int32_t i = 1; i <= n; ++i) {
        // A parameter without variance (a covariance factored through its
        // eigendecomposition may have one) has no scale to measure by.
        if (!(C(i, i) > 0.0L)) {
            continue;
        }
        take(errors.mean, std::fabs(m(i)) / std::sqrt(C(i, i)));
        for (std::int32_t j = i; j <= n; ++j) {
            if (!(C(j, j) > 0.0L)) {
                continue;
            }
            Real sum = 0.0L;
            for (std::size_t k = 0; k < offsets.size(); ++k) {
                sum += wCov[k] * (offsets[k](i) - m(i)) * (offsets[k](j) - m(j));
            }
            take(errors.covariance, std::fabs(sum - C(i, j)) / std::sqrt(C(i, i) * C(j, j)));
        }
    }
    return errors;
}

bool SigmaMomentsHold(const SigmaMomentErrors& errors) {
    return errors.mean <= kSigmaMeanTolerance && errors.covariance <= kSigmaCovarianceTolerance;
}
