// The MPC's mpc_orb.json: one orbit fit given in several element sets,
// each block with its own covariance.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "common/result.hpp"
#include "orbitfile/orbit_read.hpp"
#include "orbitfile/scratch_files.hpp"

// Whether a JSON document is an mpc_orb.json: an object with an
// "epoch_data" object and a CAR, COM or KEP object.
[[nodiscard]] bool IsMpcOrbJson(const nlohmann::json& document);

/*
 * ReadMpcOrbJson: every block of an mpc_orb.json (an OrbitReader).
 *
 * Given:   path   the file's name, for the failure text
 *          lines  the file's lines, the whole JSON text
 * Returned:
 *          blocks left empty: the file gives no lines for scratch files
 * Returns: OrbitRead::blocks, one for each of the CAR, COM and KEP blocks
 *          the file has, in that order: the set's six elements
 *          (coefficient_names x, y, z, vx, vy, vz; q, e, i, node,
 *          argperi, peri_time; a, e, i, node, argperi, mean_anomaly: au,
 *          au / day, degrees, peri_time an MJD made a JD), the
 *          non-gravitational coefficients after them by their own names
 *          (A1, A2, A3 and DT placed 1 to 4 on the clone file's line,
 *          every other name, yarkovski say, placed nowhere: 0), the
 *          covariance from the upper triangle of the cov00 ... cov99 slot
 *          grid, its inverse.  The orbit, covariance and normal matrix are
 *          the default block's: COM, else CAR, else KEP (origin.block).
 *          The epoch is epoch_data.epoch, an MJD, in the time scale of
 *          epoch_data.timesystem (TDT), never converted.
 * Notes:   whether the blocks agree with each other is not the reader's
 *          to say (it needs the element sets' conversions): the run
 *          checks it when it picks a block.  Refused, with the reason: a
 *          file without a block, a block whose first six names are not
 *          its set's, more than ten coefficients or fewer than six, a
 *          value or slot that holds no finite number, a slot beyond n
 *          that holds one, a variance not above 0, a covariance not
 *          positive definite, an epoch that is no MJD, a reference
 *          system that is not the ecliptic.
 */
[[nodiscard]] Result<OrbitRead> ReadMpcOrbJson(std::string_view path, std::span<const std::string> lines,
                                               MatrixBlocks& blocks);
