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
