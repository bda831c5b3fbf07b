// The fourth step of the pipeline every mode walks (read, prepare, seed,
// clone, finish): the one clone loop, whose write path is chosen once.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "run/arguments.hpp"
#include "run/clone_step.hpp"
#include "run/prepare.hpp"
#include "run/progress.hpp"
#include "stats/gaussian_source.hpp"
#include "system/clock.hpp"
#include "system/files.hpp"
#include "system/platform.hpp"

struct Tables;
struct RecordBlock;

// How the loop writes.
enum class WritePath {
    kPieces,  // the dialog: each piece of a record in a write of its own
    kBlocks,  // argument and catalogue mode: blocks of whole records, every
              // file's block written whenever one fills, so that every file
              // holds the same records after each write
};

// Where a loop's records go and what it shows: chosen before the loop.
struct CloneSink {
    WritePath path = WritePath::kBlocks;
    TextFile* cloneFile = nullptr;  // the open clone file; nullptr: none (no krn)
    std::string cloneName;          // the name its records carry
    Tables* tables = nullptr;       // the open tables; nullptr: none
    // kBlocks: after a stop or a failed write every file is cut back to
    // the last record they all hold (false: the caller takes the record
    // away, and nothing is written after a stop).
    bool cutBack = true;
    bool terminalCheck = false;     // the dialog: ConsoleHungUp every 1024 records
    Progress* progress = nullptr;   // the status of the clones written, or none
    // Catalogue mode's status of records, or none: each clone counted,
    // an update every kProgressCheckEvery clones.
    RecordProgress* records = nullptr;
    // kBlocks: the threads that compute and format the records (1: the
    // loop's own thread alone).  The files are the same bytes for every
    // count: see ThreadedRecords.
    int threads = 1;
    // kBlocks: the records already formed, in order (FormRecordBlocks), to
    // be written in place of computing them; nullptr: computed here.
    const std::vector<RecordBlock>* formed = nullptr;
};

// What failed, for the course a mode takes after it (what it shows is
// LoopEnd::failure).
enum class LoopFault {
    kNone,
    kCloneFile,  // the clone file could not be opened, written or named
    kTable,      // a table could not be opened, written or named
    kRefused,    // the KEP table refused a clone that is not an ellipse
    kManifest,   // argument mode: an earlier run's manifest could not go
};

// How a clone loop ended.
struct LoopEnd {
    LoopFault fault = LoopFault::kNone;
    // The failure, as a Result's: the whole message ("Cannot write NAME:
    // reason"), empty when nothing failed.
    std::string failure;
    bool opened = false;                // the files were opened: the failure is a write's
    StopCause stop = StopCause::kNone;  // a stop asked from outside
    std::int64_t records = 0;           // the whole records the file holds
    ClockReading reading;               // the reading that seeded a clock seeding
    // Without the dialog: the files written, each holding the first
    // `records` records once the loop has ended; cutFailed the one whose
    // cut after a failed write failed (for the reason cutReason), which is
    // not whole and is removed; committed false when a file could not be
    // given its name.  The dialog's file: cutReason alone.
    std::vector<std::string> files;
    std::string cutFailed;
    std::string cutReason;
    bool committed = true;
};

// The threads of a run's clone loops: given (--threads), or with 0 the
// processors the run may use (UsableProcessors), at most kLargestThreads.
[[nodiscard]] int LoopThreads(int given);

/*
 * SeedGenerator: the third step, the random sources seeded before the
 * loop.
 *
 * Given:   seeding      a chosen number, a given clock reading, or the wall
 *                       clock read now
 *          designation  the stream of a chosen number: the record's
 *          draws        false (sigma points, or no clone after the nominal
 *                       orbit): nothing is seeded and no clock read
 * Returned: generator   seeded: the keyed source on the designation's
 *                       stream, or the uniform source from the reading
 *           reading     the clock reading used (for the line that tells
 *                       how to repeat the run)
 */
void SeedGenerator(Generator& generator, const Seeding& seeding, const std::string& designation, bool draws,
                   ClockReading& reading);

/*
 * CloneLoop: the records of clones 0 to prepared.count written to sink.
 *
 * Given:   prepared   the record ready (orbit, factor, normal, count)
 *          sampling   Monte Carlo clones (drawn from generator) or sigma
 *                     points (computed, nothing drawn)
 *          forms      the element forms the files need (ElementFormsFor)
 * Given and returned:
 *          generator  seeded by SeedGenerator
 *          sink       its files, written
 * Returns: how the loop ended.  The epoch line goes first (and the
 *          tables' headers, written by OpenTables, with it) in a write of
 *          its own, so that a file cut back keeps them.  The loop stops
 *          before the first record after a stop is asked (and, with
 *          terminalCheck, once the terminal is found gone), and after the
 *          first failed write, which leaves the files cut back to their
 *          last whole record (kPieces; kBlocks with cutBack: every file to
 *          the same record).  A kPieces loop that wrote every record makes
 *          a console lost from then on end the run with status 0.
 * Notes:   a kBlocks loop with sink.threads above 1 computes and forms
 *          its records on that many workers (clone_blocks.hpp) and writes
 *          them on the calling thread in index order, at the same records
 *          as one thread: its files, its end and what it shows are the
 *          same for every count.
 */
[[nodiscard]] LoopEnd CloneLoop(CloneSink& sink, const PreparedOrbit& prepared, const Sampling& sampling,
                                ElementForms forms, Generator& generator);
