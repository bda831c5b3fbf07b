// Catalogue mode's run, shared by its rooms: what the run carries from
// record to record (catalogue_records.cpp reads the sources and clones
// their records; catalogue.cpp begins and ends the shard).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "run/catalogue.hpp"
#include "run/designation_table.hpp"
#include "run/progress.hpp"
#include "run/tables.hpp"
#include "system/files.hpp"
#include "system/platform.hpp"

// Everything the run carries from record to record.
struct CatalogueRun {
    const CatalogueArguments* arguments = nullptr;
    std::uint64_t seed = 0;
    int threads = 1;                  // each record's clone loop's threads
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
