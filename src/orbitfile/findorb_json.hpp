// The reader of the covar.json that Find_Orb writes after a fit: a
// heliocentric ecliptic J2000 state and its covariance, in au and au/day.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "common/result.hpp"
#include "orbitfile/orbit_read.hpp"
#include "orbitfile/scratch_files.hpp"

// Whether a JSON document has the shape of a covar.json: an object with
// the member "covar" or "state_vect" (a file that lacks one of them is
// a covar.json that its reader refuses, naming it).
[[nodiscard]] bool IsFindOrbJson(const nlohmann::json& document);

/*
 * ReadFindOrbJson: the orbit of a covar.json, as every reader hands it
 * back (OrbitReader, orbit_readers.hpp).
 *
 * Given:   path    the orbit file's name, for the failure text
 *          lines   the file's lines
 * Returned:
 *          blocks  untouched: the file has no lines for the scratch files
 * Returns: set kCartesian, fit x, y, z, vx, vy, vz (au, au/day) from the
 *          first six numbers of "state_vect"; epoch the Julian Date of
 *          "epoch" (origin.timeScale "TT", frame heliocentric ecliptic
 *          J2000); n the order of "covar" (6 to 10), an array of n rows
 *          of n numbers, its upper triangle mirrored, every number read
 *          from its own text; parameters 7 to n named param7 to param10,
 *          placed nowhere (the file names none), their nominal values
 *          the further numbers of "state_vect" when it has n, else 0;
 *          the normal matrix the inverse of the covariance
 *          (NormalOfCovariance, which refuses one that is not positive
 *          definite); origin.format "Find_Orb covar.json"; the echo: the
 *          format, the state and the epoch as the file gives them.
 *          On failure "Cannot read PATH: REASON": its JSON broken or cut
 *          short, "covar" missing or of no n x n shape with n from 6 to
 *          10, a member that holds no finite number, "covar" not
 *          symmetric beyond its texts' rounding, "state_vect" of neither
 *          6 nor n numbers, "epoch" missing.
 */
[[nodiscard]] Result<OrbitRead> ReadFindOrbJson(std::string_view path, std::span<const std::string> lines,
                                                MatrixBlocks& blocks);
