// The checks a covariance read from a file of the services gets before it
// is sampled, and the normal matrix (its inverse) such files do not give.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "common/real.hpp"
#include "common/result.hpp"

/*
 * NormalOfCovariance: check a covariance and give its inverse.
 *
 * Given:    name        what the matrix is, for the reason
 *                       ("orbit.covariance")
 *           labels      the names of its rows, 1 to n (labels[0] unused)
 *           covariance  both triangles as the file gives them
 * Returned: covariance  made exactly symmetric: the lower triangle set to
 *                       the upper
 * Returns:  the normal matrix, the inverse of the covariance (the
 *           offsets' squared distance is taken under it); on failure the
 *           reason: "NAME gives the variance of LABEL as V, not above 0",
 *           "NAME is not symmetric: (LABEL, LABEL) holds A and (LABEL,
 *           LABEL) B", "NAME is not positive definite: it describes no
 *           spread of orbits".
 * Notes:    two entries count as one when they differ by no more than
 *           1e-12 of the geometric mean of their variances: texts of 16
 *           digits of the same value always do.  The inverse comes from
 *           Eigen's Cholesky factorization in 80 bits.
 */
[[nodiscard]] Result<ParamMatrix> NormalOfCovariance(std::string_view name,
                                                     std::span<const std::string> labels,
                                                     ParamMatrix& covariance);
