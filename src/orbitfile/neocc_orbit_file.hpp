// The reader of NEOCC's orbit files (.ke0, .ke1): the OEF layout with
// Keplerian elements on a KEP line, a COV block and a COR block of
// correlations in place of the normal matrix.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "common/real.hpp"
#include "common/result.hpp"
#include "orbitfile/label_blocks.hpp"
#include "orbitfile/orbit_read.hpp"
#include "orbitfile/scratch_files.hpp"

// The parameter count a Keplerian file may give: six elements and up to
// four dynamical parameters.
inline constexpr std::int32_t kNeoccMaximumParameters = 10;

/*
 * CorrelationDisagreement: whether a COR block says what the COV block says.
 *
 * Given:   name         the orbit file's name, for the failure text
 *          lines        the record's lines
 *          correlation  the COR lines
 *          covariance   the covariance read from the COV lines, size n
 *          orbit        its extraName, for naming parameters 7 to n
 * Returns: empty when every correlation (i, j) of the leading n x n
 *          block, as the COR text gives it, lies within the texts'
 *          rounding of C(i, j) / sqrt(C(i, i) C(j, j)) from the COV texts;
 *          else "Cannot read NAME: its COR block disagrees with its COV
 *          block: the correlation of X and Y is R, the COV block gives S
 *          (off by D, beyond the texts' rounding, B)", or the COR block's
 *          own count fault.
 * Notes:   the bound is half a unit of each text's last digit carried
 *          through the ratio (the COV texts' relative halves, the COR
 *          text's absolute half), and 8 units of a double's last place
 *          for the service's own arithmetic (its diagonals read
 *          0.9999999999999998).
 */
[[nodiscard]] std::string CorrelationDisagreement(std::string_view name, std::span<const std::string> lines,
                                                  LineRun correlation, const ParamMatrix& covariance,
                                                  const NominalOrbit& orbit);

/*
 * ReadNeoccLayout: the orbit of a Keplerian OEF file, as every reader
 * hands it back (OrbitReader, orbit_readers.hpp).
 *
 * Given:   path    the orbit file's name, for the failure text
 *          lines   the lines the file has, line 1 first
 * Returned:
 *          blocks  the COV lines; the scratch files are not written for
 *                  this layout (ReadLayout), which holds no normal matrix
 * Returns: set kKeplerian, fit a, e, i, node, omega, M (au, degrees) from
 *          the first six numbers of the first KEP line of the first
 *          record, the epoch from its MJD line (2400000.5 plus its first
 *          number; origin.timeScale its second field, "TDT"), H from the
 *          MAG line, n from the LSP line (6 to 10), parameters 7 to n
 *          named by their number in the LSP list (1 A1, 2 A2, 3 A3, 4 DT,
 *          placed there; another number "paramP", place 0) with the NGR
 *          line's nominal values, the covariance from the COV lines (the
 *          upper triangle, as the labelled reader reads it) checked
 *          against the COR lines (CorrelationDisagreement); the normal
 *          matrix the covariance's inverse (NormalOfCovariance, which
 *          refuses one that is not positive definite); origin.format
 *          "NEOCC"; the echo: the five lines from the KEP line on.
 * Notes:   the "!" lines (PERIHELION, MOID, RMS, ...) are comments,
 *          never read.  Refused: no KEP, MJD or COV line ("... no COV
 *          line: an orbit file without a covariance"), an LSP dimension
 *          above 10, a COV or COR block that is no upper triangle of at
 *          least n x n, a COR block that disagrees.
 */
[[nodiscard]] Result<OrbitRead> ReadNeoccLayout(std::string_view path, std::span<const std::string> lines,
                                                MatrixBlocks& blocks);
