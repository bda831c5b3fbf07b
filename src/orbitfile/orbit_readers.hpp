// One reader per layout, picked by DetectLayout, then the scratch files:
// the one way every orbit file and every record is read.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "common/result.hpp"
#include "orbitfile/layout_detection.hpp"
#include "orbitfile/orbit_read.hpp"
#include "orbitfile/scratch_files.hpp"

/*
 * OrbitReader: what a layout's reader is.
 *
 * Given:   path    the orbit file's name, for the failure text
 *          lines   the lines the file has, line 1 first; the fixed
 *                  layout's reader takes at least 28 (a line the file
 *                  lacks as empty text)
 * Returned:
 *          blocks  the lines that go to COVAR.DAT and NORMAL.DAT
 * Returns: the orbit, both matrices, the faults and the echo; on failure
 *          the message and as much of the echo as is known.
 * Notes:   a reader touches no file; a new layout is a new reader and a
 *          new OrbitLayout, DetectLayout telling it.
 */
using OrbitReader = Result<OrbitRead> (*)(std::string_view path, std::span<const std::string> lines,
                                          MatrixBlocks& blocks);

// The reader of a layout.
[[nodiscard]] OrbitReader ReaderOf(OrbitLayout layout);

/*
 * ReadLayout: read the lines by their layout's reader, then write the
 * scratch files from the blocks it read.
 *
 * Given:   path     the orbit file's name
 *          layout   as DetectLayout tells it
 *          lines    the lines the reader reads (see OrbitReader)
 *          scratch  false: no file is touched; the fixed layout's matrices
 *                   come from the same bytes, formed in memory only
 * Returns: the reader's result; a reader that fails writes no scratch
 *          file, nor does one of the services' files (NEOCC's, a JSON
 *          file: no lines of a normal matrix), and a scratch file that
 *          cannot be written is the
 *          failure ("Cannot write COVAR.DAT: Permission denied"), the
 *          echo kept.
 */
[[nodiscard]] Result<OrbitRead> ReadLayout(std::string_view path, OrbitLayout layout,
                                           std::span<const std::string> lines, bool scratch);
