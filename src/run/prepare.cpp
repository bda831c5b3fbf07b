// A record made ready for its clone loop: the header fields, the
// factorization, the sigma points' checks and the room for its files.
#include "run/prepare.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <string>
#include <utility>

#include "elements/cartesian.hpp"
#include "elements/element_sets.hpp"
#include "run/clone_step.hpp"
#include "run/room_check.hpp"
#include "stats/cholesky.hpp"
#include "stats/clone_offset.hpp"
#include "stats/eigen_factor.hpp"
#include "stats/sigma_points.hpp"

namespace {

// The shortest text of the double nearest x: for messages only.
std::string Shown(Real x) {
    char digits[32];
    const auto end = std::to_chars(digits, digits + sizeof digits, static_cast<double>(x)).ptr;
    return std::string(digits, end);
}

// The names of a set's six elements, in its order.
std::array<const char*, 6> ElementNames(ElementSet set) {
    switch (set) {
        case ElementSet::kKeplerian: return {"a", "e", "i", "node", "omega", "M"};
        case ElementSet::kCometary: return {"q", "e", "i", "node", "omega", "tp"};
        case ElementSet::kCartesian: return {"x", "y", "z", "vx", "vy", "vz"};
        case ElementSet::kEquinoctial: break;
    }
    return {"a", "h", "k", "p", "q", "lambda"};
}

/*
 * NoOrbitText: why six elements of a set other than the equinoctial one
 * give no orbit, or empty text.
 *
 * Returns: "e = E, below 0" and the like: an element that is no number,
 *          e < 0, q <= 0 (cometary), a Keplerian a whose sign is not the
 *          one e gives (above 0 for e < 1, below 0 for e > 1; e = 1 has
 *          no a), a position at the origin.  The same orbits for which
 *          StateOfElements gives NaN, told from the elements alone.
 */
std::string NoOrbitText(ElementSet set, const SixElements& x) {
    const std::array<const char*, 6> names = ElementNames(set);
    for (std::size_t i = 0; i < 6; ++i) {
        if (!std::isfinite(x[i])) {
            return std::string(names[i]) + " is " + Shown(x[i]) + ", not a number";
        }
    }
    switch (set) {
        case ElementSet::kKeplerian:
            if (!(x[1] >= 0.0L)) {
                return "e = " + Shown(x[1]) + ", below 0";
            }
            if (x[1] < 1.0L ? !(x[0] > 0.0L) : !(x[1] > 1.0L && x[0] < 0.0L)) {
                return "a = " + Shown(x[0]) + " with e = " + Shown(x[1]) + ": a must be above 0 for e below 1, "
                       "below 0 for e above 1";
            }
            break;
        case ElementSet::kCometary:
            if (!(x[1] >= 0.0L)) {
                return "e = " + Shown(x[1]) + ", below 0";
            }
            if (!(x[0] > 0.0L)) {
                return "q = " + Shown(x[0]) + ", not above 0";
            }
            break;
        case ElementSet::kCartesian:
            if (x[0] == 0.0L && x[1] == 0.0L && x[2] == 0.0L) {
                return "the position is the origin";
            }
            break;
        case ElementSet::kEquinoctial: break;
    }
    return std::string();
}

// The eccentricity of six elements that describe an orbit, for messages.
Real EccentricityOf(ElementSet set, const SixElements& x, Real epoch) {
    if (set == ElementSet::kKeplerian || set == ElementSet::kCometary) {
        return x[1];
    }
    return KeplerianOf(set, x, epoch, kSunGM).e;
}

// The refusal of a clone file for an orbit that is not an ellipse.
std::string NotEllipseText(ElementSet set, const SixElements& x, Real epoch) {
    return "is not an ellipse (e = " + Shown(EccentricityOf(set, x, epoch)) +
           "); a clone file holds ellipses only: use --format com,cart";
}

// The room check of where the record's files go.
Result<> RoomFor(const RoomPlan& room, const NominalOrbit& orbit, std::int32_t count, bool sigma) {
    switch (room.kind) {
        case RoomKind::kCloneFile: return CloneFileFits(room.name, orbit, count);
        case RoomKind::kRunFiles: return RunFilesFit(room.name, room.formats, orbit, count, sigma);
        case RoomKind::kRecordFiles:
            return RecordFilesFit(room.name, room.designation, room.formats.krn, *room.tables, orbit, count);
        case RoomKind::kNothing: return {};
    }
    return {};
}

// A failure of step with its text; the value keeps what was prepared.
Result<PreparedOrbit> Refused(PreparedOrbit prepared, PrepareStep step, std::string failure) {
    prepared.refused = step;
    return {std::move(prepared), std::move(failure)};
}

// A ratio for a message: three significant digits.
std::string RatioText(Real x) {
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, static_cast<double>(x), std::chars_format::general, 3);
    return std::string(text, result.ptr);
}

}  // namespace

