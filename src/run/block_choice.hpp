// The block a run samples of a file that gives its orbit in several
// element sets (mpc_orb.json), and whether those blocks agree.
#pragma once

#include <string>
#include <string_view>

#include "common/result.hpp"
#include "orbitfile/orbit_read.hpp"

// How close two blocks must be to describe one orbit: their nominal
// states, position and velocity each relative to its length, and their
// covariances, one moved into the other's set by the conversion's
// Jacobian, each entry relative to the geometric mean of its variances.
// A real file's CAR and COM blocks agree to 3e-12 and 3e-11.
inline constexpr long double kStateAgreement = 1e-10L;
inline constexpr long double kCovarianceAgreement = 1e-6L;

/*
 * BlockDisagreement: why two blocks do not describe one orbit.
 *
 * Given:   one, other  two blocks of a file, with one epoch
 * Returns: empty text when they agree; else the reason: "the KEP block's
 *          state lies 4.5e-01 of its length from the COM block's", or
 *          "the KEP block's covariance differs from the COM block's moved
 *          to KEP elements: (a, a) is 1.9e-16, from the COM block
 *          2.9e-16", the worst entry named.
 * Notes:   the other's covariance is moved by ElementJacobian at its own
 *          nominal; extra parameters carry over as they are (their
 *          derivative is 1), and must be the same names in both.
 */
[[nodiscard]] std::string BlockDisagreement(const OrbitBlock& one, const OrbitBlock& other);

/*
 * ChooseBlock: the block of the read that the run samples.
 *
 * Given:   path    the orbit file's name, for the failure text
 *          read    as the reader gave it
 *          wanted  "CAR", "COM" or "KEP" (--block), or empty for the
 *                  default
 * Returns: the read with orbit, covariance, normal and origin.block
 *          those of the block chosen, and a line naming it after the
 *          echo: the one wanted, or the default
 *          block when it agrees with the others, else the first block
 *          that does (origin.note says which was refused and why).  A
 *          failed read, and a read of a file without blocks, come back as
 *          they are (--block names nothing in such a file).
 *          Failures: "Cannot read PATH: it holds no KEP block (it holds
 *          CAR, COM)", "Cannot read PATH: its KEP block disagrees: ...",
 *          "Cannot read PATH: no two of its blocks agree: ...".
 * Notes:   a block agrees when it agrees with every other block that
 *          agrees with some other block: with CAR and COM agreeing and
 *          KEP off, KEP is refused; with two blocks that disagree, both
 *          are; a file of one block has nothing to check it against.
 */
[[nodiscard]] Result<OrbitRead> ChooseBlock(std::string_view path, Result<OrbitRead> read,
                                            std::string_view wanted);
