// Refusing a clone file that cannot fit before a byte of it is written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "common/real.hpp"
#include "common/result.hpp"
#include "run/arguments.hpp"

struct Tables;

/*
 * CloneFileFits: whether the clone file of this run can fit where it goes.
 *
 * Given:   cloneFileName  the clone file's name, ".KRN" included
 *          orbit          the nominal orbit (epoch, H and n)
 *          count          the clone count N
 * Returns: the failure "Cannot write NAME: needs at least X, Y free" when
 *          the smallest size the file can have is more than the room for
 *          it (free space plus an existing file at the name); success
 *          otherwise, and when the room cannot be had (the writes then
 *          report their own failure).
 */
[[nodiscard]] Result<> CloneFileFits(const std::string& cloneFileName, const NominalOrbit& orbit,
                       std::int32_t count);

/*
 * ReadableSize: a byte count for people.
 *
 * Returns "N bytes" below 1024, otherwise the count in KiB, MiB, GiB, TiB
 * or PiB with one decimal, rounded to nearest (a tie cannot occur), in
 * the largest unit that keeps it at 1.0 or more ("1.5 KiB", "412.3 GiB").
 */
std::string ReadableSize(std::uint64_t bytes);

// A file a run is about to write, and the least it will take.
struct PlannedFile {
    std::string name;         // the file's path, as messages name it
    std::uint64_t bytes = 0;  // the least bytes the run writes to it
    std::uint64_t kept = 0;   // its bytes on disk that stay (a table the
                              // run appends to); 0 for a file written anew,
                              // whose old bytes are room
    // True for a file written under a temporary name beside the old one
    // (OutputFile): the old file stays until the new one is whole, so its
    // bytes are no room.
    bool besideOld = false;
};

/*
 * FilesFit: whether each file a run is about to write can fit where it
 * goes.
 *
 * Given:   files  the files, each with the least bytes it takes
 * Returns: the failure "Cannot write NAME: needs at least X, Y free" for
 *          the first file whose bytes are more than its room (RoomForFile,
 *          less the bytes kept); success otherwise, and for a file whose
 *          room cannot be had.
 * Notes:   each file is weighed against its own room, as the files of a
 *          run that stand in one folder share it only in part when some of
 *          them exist already.
 */
[[nodiscard]] Result<> FilesFit(std::span<const PlannedFile> files);

// The least bytes of the rows of each table for clones 0 to count (none
// for a count below 0), without the header lines.
struct TableRowsSize {
    std::uint64_t cart = 0;
    std::uint64_t com = 0;
    std::uint64_t kep = 0;
    std::uint64_t phys = 0;
    std::uint64_t companion = 0;
};

/*
 * SmallestTableRows: the tables' rows at their shortest.
 *
 * Given:   idPrefix  the bytes of the ObjID before the clone's index
 *          orbit     the nominal orbit (epoch, H and n)
 *          count     the clone count N; rows 0 to N
 *          weights   the weight columns of the companion (2 for sigma
 *                    points, else 0)
 * Returns: each row as its ObjID (counted exactly), its FORMAT tag, the
 *          epoch's and H's texts where the row holds them, and every
 *          number that varies from clone to clone taken as one character.
 */
TableRowsSize SmallestTableRows(std::size_t idPrefix, const NominalOrbit& orbit, std::int32_t count,
                                std::size_t weights);

/*
 * RunFilesFit: FilesFit for a run from the command line: NAME.KRN when
 * formats.krn, and each table of formats (NAME.phys.csv with cart, com
 * or kep, the companion NAME.clones.csv with them or with sigma points),
 * header and rows.
 */
[[nodiscard]] Result<> RunFilesFit(const std::string& name, const OutputFormats& formats, const NominalOrbit& orbit,
                     std::int32_t count, bool sigma);

/*
 * RecordFilesFit: FilesFit for one record of catalogue mode: its clone
 * file path when krn, and its rows (ObjID DESIGNATION_k) in each of the
 * shard's open tables, which keep the rows written so far and what waits
 * in their blocks; with the line of variations or a widened cloud
 * (CompanionAlways) its own companion DESIGNATION.clones.csv beside path.
 */
[[nodiscard]] Result<> RecordFilesFit(const std::string& path, const std::string& designation, bool krn,
                                      const Tables& tables, const NominalOrbit& orbit, std::int32_t count);