SixElements FitElements(const NominalOrbit& orbit) {
    if (orbit.set == ElementSet::kEquinoctial) {
        return {orbit.a, orbit.h, orbit.k, orbit.p, orbit.q, orbit.lambda};
    }
    return orbit.fit;
}

std::string LovScalingText(ElementSet set) {
    switch (set) {
        case ElementSet::kEquinoctial: return "EQU a, h, k, p, q, lambda by a, 1, 1, 1, 1, 2 pi";
        case ElementSet::kKeplerian: return "KEP a, e, i, node, omega, M by a, 1, pi, 2 pi, 2 pi, 2 pi";
        case ElementSet::kCometary:
            return "COM q, e, i, node, omega, tp by q, 1, pi, 2 pi, 2 pi, 2 pi q^(3/2) / (k sqrt|1 - e|)";
        case ElementSet::kCartesian: return "CAR position by r, velocity by v";
    }
    return "";
}

Result<PreparedOrbit> PrepareOrbit(const std::string& path, Result<OrbitRead> read, const PrepareRules& rules,
                                   const RoomPlan& room) {
    // 1. The read, and from the command line its header fields.
    PreparedOrbit prepared;
    const bool readFailed = !read.failure.empty();
    if (rules.commandLine) {
        read = RefusingFaultyFields(path, std::move(read));
    }
    prepared.orbit = read.value.orbit;
    prepared.covariance = std::move(read.value.covariance);
    prepared.normal = std::move(read.value.normal);
    if (!read.failure.empty()) {
        return Refused(std::move(prepared), readFailed ? PrepareStep::kRead : PrepareStep::kFields,
                       std::move(read.failure));
    }
    prepared.origin = std::move(read.value.origin);
    const NominalOrbit& orbit = prepared.orbit;
    const std::int32_t n = orbit.n;
    prepared.factor = MakeParamMatrix(n);

    // A fit in another set than the equinoctial one (which the reader
    // checked) is an orbit, and an ellipse when a clone file is written.
    if (orbit.set != ElementSet::kEquinoctial) {
        const std::string label(ElementSetLabel(orbit.set));
        if (const std::string why = NoOrbitText(orbit.set, orbit.fit); !why.empty()) {
            return Refused(std::move(prepared), PrepareStep::kOrbit,
                           path + ": its " + label + " elements describe no orbit: " + why);
        }
        const bool krn = room.kind == RoomKind::kCloneFile || room.formats.krn;
        if (krn && !IsEllipse(orbit.set, orbit.fit)) {
            return Refused(std::move(prepared), PrepareStep::kEllipse,
                           path + ": its " + label + " orbit " + NotEllipseText(orbit.set, orbit.fit, orbit.epoch));
        }
    }

    // A file that holds no normal matrix (every format but OEF) has the
    // covariance's inverse for its distances.
    if (prepared.normal.n != n) {
        InverseOfCovariance(n, prepared.covariance, prepared.normal);
    }

    // 2. The factor: by the eigendecomposition, or by Cholesky, which
    //    works in the matrix it is given (and leaves one it refuses as it
    //    was): the covariance as read stays for the listing.
    const Sampling& sampling = rules.sampling;
    ParamMatrix covariance = prepared.covariance;
    if (sampling.factor == Factor::kEigen) {
        Result<std::string> factored = FactorByEigen(n, covariance, prepared.factor);
        if (!factored.failure.empty()) {
            return Refused(std::move(prepared), PrepareStep::kEigen, std::move(factored.failure));
        }
        prepared.note = std::move(factored.value);
    } else if (CholDec(n, covariance, prepared.factor) != 0) {
        if (rules.commandLine) {
            prepared.hint = EigenFactorHint(n, covariance);
        }
        return Refused(std::move(prepared), PrepareStep::kCholesky,
                       "the covariance cannot be factored (it is not positive definite)");
    }

    // 3. The sigma points are 2n, for a spread n + lambda above 0, and
    //    refused when closer together than the texts can tell apart.
    prepared.count = rules.count;
    const bool sigma = sampling.method == Method::kSigma;
    if (sigma) {
        if (!SigmaSpreadValid(n, sampling.sigma)) {
            return Refused(std::move(prepared), PrepareStep::kSigmaSpread,
                           "--sigma gives n + lambda = ALPHA^2 (n + KAPPA) not above 0 for n = " + std::to_string(n));
        }
        if (Result<> texts = SigmaTextsFit(prepared.orbit, covariance, prepared.factor, sampling.sigma);
            !texts.failure.empty()) {
            return Refused(std::move(prepared), PrepareStep::kSigmaTexts, std::move(texts.failure));
        }
        prepared.count = 2 * n;
    }

    // 3a. The line of variations: the principal axis of the covariance
    //     scaled so that its weak direction is intrinsic; a region wide in
    //     more than one direction is warned of, not refused.
    if (sampling.method == Method::kLov) {
        prepared.lovScaling = LovScaling(prepared.orbit.set, FitElements(prepared.orbit), n, kGaussK);
        prepared.lov = LineOfVariations(n, prepared.covariance, prepared.lovScaling);
        if (!prepared.lov.found) {
            return Refused(std::move(prepared), PrepareStep::kLov,
                           "--method lov: the scaled covariance has no largest eigenvalue above 0, or its scaling "
                           "is not finite (a parabola's time scale): no line of variations; no clone file written");
        }
        const Real ratio = prepared.lov.lambda1 / prepared.lov.lambda2;
        if (prepared.lov.lambda2 > 0.0L && ratio < kLovLeastRatio) {
            prepared.warning = "--method lov: lambda1/lambda2 = " + RatioText(ratio) +
                               ", below 10: the region is wide in more than one direction and the line of "
                               "variations does not represent it";
        }
    }
    // 3b. A widened cloud: the factor of K^2 C, the metric of d2 still C's.
    if (sampling.widened) {
        for (std::int32_t r = 1; r <= n; ++r) {
            for (std::int32_t c = 1; c <= r; ++c) {
                prepared.factor(r, c) *= sampling.widen;
            }
        }
    }

    // 4. Room for every file, before any is opened.
    // The companion, written whatever the formats for a sampler with
    // weights, is held to its smallest rows, as the sigma points' is.
    const bool weighted = sigma || sampling.method == Method::kLov || sampling.widened;
    if (Result<> fits = RoomFor(room, prepared.orbit, prepared.count, weighted); !fits.failure.empty()) {
        return Refused(std::move(prepared), PrepareStep::kRoom, std::move(fits.failure));
    }
    return {std::move(prepared), {}};
}

