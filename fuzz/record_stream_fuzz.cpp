// The record reader of catalogue mode (OpenOrbitRecords, NextOrbitRecord,
// RecordLinesDesignation, ReadOrbitRecord) on arbitrary file bytes,
// through the real file layer.
//
// The bytes become an orbit file in a scratch directory.  What must hold:
//   1. The file opens, and the records end: the first call gives one
//      record, and there are never more records than lines.
//   2. Nothing is lost or merged out of order: the header and the
//      records' own lines, put end to end, are the file's lines (split at
//      CR, CR LF and LF, read to the real end past any Ctrl+Z), less the
//      lines of Ctrl+Z bytes alone; each record gives the header first.
//   3. Every record after the first opens with a name line; no record
//      holds two lines that name a record before its first element line
//      (EQU, KEP), unless it is the first of a file without a header.
//   4. A designation holds no line end and ends in no blank; a record
//      read as an orbit fails with "Cannot ..." or gives finite fields.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.hpp"
#include "orbitfile/labelled_orbit_file.hpp"
#include "orbitfile/orbit_file.hpp"
#include "orbitfile/orbit_layout.hpp"
#include "orbitfile/record_stream.hpp"

namespace {

// The file's lines, split independently of the reader.
std::vector<std::string> FileLines(std::string_view bytes) {
    std::vector<std::string> lines = SplitLines(bytes);
    std::vector<std::string> kept;
    for (std::string& l : lines) {
        if (l.empty() || l.find_first_not_of('\x1a') != std::string::npos) {
            kept.push_back(std::move(l));
        }
    }
    return kept;
}

// A line that names a record: a name line that is no header line
// (END_OF_HEADER, or a keyword of letters, digits and "_", blanks, "=").
bool Names(const std::string& line) {
    if (!IsNameLine(line) || IsHeaderEnd(line)) {
        return false;
    }
    std::size_t at = 0;
    while (at < line.size() && ((line[at] >= 'a' && line[at] <= 'z') || (line[at] >= 'A' && line[at] <= 'Z') ||
                                (line[at] >= '0' && line[at] <= '9') || line[at] == '_')) {
        ++at;
    }
    const std::size_t blanks = line.find_first_not_of(' ', at);
    const bool keyword = at > 0 && blanks != at && blanks != std::string::npos && line[blanks] == '=';
    return !keyword;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string path = FuzzScratchDirectory() + "/records.eq0";
    FuzzWriteFile(path, data, size);
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string input(bytes.substr(0, 200));

    // 1. Open, and records that end.
    Result<OrbitRecords> open = OpenOrbitRecords(path);
    FUZZ_CHECK(open.failure.empty(), Printable(input) + " -> " + Printable(open.failure));
    OrbitRecords& records = open.value;
    const std::vector<std::string> fileLines = FileLines(bytes);
    const std::vector<std::string> header = records.header;
    std::vector<std::string> joined = header;
    std::vector<std::string> lines;
    bool tooLong = false;
    bool anyTooLong = false;
    std::size_t count = 0;
    while (NextOrbitRecord(records, lines, tooLong)) {
        ++count;
        FUZZ_CHECK(count <= fileLines.size() + 1, Printable(input) + ": " + std::to_string(count) + " records");
        anyTooLong = anyTooLong || tooLong;

        // 2. The header first, then the record's own lines.
        FUZZ_CHECK(lines.size() >= header.size(), Printable(input));
        for (std::size_t i = 0; i < header.size(); ++i) {
            FUZZ_CHECK(lines[i] == header[i], Printable(input) + ": header line " + std::to_string(i));
        }
        const std::size_t own = header.size();
        joined.insert(joined.end(), lines.begin() + static_cast<std::ptrdiff_t>(own), lines.end());

        // 3. Where the record begins and how many names it holds before its
        //    element line.
        if (count > 1) {
            FUZZ_CHECK(lines.size() > own && IsNameLine(lines[own]),
                       Printable(input) + ": record " + std::to_string(count) + " opens without a name line");
        }
        if (count > 1 || !header.empty()) {
            std::size_t names = 0;
            for (std::size_t i = own; i < lines.size() && !IsElementLine(lines[i]); ++i) {
                names += Names(lines[i]) ? 1 : 0;
            }
            FUZZ_CHECK(names <= 1, Printable(input) + ": record " + std::to_string(count) + " holds " +
                                       std::to_string(names) + " names before its element line");
        }

        // 4. The designation, and the record read as an orbit.
        const std::string designation = RecordLinesDesignation(lines);
        FUZZ_CHECK(designation.find_first_of("\r\n") == std::string::npos, Printable(designation));
        FUZZ_CHECK(designation.empty() || (designation.back() != ' ' && designation.back() != '\t'),
                   Printable(designation));
        if (!tooLong) {
            const Result<OrbitRead> read = ReadOrbitRecord(path, lines, false);
            if (read.failure.empty()) {
                const NominalOrbit& orbit = read.value.orbit;
                for (const Real x : {orbit.a, orbit.h, orbit.k, orbit.p, orbit.q, orbit.lambda, orbit.H, orbit.epoch}) {
                    FUZZ_CHECK(std::isfinite(x), Printable(input) + ": field " + Describe(x));
                }
            } else {
                FUZZ_CHECK(read.failure.starts_with("Cannot "), Printable(input) + " -> " + Printable(read.failure));
            }
        }
    }
    FUZZ_CHECK(count >= 1, Printable(input) + ": no record");
    if (!anyTooLong) {
        FUZZ_CHECK(joined == fileLines, Printable(input) + ": " + std::to_string(joined.size()) +
                                            " lines given for the file's " + std::to_string(fileLines.size()));
    }
    return 0;
}
