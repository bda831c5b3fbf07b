// One step of the clone loop: the clone's offsets, its elements and its
// distance code.
#pragma once

#include <cstdint>
#include <string>

#include "common/real.hpp"
#include "common/result.hpp"
#include "elements/equinoctial.hpp"
#include "run/arguments.hpp"
#include "run/prepare.hpp"
#include "stats/gaussian_source.hpp"
#include "stats/sigma_points.hpp"

// What a clone step yields besides the offsets.
struct CloneValues {
    EquinoctialSet equinoctial;  // an equinoctial fit's clone: the nominal elements plus the offsets
    SixElements fit = {};        // any other fit's clone: its six elements plus the offsets,
                                 // in the fit's set (NominalOrbit::set)
    KeplerianSet elements;       // the same in Keplerian form, degrees, when asked for
    std::int32_t code = 0;       // its distance code
    Real d2 = 0.0L;              // the squared distance the code stands for
    Real sigmaLov = 0.0L;        // --method lov: the point's sigma on the line
    Real weight = 1.0L;          // --method lov and --widen: the clone's weight
};

// Whether a step converts the clone to Keplerian elements: the clone file
// and the cometary table of an equinoctial fit need them, the Cartesian
// table does not (it is computed from the equinoctial elements), and the
// conversion's arctangents are a good part of a clone's cost.  A fit in
// another set converts to Keplerian elements by KeplerianOf when asked.
enum class ElementForms { kEquinoctial, kWithKeplerian };

/*
 * CloneStep: clone k, computed as the run's clone loop computes it.
 *
 * Given:    k       clone index; 0 is the nominal orbit and draws nothing
 *           orbit   the nominal orbit, n included
 *           factor  lower-triangular Cholesky factor of the covariance
 *           normal  the normal matrix
 *           forms   kWithKeplerian to fill in the Keplerian elements
 * Given and returned:
 *           g       the generator, seeded before the first k > 0
 *           z       size n: the clone's n standard normal deviates (k > 0);
 *                   left as it was for k = 0
 *           d       size n: the offsets factor * z, all zero for k = 0
 * Returns:  the elements of the nominal orbit plus the offsets, in the
 *           fit's own set (equinoctial, or fit for the others), and
 *           (asked for) converted to Keplerian form; the distance code of
 *           the offsets' squared distance under the normal matrix.
 * Notes:    draws n deviates from g for k > 0.  The offsets, the
 *           factor and the normal matrix are all in the fit's own
 *           elements.  The record of the clone also needs d, whose
 *           entries 7 to n are the offsets of the extra parameters.
 */
CloneValues CloneStep(Generator& g, std::int64_t k, const NominalOrbit& orbit, const ParamMatrix& factor,
                      const ParamMatrix& normal, ElementForms forms, ParamVector& z, ParamVector& d);

/*
 * SkipCloneDraws: the generator moved past the draws of clones first to
 * end - 1, as CloneStep would move it, without computing them.
 *
 * Given:   first, end  the clones [first, end)
 *          n           parameter count
 * Given and returned:
 *          g           the generator, as after CloneStep of those clones
 * Notes:   CloneStep draws n deviates for each k > 0 (CloneOffset) and
 *          none for k = 0: a block of clones can be computed anywhere
 *          from the generator as this leaves it at the block's first.
 */
void SkipCloneDraws(Generator& g, std::int64_t first, std::int64_t end, std::int32_t n);

/*
 * SigmaStep: sigma point k, computed as CloneStep computes a clone.
 *
 * Given:    k       point index, 0 to 2n; 0 is the nominal orbit
 *           orbit   the nominal orbit, n included
 *           factor  a square root of the covariance, lower-triangular
 *           scale   sqrt(n + lambda) of the sigma points
 *           normal  the normal matrix
 *           forms   kWithKeplerian to fill in the Keplerian elements
 * Returned: d       size n: the point's offsets (SigmaOffset)
 * Returns:  as CloneStep: the elements of the nominal orbit plus the
 *           offsets, and the distance code of the offsets.
 */
CloneValues SigmaStep(std::int64_t k, const NominalOrbit& orbit, const ParamMatrix& factor, Real scale,
                      const ParamMatrix& normal, ElementForms forms, ParamVector& d);

/*
 * CloneFileOffsets: the offsets a clone's record writes on its
 * extra-parameter line.
 *
 * Given:    orbit  the nominal orbit: its set, n and extraPlace
 *           d      the clone's offsets, size n
 * Returned: line   size 10, used for a fit that names its parameters:
 *                  line(6 + place) = d(p) for each parameter p of place
 *                  1 (A1), 2 (A2), 3 (A3) or 4 (DT); 0 elsewhere
 * Returns:  d itself (an equinoctial fit's positional line: (0, d7, 0,
 *           0), (d7, d8, 0, 0), (d7, d8, d9, 0); or six parameters), or
 *           line, whose size CloneFileParameterCount gives.
 * Notes:    a parameter of place 0 (one the line has no place for) is
 *           left off the line; the companion table carries it by name.
 */
