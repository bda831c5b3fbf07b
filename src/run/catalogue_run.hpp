// Catalogue mode's run, shared by its rooms: what the run carries from
// record to record (catalogue_records.cpp reads the sources and clones
// their records; catalogue.cpp begins and ends the shard).
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "common/result.hpp"
#include "run/catalogue.hpp"
#include "run/clone_blocks.hpp"
#include "run/designation_table.hpp"
#include "run/prepare.hpp"
#include "run/progress.hpp"
#include "run/tables.hpp"
#include "system/files.hpp"
#include "system/platform.hpp"

// One record of the shard on its way: read and prepared (and, when it
// has few clones, formed) by a worker of the records, written in record
// order by the run's own thread.
struct RecordJob {
    std::string source;
    std::uint64_t r = 0;
    std::vector<std::string> lines;
    std::string designation;
    std::string path;                 // OUTDIR/DESIGNATION.KRN
    std::string failed;               // decided before any work: the record's failure
    Result<PreparedOrbit> prepared;   // PrepareOrbit, the room not yet checked
    std::vector<RecordBlock> blocks;  // its records formed, when formed
    bool formed = false;
    bool done = false;                // the worker is through with it
};

// The most clones (records 0 to COUNT) a record may have to be formed
// whole on a worker of the records: some 1.4 MB of texts at the most.
inline constexpr std::int64_t kFormedRecordClones = 2048;

// The records a run has on their way, at most kJobsPerWorker a thread of
// the run (its workers and its own thread).
inline constexpr std::size_t kJobsPerWorker = 2;

// The workers of the records and the records on their way, in order.
struct RecordQueue {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::unique_ptr<RecordJob>> order;  // every record on its way
    std::deque<RecordJob*> waiting;                 // those no worker has taken
    bool quit = false;
    bool cancelled = false;                         // the jobs left are dropped
    TablesShape tables;                             // the shard's tables
    std::vector<std::jthread> threads;
};

// Everything the run carries from record to record.
struct CatalogueRun {
    const CatalogueArguments* arguments = nullptr;
    std::uint64_t seed = 0;
    int threads = 1;                  // the threads of the records and of their clone loops
    RecordQueue* queue = nullptr;     // with threads above 1, while the sources are read
    std::uint64_t record = 0;         // r of the last record met
    std::uint64_t written = 0;        // records of the shard written
    std::uint64_t failed = 0;         // records of the shard failed
    std::uint64_t total = 0;          // records of the shard, when counted (0: not)
    std::uint64_t unreadable = 0;     // sources of other shards' records that cannot be read
    DesignationTable designations;    // every record's designation met, the shard's or not
    TextFile manifest;
    int manifestError = 0;
    bool firstEntry = true;
    StopCause stop = StopCause::kNone;
    bool tablesFailed = false;        // a shared table could not be written: the run ends
    std::string tableCutFailed;       // a table that could not be cut back: not whole
    Tables tables;                    // the shard's tables (cart, com, kep, phys), when asked
    bool withTables = false;
    // The line of variations and a widened cloud: each record's weights in
    // its own companion, OUTDIR/DESIGNATION.clones.csv, as argument mode
    // writes it (its columns are the record's parameters).
    bool recordCompanion = false;
    RecordProgress status;            // the status line on standard error
};

// "1 record", "2 records".
std::string RecordCount(std::uint64_t count);

// Appends text to the shard's manifest unless a write of it has failed.
void ShardManifestWrite(CatalogueRun& run, std::string_view text);

// Blanks the shard's status line, when one is shown.
void ClearShardProgress(CatalogueRun& run);

/*
 * CloneSources: every source in order, orbit files and the files a @LIST
 * names, each record numbered r = 1, 2, ... and each of the shard's read,
 * prepared and cloned (countOnly: the shard's records counted in
 * run.total only).
 *
 * Returns: 0, or the status of a list that cannot be read (1), named on
 *          standard error unless countOnly.
 */
[[nodiscard]] int CloneSources(CatalogueRun& run, bool countOnly);