namespace {

// A bound on the size of every normal deviate GaussianSource gives: the
// polar method's |v| sqrt(-2 ln r2 / r2) is at most sqrt(-2 ln r2), and
// the smallest r2 above 0 an 80-bit value can hold, 2^-16445, makes that
// 150.98.
constexpr Real kLargestDeviate = 151.0L;

/*
 * EveryCloneHolds: whether no clone can be refused, told from the
 * nominal and the factor alone, so that the dry pass can be spared.
 *
 * Returns: true for a Keplerian or cometary fit whose box of elements,
 *          x_i +- bound sum_j |L_ij| (bound kLargestDeviate for Monte
 *          Carlo clones, whose factor carries --widen; the sigma points'
 *          scale; SMAX for the line of variations), widened by a
 *          thousandth, holds orbits only (e >= 0, q > 0, a of e's sign)
 *          and, with krn, ellipses only; false else (and for a Cartesian
 *          fit, whose energy the box does not bound simply).
 */
bool EveryCloneHolds(const NominalOrbit& orbit, const ParamMatrix& factor, Real bound, bool krn) {
    if (orbit.set != ElementSet::kKeplerian && orbit.set != ElementSet::kCometary) {
        return false;
    }
    Real reach[2] = {0.0L, 0.0L};
    for (std::int32_t i = 1; i <= 2; ++i) {
        for (std::int32_t j = 1; j <= orbit.n; ++j) {
            reach[i - 1] += std::fabs(factor(i, j));
        }
        reach[i - 1] *= bound * 1.001L;
    }
    const Real size = orbit.fit[0], e = orbit.fit[1];
    const Real eLow = e - reach[1], eHigh = e + reach[1];
    if (!(std::isfinite(eHigh) && eLow >= 0.0L)) {
        return false;
    }
    const bool ellipses = eHigh < 1.0L;
    if (krn && !ellipses) {
        return false;
    }
    if (orbit.set == ElementSet::kCometary) {
        return size - reach[0] > 0.0L;
    }
    // Keplerian: a above 0 for every e below 1, below 0 for every e above 1.
    return ellipses ? size - reach[0] > 0.0L : eLow > 1.0L && size + reach[0] < 0.0L;
}

}  // namespace