const ParamVector& CloneFileOffsets(const NominalOrbit& orbit, const ParamVector& d, ParamVector& line);

// The parameter count the clone file writes a record's extra-parameter
// line for: n for an equinoctial fit and for six parameters, 10 for any
// other fit (its parameters by place, CloneFileOffsets).
std::int32_t CloneFileParameterCount(const NominalOrbit& orbit);

/*
 * LovStep: point k of the line of variations, computed as CloneStep
 * computes a clone.
 *
 * Given:    k         point index, 0 to prepared.count; 0 is the nominal
 *                     orbit (sigma 0, weight 0)
 *           prepared  the orbit, its normal matrix, its line (lov) and
 *                     the count
 *           smax      the line's half length in sigma
 *           forms     kWithKeplerian to fill in the Keplerian elements
 * Returned: d         size n: sigma_k times the line's direction
 * Returns:  as CloneStep, with sigmaLov = LovSigma(k, count, smax) and
 *           weight 1 / count.
 */
CloneValues LovStep(std::int64_t k, const PreparedOrbit& prepared, Real smax, ElementForms forms, ParamVector& d);

/*
 * SampledStep: clone k by the run's method: CloneStep for Monte Carlo
 * clones (with --widen the factor is K times the covariance's, and the
 * clone's weight WidenedWeight of its d2, 0 for the nominal orbit),
 * SigmaStep for the sigma points (sigmaScale their scale), LovStep for
 * the line of variations.  The one place the clone loops choose.
 */
CloneValues SampledStep(Generator& g, std::int64_t k, const PreparedOrbit& prepared, const Sampling& sampling,
                        Real sigmaScale, ElementForms forms, ParamVector& z, ParamVector& d);

/*
 * FactorByEigen: the covariance's square root from its eigendecomposition,
 * with the words a run shows.
 *
 * Given:    n           parameter count
 *           covariance  the covariance; not changed
 * Returned: factor      the lower-triangular square root, on success
 * Returns:  on success, as value, the note that says how many eigenvalues
 *           were set to 0 and how large (empty when none was); failure,
 *           the reason the covariance is refused: an eigenvalue below
 *           -n eps lambda_max, a largest eigenvalue that is not above 0
 *           (a covariance of zeros spreads no clone: an empty file or
 *           one of text reads as one), or a value that is not finite.  Both start with
 *           "--factor eigen: " and leave the program's name or the
 *           record's to the caller.
 */
[[nodiscard]] Result<std::string> FactorByEigen(std::int32_t n, const ParamMatrix& covariance, ParamMatrix& factor);

/*
 * EigenFactorHint: whether --factor eigen would sample a covariance that
 * Cholesky refused.
 *
 * Given:    n           parameter count
 *           covariance  the covariance Cholesky refused; not changed
 * Returns:  the hint that names --factor eigen and the lowest eigenvalue
 *           when FactorByEigen would factor the covariance (every
 *           eigenvalue at least -n eps lambda_max, the largest above 0);
 *           else empty: the hint is never given for a covariance that
 *           the eigendecomposition refuses too.
 */
std::string EigenFactorHint(std::int32_t n, const ParamMatrix& covariance);

/*
 * SigmaTextsFit: whether the written texts can carry the sigma points.
 *
 * Given:    orbit       the nominal orbit, n included
 *           covariance  its covariance (the diagonal as read)
 *           factor      the covariance's square root
 *           parameters  ALPHA, BETA, KAPPA, with a valid spread
 * Returns:  success when the points, written as the run writes them (the
 *           clone file's 17-digit Keplerian elements, the tables'
 *           weights) and read back as --check reads them (into the
 *           fit's own element set, through the state for the cometary
 *           and Cartesian sets), keep their
 *           weighted mean and covariance within kSigmaMeanTolerance and
 *           kSigmaCovarianceTolerance (SigmaMomentsError); else the
 *           failure, naming both errors and the ALPHA from which on the
 *           points hold, for the same BETA and KAPPA (tried from 1 down,
 *           20 values a decade).  It starts with "--sigma: ".
 * Notes:    a small ALPHA brings the points within a few units of the
 *           texts' last digit of one another while the centre's weight,
 *           1 - n / (n + lambda), grows large and negative: the rounding
 *           then outweighs the spread.
 */
[[nodiscard]] Result<> SigmaTextsFit(const NominalOrbit& orbit, const ParamMatrix& covariance, const ParamMatrix& factor,
                                     const SigmaParameters& parameters);
