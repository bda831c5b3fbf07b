// The text of a catalogue shard's manifest, OUTDIR/manifest-K-of-M.json:
// its head, written before the first record, an entry per record written,
// and its end.  The head says what the tables' numbers mean (frame,
// origin, units, GM) in the words of argument mode's manifest, each entry
// the record's epoch and n, the end every table's SHA-256, so that the
// tables of a shard stand alone.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/real.hpp"
#include "run/manifest.hpp"

// What a shard's manifest opens with.
struct CatalogueManifestHead {
    std::uint64_t seed = 0;
    std::uint64_t shard = 1;   // K
    std::uint64_t shards = 1;  // M
    bool sigma = false;        // --method sigma: "count" is "2n"
    // --method lov: "method" is "lov", its SMAX's shortest text beside it
    // (empty: not the line of variations).
    std::string lovSigma;
    // --widen K: "widen" and K's shortest text (empty: not widened).
    std::string widen;
    std::int32_t count = 0;
    bool krn = true;           // a clone file per record
    std::vector<ManifestFile> tables;  // the shard's tables: name in OUTDIR, format
};

// The head: "{" and every field before the records, ending in
// "\"records\": [".
std::string CatalogueManifestHeadText(const CatalogueManifestHead& head);

/*
 * CatalogueWrittenText: the entry of a record written.
 *
 * Given:   first        true for the shard's first entry (no comma before it)
 *          source, r, designation  the record, as the run numbered it
 *          orbit        its n and epoch
 *          count        the clones written (2n for sigma points)
 *          file         its clone file's name in OUTDIR, "" without krn
 *          origin       the record's format and what was sampled
 *          companion    its companion's name in OUTDIR and SHA-256
 *                       (the line of variations, a widened cloud), or
 *                       nullptr
 * Returns: the entry's text, the line end and indent before it included;
 *          for an orbit of another format than OEF, "sampled" after the
 *          rest: ManifestSourceText.
 */
std::string CatalogueWrittenText(bool first, std::string_view source, std::uint64_t r, std::string_view designation,
                                 const NominalOrbit& orbit, std::int32_t count, std::string_view file,
                                 const OrbitOrigin& origin, const ManifestFile* companion = nullptr);

/*
 * CatalogueManifestEndText: the manifest's end, after the last entry.
 *
 * Given:   anyEntry  false when the records list is empty
 *          tables    the shard's tables with their digests
 *          written, failed  the records of the shard
 *          complete  every record of the shard tried
 * Returns: "]" that closes the records, "files", the counts, "complete"
 *          and "}" with a line end.
 */
std::string CatalogueManifestEndText(bool anyEntry, const std::vector<ManifestFile>& tables, std::uint64_t written,
                                     std::uint64_t failed, bool complete);

// The format of a table named NAME.FORMAT.csv: FORMAT.
std::string TableFormatOf(std::string_view name);