std::string ClonesRefusal(const PreparedOrbit& prepared, const Sampling& sampling, const Generator& generator,
                          bool krn) {
    const NominalOrbit& orbit = prepared.orbit;
    if (orbit.set == ElementSet::kEquinoctial) {
        return std::string();
    }
    const std::int32_t n = orbit.n;
    const bool sigma = sampling.method == Method::kSigma;
    const Real scale = sigma ? SigmaPointWeights(n, sampling.sigma).scale : 0.0L;
    // The line of variations' points lie within SMAX (at most 8) sigma
    // along a direction no longer than a sigma of each element,
    // sqrt(C_ii), which the factor's row sum bounds.
    const bool lov = sampling.method == Method::kLov;
    const Real bound = sigma ? scale : lov ? std::fabs(sampling.lovSigma) : kLargestDeviate;
    if (EveryCloneHolds(orbit, prepared.factor, bound, krn)) {
        return std::string();
    }
    Generator g = generator;
    ParamVector z = MakeParamVector(n);
    ParamVector d = MakeParamVector(n);
    SixElements x;
    for (std::int64_t k = 1; k <= prepared.count; ++k) {
        if (sigma) {
            SigmaOffset(k, n, prepared.factor, scale, d);
        } else if (sampling.method == Method::kLov) {
            const Real at = LovSigma(k, prepared.count, sampling.lovSigma);
            for (std::int32_t i = 1; i <= n; ++i) {
                d(i) = at * prepared.lov.direction(i);
            }
        } else {
            CloneOffset(g, k, n, prepared.factor, z, d);
        }
        for (std::size_t i = 0; i < 6; ++i) {
            x[i] = orbit.fit[i] + d(static_cast<std::int32_t>(i) + 1);
        }
        const std::string clone = "clone " + std::to_string(k);
        if (const std::string why = NoOrbitText(orbit.set, x); !why.empty()) {
            return clone + " describes no orbit (" + why + ")";
        }
        if (krn && !IsEllipse(orbit.set, x)) {
            return clone + " " + NotEllipseText(orbit.set, x, orbit.epoch);
        }
    }
    return std::string();
}
