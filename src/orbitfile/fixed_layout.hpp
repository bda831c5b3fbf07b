// The reader of the fixed layout: header fields by line and column, the
// matrices from the bytes the two blocks give the scratch files.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "common/result.hpp"
#include "orbitfile/orbit_read.hpp"
#include "orbitfile/scratch_files.hpp"

/*
 * ReadFixedLayout: the nominal orbit and both matrices by fixed line and
 * column.
 *
 * Given:   path    the orbit file's name (unused: this layout cannot fail)
 *          lines   the file's lines 1 to 28 at least, a line the file
 *                  lacks as empty text
 * Returned:
 *          blocks  lines 15 to 21 (COVAR.DAT) and 22 to 28 (NORMAL.DAT)
 * Returns: the orbit, both matrices of size n, the echo (lines 7 to 11)
 *          and the faults of lines 7 to 9; never a failure.
 * Notes:
 *   1. a, h, k, p, q and the mean longitude are columns 8-29, 32-49,
 *      52-69, 73-90, 94-111 and 113-129 of line 7; the epoch is 2400000.5
 *      plus columns 9-24 of line 8; H columns 7-12 of line 9.
 *   2. n is the digit in column 16 of line 11 (anything else counts as 0),
 *      raised to 6.  Parameters 7 to n are named by the LSP and NGR lines
 *      among all the lines given (ReadDynamicalParameters).
 *   3. The matrices are the upper triangles read row by row, alternating
 *      between the two blocks' ScratchBytes, in free format
 *      (ReadNextNumber); a read past the data gives 0.  They are the bytes
 *      written to the scratch files, formed here in memory, never read
 *      back from the files.
 */
[[nodiscard]] Result<OrbitRead> ReadFixedLayout(std::string_view path,
                                                std::span<const std::string> lines,
                                                MatrixBlocks& blocks);
