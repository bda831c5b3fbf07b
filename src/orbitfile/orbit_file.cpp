// An orbit read from a file whole (lines 1 to 28, on to the first EQU
// line, the layout they show, the rest of a labelled file) or from a
// record's lines, then the layout's reader and the scratch files.
#include "orbitfile/orbit_file.hpp"

#include <algorithm>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/failure_text.hpp"
#include "system/files.hpp"
#include "orbitfile/layout_detection.hpp"
#include "orbitfile/orbit_layout.hpp"
#include "orbitfile/orbit_lines.hpp"
#include "orbitfile/orbit_readers.hpp"

namespace {

/*
 * ReadOnward: read further lines of the orbit file onto lines.
 *
 * Given:   file       the orbit file
 *          lines      the lines read so far
 *          untilEqu   stop after the next EQU line
 *          keptBytes  the bytes of the lines read so far
 *          limits     the lines and bytes that may be kept
 * Returned:
 *          lines      with the further lines appended
 *          keptBytes  updated
 * Returns: false when the file has ended for this reader: at its end, at
 *          a Ctrl+Z, at limits.lines lines, or before a line that would
 *          take the kept bytes past limits.bytes.  What lies beyond is
 *          treated as absent, so that a huge file cannot take up all
 *          memory.
 */
bool ReadOnward(TextFile& file, std::vector<std::string>& lines, bool untilEqu,
                std::size_t& keptBytes, const ReadLimits& limits) {
    while (lines.size() < limits.lines) {
        std::string line;
        if (ReadLine(file, line) != 0 || keptBytes + line.size() > limits.bytes) {
            return false;
        }
        keptBytes += line.size();
        lines.push_back(std::move(line));
        if (untilEqu && IsLabelLine(lines.back(), kEquLabel)) {
            return true;
        }
    }
    return false;
}

}  // namespace

Result<OrbitRead> ReadOrbitFile(std::string_view path, bool scratch, const ReadLimits& limits) {
    // 1. Open the orbit file.  One that cannot be opened for reading, or
    //    that is not a regular file, ends the reading with its reason before
    //    anything is echoed or written.  It stays open, held shared, until
    //    the reading ends.
    OpenResult opened = OpenForReading(path);
    if (opened.error != 0) {
        Result<OrbitRead> refused;
        refused.failure = CannotText("read", path, ErrorText(opened.error));
        return refused;
    }
    TextFile& file = opened.file;

    // 2. Lines 1 to 28, a missing line as empty text (a line after the
    //    file's end, or its Ctrl+Z, reads as empty text); more stays true
    //    while the file may hold further lines.
    std::vector<std::string> lines(kFixedLines);
    bool more = true;
    std::size_t keptBytes = 0;
    for (std::string& line : lines) {
        more = ReadLine(file, line) == 0 && more;
        keptBytes += line.size();
    }

    // 3. Whether a file's END_OF_HEADER comes before its first EQU line
    //    may take lines past line 28: the layout is told from them.
    if (more && FirstLine(lines, kEquLabel) == kNoLine) {
        more = ReadOnward(file, lines, true, keptBytes, limits);
    }
    const OrbitLayout layout = DetectLayout(lines);

    // 4. A file read by its labels, or a JSON file: the rest of its lines.
    if (layout != OrbitLayout::kFixed && more) {
        ReadOnward(file, lines, false, keptBytes, limits);
    }

    // 5. The layout's reader, then the scratch files.
    return ReadLayout(path, layout, lines, scratch);
}

Result<OrbitRead> ReadOrbitRecord(std::string_view path, std::span<const std::string> recordLines,
                                  bool scratch) {
    // 1. The layout, told from the record's lines.
    const OrbitLayout layout = DetectLayout(recordLines);
    if (layout != OrbitLayout::kFixed) {
        return ReadLayout(path, layout, recordLines, scratch);
    }
    // 2. The fixed layout reads the record's lines 1 to 28, a line it
    //    lacks as empty text.
    std::vector<std::string> lines(kFixedLines);
    std::copy_n(recordLines.begin(), std::min(kFixedLines, recordLines.size()), lines.begin());
    return ReadLayout(path, layout, lines, scratch);
}
