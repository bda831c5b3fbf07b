// One step of the clone loop, shared by the run and the clone-loop
// benchmark so that the benchmark times exactly what a run does; and the
// factor from the eigendecomposition with its messages, shared by both
// ways of running from the command line.
#include "run/clone_step.hpp"

#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "clonefile/clone_file_reader.hpp"
#include "clonefile/number_formatting.hpp"
#include "run/tables.hpp"
#include "elements/element_sets.hpp"
#include "elements/equinoctial.hpp"
#include "stats/clone_offset.hpp"
#include "stats/eigen_factor.hpp"
#include "stats/line_of_variations.hpp"
#include "stats/sigma_points.hpp"

namespace {

// The distance code and the elements of the offsets d.
CloneValues CodeAndElements(const NominalOrbit& orbit, const ParamMatrix& normal, ElementForms forms,
                            const ParamVector& d) {
    CloneValues clone;
    // 1. Squared distance under the normal matrix, distance code.
    clone.d2 = QuadraticForm(orbit.n, normal, d);
    clone.code = DistanceCode(orbit.n, clone.d2);
    // 2. The perturbed elements, and in Keplerian form: a fit in another
    //    set than the equinoctial one is perturbed in its own elements.
    if (orbit.set != ElementSet::kEquinoctial) {
        for (std::size_t i = 0; i < 6; ++i) {
            clone.fit[i] = orbit.fit[i] + d(static_cast<std::int32_t>(i) + 1);
        }
        if (forms == ElementForms::kWithKeplerian) {
            clone.elements = KeplerianOf(orbit.set, clone.fit, orbit.epoch, kSunGM);
        }
        return clone;
    }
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

void SkipCloneDraws(Generator& g, std::int64_t first, std::int64_t end, std::int32_t n) {
    const std::int64_t drawing = end - (first > 0 ? first : 1);
    if (drawing > 0) {
        GaussianSkip(g, static_cast<std::uint64_t>(drawing) * static_cast<std::uint64_t>(n));
    }
}

CloneValues SigmaStep(std::int64_t k, const NominalOrbit& orbit, const ParamMatrix& factor, Real scale,
                      const ParamMatrix& normal, ElementForms forms, ParamVector& d) {
    SigmaOffset(k, orbit.n, factor, scale, d);
    return CodeAndElements(orbit, normal, forms, d);
}

std::int32_t CloneFileParameterCount(const NominalOrbit& orbit) {
    return orbit.set == ElementSet::kEquinoctial || orbit.n == 6 ? orbit.n : 10;
}

const ParamVector& CloneFileOffsets(const NominalOrbit& orbit, const ParamVector& d, ParamVector& line) {
    if (orbit.set == ElementSet::kEquinoctial || orbit.n == 6) {
        return d;
    }
    for (std::int32_t place = 1; place <= 4; ++place) {
        line(6 + place) = 0.0L;
    }
    for (std::int32_t p = 7; p <= orbit.n; ++p) {
        const std::int32_t place = orbit.extraPlace[static_cast<std::size_t>(p)];
        if (place >= 1 && place <= 4) {
            line(6 + place) = d(p);
        }
    }
    return line;
}

CloneValues LovStep(std::int64_t k, const PreparedOrbit& prepared, Real smax, ElementForms forms, ParamVector& d) {
    const std::int32_t n = prepared.orbit.n;
    const Real sigma = k == 0 ? 0.0L : LovSigma(k, prepared.count, smax);
    for (std::int32_t i = 1; i <= n; ++i) {
        d(i) = sigma * prepared.lov.direction(i);
    }
    CloneValues clone = CodeAndElements(prepared.orbit, prepared.normal, forms, d);
    clone.sigmaLov = sigma;
    clone.weight = k == 0 ? 0.0L : 1.0L / static_cast<Real>(prepared.count);
    return clone;
}

CloneValues SampledStep(Generator& g, std::int64_t k, const PreparedOrbit& prepared, const Sampling& sampling,
                        Real sigmaScale, ElementForms forms, ParamVector& z, ParamVector& d) {
    switch (sampling.method) {
        case Method::kSigma:
            return SigmaStep(k, prepared.orbit, prepared.factor, sigmaScale, prepared.normal, forms, d);
        case Method::kLov: return LovStep(k, prepared, sampling.lovSigma, forms, d);
        case Method::kMonteCarlo: break;
    }
    CloneValues clone = CloneStep(g, k, prepared.orbit, prepared.factor, prepared.normal, forms, z, d);
    if (sampling.widened) {
        clone.weight = k == 0 ? 0.0L : WidenedWeight(prepared.orbit.n, clone.d2, sampling.widen);
    }
    return clone;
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

namespace {

// A number as the clone file writes it (text), read back as --check
// reads it; 0 for a text that cannot be read.
Real ReadBack(const std::string& text) {
    const std::size_t first = text.find_first_not_of(' ');
    ReadNumber number;
    std::size_t used = 0;
    if (first == std::string::npos || !ParseNumberText(std::string_view(text).substr(first), number, used)) {
        return 0.0L;
    }
    return number.value;
}

// A weight as the tables write it, read back.
Real WeightReadBack(Real w) {
    std::string text;
    AppendShortest(text, w);
    Real value = 0.0L;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// The clone file's 17-digit text of x, read back.
Real LongTextReadBack(Real x) {
    return ReadBack(MaskFormat(kLongMask, {x}));
}

/*
 * FitReadBack: a point of a fit in another set than the equinoctial one,
 * written as the clone file's Keplerian elements and read back into the
 * fit's set, as offsets from the nominal.
 *
 * Given:    orbit  the nominal orbit (set, fit, epoch)
 *           x      the point's six elements in the fit's set
 * Returned: y      y(1..6) its offsets, the angles' differences reduced to
 *                  (-180, 180] and a cometary tp's to the passage nearest
 *                  the nominal's; y(7..n) as they were
 */
void FitReadBack(const NominalOrbit& orbit, const SixElements& x, ParamVector& y) {
    const KeplerianSet e = KeplerianOf(orbit.set, x, orbit.epoch, kSunGM);
    const SixElements kep = {LongTextReadBack(e.a),    LongTextReadBack(e.e),    LongTextReadBack(e.i),
                             LongTextReadBack(e.node), LongTextReadBack(e.omega), LongTextReadBack(e.M)};
    const SixElements back =
        orbit.set == ElementSet::kKeplerian
            ? kep
            : ElementsOfState(orbit.set, StateOfElements(ElementSet::kKeplerian, kep, orbit.epoch, kSunGM),
                              orbit.epoch, kSunGM);
    for (std::size_t i = 0; i < 6; ++i) {
        y(static_cast<std::int32_t>(i) + 1) = back[i] - orbit.fit[i];
    }
    const std::size_t angles = orbit.set == ElementSet::kKeplerian ? 6 : orbit.set == ElementSet::kCometary ? 5 : 0;
    for (std::size_t i = 2; i < angles; ++i) {
        y(static_cast<std::int32_t>(i) + 1) = HalfTurnDegrees(y(static_cast<std::int32_t>(i) + 1));
    }
    if (orbit.set == ElementSet::kCometary && orbit.fit[1] < 1.0L) {
        const Real a = orbit.fit[0] / (1.0L - orbit.fit[1]);
        const Real period = 2.0L * kPi * std::sqrt(a * a * a / kSunGM);
        y(6) -= period * std::round(y(6) / period);
    }
}

/*
 * WrittenSigmaErrors: the sigma points of ALPHA, BETA, KAPPA as a run
 * writes them, read back, against the orbit's mean and covariance.
 *
 * Given:    orbit, covariance, factor  the orbit, its covariance and the
 *                                      covariance's square root
 *           parameters                 ALPHA, BETA, KAPPA, a valid spread
 * Returns:  SigmaMomentsError of the points' offsets as --check reads
 *           them from the clone file (its Keplerian elements converted
 *           back, the extra parameters' offsets) and the weights as the
 *           companion table writes them.
 */
SigmaMomentErrors WrittenSigmaErrors(const NominalOrbit& orbit, const ParamMatrix& covariance,
                                     const ParamMatrix& factor, const SigmaParameters& parameters) {
    const std::int32_t n = orbit.n;
    const SigmaWeights w = SigmaPointWeights(n, parameters);
    const bool equinoctial = orbit.set == ElementSet::kEquinoctial;
    const EquinoctialReference reference =
        ReferenceOf(EquinoctialToKeplerian(orbit.a, orbit.h, orbit.k, orbit.p, orbit.q, orbit.lambda));
    const std::size_t points = 2 * static_cast<std::size_t>(n) + 1;
    std::vector<ParamVector> offsets(points, MakeParamVector(n));
    std::vector<Real> wMean(points, WeightReadBack(w.other));
    std::vector<Real> wCov(points, WeightReadBack(w.other));
    wMean[0] = WeightReadBack(w.meanCentre);
    wCov[0] = WeightReadBack(w.covCentre);
    ParamVector d = MakeParamVector(n);
    for (std::size_t k = 0; k < points; ++k) {
        SigmaOffset(static_cast<std::int64_t>(k), n, factor, w.scale, d);
        ParamVector& y = offsets[k];
        for (std::int32_t i = 7; i <= n; ++i) {
            y(i) = ReadBack(NumberText(d(i)));
        }
        if (!equinoctial) {
            SixElements x;
            for (std::size_t i = 0; i < 6; ++i) {
                x[i] = orbit.fit[i] + d(static_cast<std::int32_t>(i) + 1);
            }
            FitReadBack(orbit, x, y);
            continue;
        }
        const KeplerianSet e = EquinoctialToKeplerian(orbit.a + d(1), orbit.h + d(2), orbit.k + d(3),
                                                      orbit.p + d(4), orbit.q + d(5), orbit.lambda + d(6));
        const KeplerianSet read = {ReadBack(MaskFormat(kLongMask, {e.e})),    ReadBack(MaskFormat(kLongMask, {e.i})),
                                   ReadBack(MaskFormat(kLongMask, {e.omega})), ReadBack(MaskFormat(kLongMask, {e.node})),
                                   ReadBack(MaskFormat(kLongMask, {e.a})),    ReadBack(MaskFormat(kLongMask, {e.M}))};
        const EquinoctialSet back = KeplerianToEquinoctialNear(read, reference);
        OffsetsFromNominal(back, orbit, y);
    }
    return SigmaMomentsError(n, covariance, offsets, wMean, wCov);
}

}  // namespace

Result<> SigmaTextsFit(const NominalOrbit& orbit, const ParamMatrix& covariance, const ParamMatrix& factor,
                       const SigmaParameters& parameters) {
    const SigmaMomentErrors errors = WrittenSigmaErrors(orbit, covariance, factor, parameters);
    if (SigmaMomentsHold(errors)) {
        return {};
    }
    std::string text = "--sigma: at ALPHA " + ShortNumber(parameters.alpha) +
                       " the sigma points lie too close together for the clone file's 17-digit texts: read "
                       "back, their weighted mean is off by " + ShortNumber(errors.mean) +
                       " sigma (at most " + ShortNumber(kSigmaMeanTolerance) +
                       " is allowed) and their weighted covariance by " + ShortNumber(errors.covariance) +
                       " relative (at most " + ShortNumber(kSigmaCovarianceTolerance) + "); ";
    // The smallest ALPHA from which on the points hold, for the same BETA
    // and KAPPA.  The rounding makes the errors jump about from one ALPHA
    // to the next, so ALPHA goes down from 1 in steps of 10^(1/20) until
    // the first that fails; the one before it is named, rounded up to the
    // three digits shown, as the command line reads that text, and checked
    // again (one unit of the third digit up at a time).
    SigmaParameters trial = parameters;
    const auto holds = [&](Real alpha) {
        trial.alpha = alpha;
        return SigmaMomentsHold(WrittenSigmaErrors(orbit, covariance, factor, trial));
    };
    constexpr int kStepsPerDecade = 20;
    Real smallest = 0.0L;
    for (int step = 0;; ++step) {
        const Real alpha = std::pow(10.0L, -static_cast<Real>(step) / kStepsPerDecade);
        if (alpha <= parameters.alpha || !holds(alpha)) {
            break;
        }
        smallest = alpha;
    }
    if (smallest == 0.0L) {
        return {{}, text + "no ALPHA up to 1 gives points they carry for this orbit; no clone file written"};
    }
    const Real unit = std::pow(10.0L, std::floor(std::log10(smallest)) - 2.0L);
    Real digits = std::ceil(smallest / unit);
    std::string shown;
    for (int tries = 0; tries < 200; ++tries, digits += 1.0L) {
        shown = ShortNumber(digits * unit);
        Real alpha = 0.0L;
        std::from_chars(shown.data(), shown.data() + shown.size(), alpha);
        if (holds(alpha)) {
            break;
        }
    }
    return {{}, text + "ALPHA " + shown + " and every one tried above it (20 a decade, up to 1) give points they "
                       "carry for this orbit; no clone file written"};
}
