// The JSON answer of JPL's Small-Body Database API with the covariance
// (query parameter cov=mat): a fit in cometary elements.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "common/result.hpp"
#include "orbitfile/orbit_read.hpp"
#include "orbitfile/scratch_files.hpp"

// Whether a JSON document is such an answer: an object with an "orbit"
// object beside an "object" or a "signature" object.
[[nodiscard]] bool IsSbdbJson(const nlohmann::json& document);

/*
 * ReadSbdbJson: the orbit and covariance of an SBDB answer (an
 * OrbitReader).
 *
 * Given:   path   the file's name, for the failure text
 *          lines  the file's lines, the whole JSON text
 * Returned:
 *          blocks left empty: the file gives no lines for scratch files
 * Returns: the orbit in the cometary set, q, e, i, node, omega, tp (au,
 *          degrees, tp a JD in TDB), and after them the extra parameters
 *          of orbit.covariance.labels (A1, A2, A3, DT, places 1 to 4 of
 *          the clone file's line), their nominal values from
 *          orbit.model_pars; the covariance (orbit.covariance.data, in
 *          SBDB's units) put into that order, its inverse as the normal
 *          matrix.
 * Notes:
 *  1. The elements the covariance is taken about are the covariance's
 *     own (orbit.covariance.elements, at orbit.covariance.epoch) when it
 *     gives them: SBDB's orbit.elements may be at another epoch, years
 *     away.  Without them, orbit.elements are used when their epoch is
 *     the covariance's (OrbitOrigin::note says so), and the file is
 *     refused when it is not.
 *  2. Refused, with the reason: a file without orbit.covariance (naming
 *     cov=mat), labels that are not e, q, tp, node, peri, i once each
 *     and then at most four of A1, A2, A3, DT, a matrix that is not n by
 *     n, an entry or element that holds no finite number, a variance not
 *     above 0, a matrix that is not symmetric or not positive definite,
 *     an equinox other than J2000.
 *  3. H is phys_par's H when given (comets have none: 0); the
 *     designation is object.fullname, else object.des.
 */
[[nodiscard]] Result<OrbitRead> ReadSbdbJson(std::string_view path, std::span<const std::string> lines,
                                             MatrixBlocks& blocks);
